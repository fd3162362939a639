#pragma once

#include "engine/Module.h"
#include "dsp/FoldOscillator.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Complex oscillator: a sine folded through a second sine, with a four-wave modulation
// oscillator that can bend the pitch, deepen the fold or shape the amplitude.
class WaveformReactor : public Module
{
public:
    static constexpr const char* typeKey = "osc";

    enum InputId : int
    {
        pitchIn,
        timbreIn,
        symmetryIn,
        modfreqIn,
        modindexIn,
        numInputIds
    };
    enum OutputId : int
    {
        finalOut,
        sineOut,
        modoscOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitch", PortKind::cv },
        { "timbre", PortKind::cv },
        { "symmetry", PortKind::cv },
        { "modfreq", PortKind::cv },
        { "modindex", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "final", PortKind::audio },
        { "sine", PortKind::audio },
        { "modosc", PortKind::audio },
    } };

    // Parameter handles, indexed in the order of parameterRows().
    enum ParamId : int
    {
        coarse,
        fine,
        transpose,
        timbre,
        sym,
        order,
        modfreq,
        modwave,
        moddest,
        modindex,
        numParamIds
    };

    static const ParameterRows& parameterRows();

    WaveformReactor (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets the decimator only; both phases and modLevel run on.
    void prepare (double newSampleRate, int maxBlockSize) override;

    void process (int numSamples) override;

    // The modulation oscillator's last value mapped to 0..1; audio thread writes once per block,
    // the editor's display timer reads.
    std::atomic<float> modLevel { 0.0f };

    // Audio thread only: the oscillator's maths and state. Phases in cycles, [0, 1); the primary
    // advances twice per output sample.
    dsp::FoldOscillator oscillator;
    float& phase = oscillator.core.phase;
    float& modPhase = oscillator.core.modPhase;
    HalfbandDecimator& decimator = oscillator.core.decimator;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
