#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Clock generator: a swung internal or external tick, two dividers over a division set, a
// density gate and ratchet bursts. Every output is a 4 ms trigger.
class Pulsar : public Module
{
public:
    static constexpr const char* typeKey = "pen";
    static constexpr int numLeds = 4; // "tick", "divA", "divB", "ratchet"

    static const ParameterRows& parameterRows();

    Pulsar (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    // 1 or 0 per output in the order above, at the end of the last block.
    std::array<std::atomic<float>, numLeds> ledLevels {};

    // Any thread raises it; the next block consumes it and restarts the clock and dividers.
    std::atomic<bool> resetRequest { false };

private:
    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* swing = nullptr;
    std::atomic<float>* run = nullptr;
    std::atomic<float>* divA = nullptr;
    std::atomic<float>* divB = nullptr;
    std::atomic<float>* rule = nullptr;
    std::atomic<float>* limit = nullptr;
    std::atomic<float>* density = nullptr;
    std::atomic<float>* set = nullptr;
};

} // namespace tulvex
