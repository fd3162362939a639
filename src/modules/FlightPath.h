#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Dual step sequencer: channels A and B, each with up to 16 stages, its own clock and clock
// input, gate length, per-stage play switches, glide and a scale quantiser.
class FlightPath : public Module
{
public:
    static constexpr const char* typeKey = "seq";
    static constexpr int numChannels = 2;
    static constexpr int numStages = 16;

    // Channel tags that follow the instance key in every parameter ID ("seqA.rate", "seq2B.s16").
    static constexpr std::array<const char*, numChannels> channelLetters { "A", "B" };

    // Rows of one channel, suffixes without the channel letter.
    static const ParameterRows& channelRows();

    // Made in a later layout pass, after every sequencer's channel rows; per channel as well.
    static const ParameterRow& gateRow();
    static const ParameterRows& playRows();

    FlightPath (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    // Each channel's current step 0..15 at the end of the last block, for the stage lamps.
    std::array<std::atomic<int32_t>, numChannels> stepDisplay {};

    // Any thread raises it; the next block consumes it and restarts both channels.
    std::atomic<bool> resetRequest { false };

private:
    // Raw parameter values of one channel, read once per block on the audio thread.
    struct ChannelParameters
    {
        std::atomic<float>* rate = nullptr;
        std::atomic<float>* gate = nullptr;
        std::atomic<float>* steps = nullptr;
        std::atomic<float>* glide = nullptr;
        std::atomic<float>* run = nullptr;
        std::atomic<float>* root = nullptr;
        std::atomic<float>* scale = nullptr;
        std::atomic<float>* quant = nullptr;
        std::array<std::atomic<float>*, numStages> stages {};
        std::array<std::atomic<float>*, numStages> plays {};
    };

    std::array<ChannelParameters, numChannels> channels;
};

} // namespace tulvex
