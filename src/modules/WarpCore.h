#pragma once

#include "engine/Module.h"
#include "dsp/TwistOscillator.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Twisting oscillator: a cosine whose phase is bent at a movable knee, then amplitude-quantised,
// with a sine modulation oscillator for pitch, twist or crush.
class WarpCore : public Module
{
public:
    static constexpr const char* typeKey = "tws";

    enum InputId : int
    {
        pitchIn,
        twistIn,
        numInputIds
    };
    enum OutputId : int
    {
        finalOut,
        modoscOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitch", PortKind::cv },
        { "twist", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "final", PortKind::audio },
        { "modosc", PortKind::audio },
    } };

    // Parameter handles, indexed in the order of parameterRows().
    enum ParamId : int
    {
        coarse,
        fine,
        transpose,
        twist,
        crush,
        modfreq,
        moddest,
        modindex,
        numParamIds
    };

    static const ParameterRows& parameterRows();

    WarpCore (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets the decimator only; both phases and modLevel run on.
    void prepare (double newSampleRate, int maxBlockSize) override;

    void process (int numSamples) override;

    // The modulation oscillator's last value mapped to 0..1; audio thread writes once per block,
    // the editor's display timer reads.
    std::atomic<float> modLevel { 0.0f };

    // Audio thread only: the oscillator's maths and state. Phases in cycles, [0, 1); the primary
    // advances twice per output sample.
    dsp::TwistOscillator oscillator;
    float& phase = oscillator.core.phase;
    float& modPhase = oscillator.core.modPhase;
    HalfbandDecimator& decimator = oscillator.core.decimator;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
