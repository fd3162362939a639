#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Quad spatial router: each input sits at a point of the square field -1..1 (front is Y = +1,
// left is X = -1), moving on a circle that may rotate, and feeds the four corner outputs with
// constant-power gains.
class VectorField : public Module
{
public:
    static constexpr const char* typeKey = "rtr";
    static constexpr int numChannels = 4;

    // Rows of one channel; the ID is key + channel number (1..4) + suffix ("rtrA1.angle").
    // Row defaults are channel 1's; defaultFor gives every channel's.
    static const ParameterRows& channelRows();

    // The default of a channel row for channel 1..4: ".angle" starts the inputs a quarter turn
    // apart ((channel - 1) * 2.5); every other row has its table default.
    static float defaultFor (const juce::String& suffix, int channel);

    VectorField (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Returns every rotation to phase 0.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Per channel, at the end of the last block: light 0..1 and the point's X and Y (-1..1).
    // Audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};
    std::array<std::atomic<float>, numChannels> pointX {};
    std::array<std::atomic<float>, numChannels> pointY {};

private:
    // Rotation of each channel's point, turns 0..1; audio thread only, reset only by prepare.
    std::array<float, numChannels> phase {};

    std::array<std::atomic<float>*, numChannels> level {};
    std::array<std::atomic<float>*, numChannels> angle {};
    std::array<std::atomic<float>*, numChannels> radius {};
    std::array<std::atomic<float>*, numChannels> rate {};
    std::array<std::atomic<float>*, numChannels> reverse {};
};

} // namespace tulvex
