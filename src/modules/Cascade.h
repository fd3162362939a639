#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>

namespace tulvex
{

// Dual four-pole ladder filter, channels A and B, with lowpass, bandpass, highpass and notch
// responses and CV on cutoff, resonance and drive.
class Cascade : public Module
{
public:
    static constexpr const char* typeKey = "cas";
    static constexpr int numChannels = 2;

    // Per-channel parameter handles, indexed in the order of channelRows().
    enum Param
    {
        cutoff,
        resonance,
        drive,
        cv,
        level,
        mode,
        numParams
    };

    // The rows of one channel; the ID puts the channel number (1 or 2) between the instance
    // key and the suffix ("casA1.cutoff").
    static const ParameterRows& channelRows();

    Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void process (int numSamples) override;

    // Raw parameter values per channel (A, B), bound once here and read once per block on the
    // audio thread.
    std::array<std::array<std::atomic<float>*, numParams>, numChannels> params {};
};

} // namespace tulvex
