#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Quad low-pass gate: each channel opens for its level knob plus CV through a vactrol-like
// response and then scales (Gate), filters (Filter) or both (Combo) its input.
class IrisGate : public Module
{
public:
    static constexpr const char* typeKey = "lpg";
    static constexpr int numChannels = 4;

    // Rows of one channel; the ID is key + channel number (1..4) + suffix ("lpgA1.level").
    static const ParameterRows& channelRows();

    IrisGate (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Each channel's gate control 0..1 at the last sample of the last block; audio thread
    // writes, editor reads.
    std::array<std::atomic<float>, numChannels> openness {};

private:
    // One channel's response and filter state; reset only by prepare.
    struct Channel
    {
        float stage1 = 0.0f; // fast response, 0..1
        float stage2 = 0.0f; // slow response, 0..1
        float z1 = 0.0f;     // first lowpass pole's integrator, volts
        float z2 = 0.0f;     // second lowpass pole's integrator, volts
    };

    std::array<Channel, numChannels> channels {};

    // Per-sample smoothing coefficients 1 - exp (-1 / (sr * T)), shared by the channels.
    float stage1Rise = 0.0f;
    float stage1Fall = 0.0f;
    float stage2Rise = 0.0f;
    float stage2Fall = 0.0f;

    std::array<std::atomic<float>*, numChannels> level {};
    std::array<std::atomic<float>*, numChannels> mode {};
};

} // namespace tulvex
