#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Twelve-stage circular sequencer, one channel: a FlightPath channel with voltage control of
// its rate, glide and number of stages.
class Orbit : public Module
{
public:
    static constexpr const char* typeKey = "rot";
    static constexpr int numStages = 12;

    static const ParameterRows& parameterRows();

    // Made in a later layout pass, after every sequencer's main rows.
    static const ParameterRow& gateRow();
    static const ParameterRows& playRows();

    Orbit (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    std::atomic<int32_t> stepDisplay { 0 }; // current step 0..11 at the end of the last block

    // Any thread raises it; the next block consumes it and restarts the sequence.
    std::atomic<bool> resetRequest { false };

private:
    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* gate = nullptr;
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* steps = nullptr;
    std::atomic<float>* glide = nullptr;
    std::atomic<float>* run = nullptr;
    std::atomic<float>* root = nullptr;
    std::atomic<float>* scale = nullptr;
    std::atomic<float>* quant = nullptr;
    std::array<std::atomic<float>*, numStages> stages {};
    std::array<std::atomic<float>*, numStages> plays {};
};

} // namespace tulvex
