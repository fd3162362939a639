#pragma once

#include "engine/Module.h"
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

    void process (int numSamples) override;

    // The modulation oscillator's last value mapped to 0..1; audio thread writes once per block,
    // the editor's display timer reads.
    std::atomic<float> modLevel { 0.0f };

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::atomic<float>*, numParams> params {};
};

} // namespace tulvex
