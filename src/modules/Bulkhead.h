#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Four-channel utility bay: each channel is an attenuverter, slew limiter, AR envelope, VCA or
// LFO set by two general knobs. Channels 1-2 carry CV, channels 3-4 audio.
class Bulkhead : public Module
{
public:
    static constexpr const char* typeKey = "mm";
    static constexpr int numChannels = 4;

    // Rows of one channel; the ID is key + channel number (1..4) + suffix ("mmA1.type").
    static const ParameterRows& channelRows();

    // The channel types, as the ".type" choice indices; any value above lfo is an LFO too.
    enum Type
    {
        atten = 0,
        slew = 1,
        attackRelease = 2,
        vca = 3,
        lfo = 4
    };

    Bulkhead (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Clears level, phase and envelope of every channel; the last type is kept.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Output light of each channel, 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};

private:
    // Per-channel state, audio thread only; cleared by prepare and when the channel's type changes.
    std::array<float, numChannels> level {};    // Slew: output in volts; VCA: smoothed gain 0..1
    std::array<float, numChannels> phase {};    // LFO phase 0..1
    std::array<float, numChannels> envelope {}; // AR state 0..1
    std::array<int, numChannels> lastType { -1, -1, -1, -1 };

    std::array<std::atomic<float>*, numChannels> type {};
    std::array<std::atomic<float>*, numChannels> k1 {};
    std::array<std::atomic<float>*, numChannels> k2 {};
};

} // namespace tulvex
