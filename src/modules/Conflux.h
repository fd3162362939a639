#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Six-channel stereo mixer in volts: per-channel level and equal-power pan (pan CV on channels
// 1 and 2), a preamp on channel 1, a master level and an envelope-follower output.
class Conflux : public Module
{
public:
    static constexpr const char* typeKey = "mix";
    static constexpr int numChannels = 6;

    // Rows of one channel; the ID is key + channel number (1..6) + suffix ("mixA1.level"). The
    // words begin with a blank: the display name puts them right after the channel number.
    static const ParameterRows& channelRows();

    // Rows of the whole instance, after all channel rows; ID = key + suffix ("mixA.master").
    static const ParameterRows& instanceRows();

    Conflux (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Clears the envelope and sets its coefficient for the new rate.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Lights 0..1 of the six inputs and the two outputs, written once per block; audio thread
    // writes, editor reads.
    std::array<std::atomic<float>, numChannels> channelLights {};
    std::atomic<float> leftLight { 0.0f };
    std::atomic<float> rightLight { 0.0f };

private:
    // Envelope follower of the output, volts (half of |left| + |right|); audio thread only,
    // reset only by prepare.
    float envelope = 0.0f;

    // Per-sample step of the 20 ms one-pole follower, 1 - exp (-1 / (0.02 sr)).
    float envelopeCoefficient = 0.001f;

    std::array<std::atomic<float>*, numChannels> level {};
    std::array<std::atomic<float>*, numChannels> pan {};
    std::atomic<float>* preampGain = nullptr;
    std::atomic<float>* master = nullptr;
};

} // namespace tulvex
