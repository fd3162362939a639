#pragma once

#include "engine/Module.h"
#include "dsp/HalfbandDecimator.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Twisting oscillator: a cosine whose phase is bent at a movable knee, then amplitude-quantised,
// with a sine modulation oscillator for pitch, twist or crush.
class WarpCore : public Module
{
public:
    static constexpr const char* typeKey = "tws";

    // Parameter handles, indexed in the order of parameterRows().
    enum Param
    {
        coarse,
        fine,
        transpose,
        twist,
        crush,
        modfreq,
        moddest,
        modindex,
        numParams
    };

    static const ParameterRows& parameterRows();

    WarpCore (juce::AudioProcessorValueTreeState& state, const juce::String& key);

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

} // namespace tulvex
