#pragma once

#include "engine/Module.h"
#include "dsp/HalfbandDecimator.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Complex oscillator: a sine folded through a second sine, with a four-wave modulation
// oscillator that can bend the pitch, deepen the fold or shape the amplitude.
class WaveformReactor : public Module
{
public:
    static constexpr const char* typeKey = "osc";

    // Parameter handles, indexed in the order of parameterRows().
    enum Param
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
        numParams
    };

    static const ParameterRows& parameterRows();

    WaveformReactor (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets the decimator only; both phases and modLevel run on.
    void prepare (double newSampleRate, int maxBlockSize) override;

    void process (int numSamples) override;

    // The modulation oscillator's last value mapped to 0..1; audio thread writes once per block,
    // the editor's display timer reads.
    std::atomic<float> modLevel { 0.0f };

    // Audio thread only. Phases in cycles, [0, 1); the primary advances twice per output sample.
    float phase = 0.0f;
    float modPhase = 0.0f;
    HalfbandDecimator decimator;

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParams> params {};
};

// knob + cv * scale clamped to lo..hi, the CV taken through the standard read (non-finite
// reads 0 V, else clamped to ±10 V). Any thread.
float cvPlusKnob (float knob, float cv, float scale, float lo, float hi) noexcept;

// f (Hz) scaled by 2^(cv / voltsPerOctave) when the CV, through the standard read, is not 0,
// then clamped to lo..hi. Any thread.
float expoFrequency (float f, float cv, float voltsPerOctave, float lo, float hi) noexcept;

} // namespace tulvex
