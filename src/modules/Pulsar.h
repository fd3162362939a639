#pragma once

#include "engine/Module.h"
#include "dsp/ModuleRules.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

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

    // Resets the clock, the dividers, the ratchet walk and the random state.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    // 1 or 0 per output in the order above, at the end of the last block.
    std::array<std::atomic<float>, numLeds> ledLevels {};

    // Any thread raises it; the next block consumes it and restarts the clock, the dividers and
    // the trigger outputs. The ratchet walk and the random state carry on.
    std::atomic<bool> resetRequest { false };

private:
    // Clock state, audio thread only.
    // Tick and swing phases, 0..1. Double: in float the two slide against each other and the
    // swing feel evens out and reverses over about half an hour.
    double phase = 0.0;
    double swingPhase = 0.0;
    int32_t divACounter = 0;
    int32_t divBCounter = 0;

    // Samples left of each output's trigger.
    int32_t tickCountdown = 0;
    int32_t divACountdown = 0;
    int32_t divBCountdown = 0;
    int32_t ratchetCountdown = 0;
    int32_t tockCountdown = 0;

    // Ratchet walk and burst, in samples where not a count.
    int32_t ratchetCount = 1;       // triggers in the last burst, 1..8
    int32_t ratchetDirection = 1;   // +1 or -1, for Up/Down
    int32_t ratchetInterval = 48000; // between the last two ratchet triggers
    int32_t ratchetWait = -1;       // to the next burst trigger; -1 = none
    int32_t ratchetSpacing = 0;
    int32_t ratchetsLeft = 0;
    int32_t samplesSinceRatchetTrigger = 0;

    int32_t triggerSamples = triggerSamplesShortDefault; // 4 ms in samples

    bool clockWasHigh = false;
    bool ratInWasHigh = false;
    bool ratInActive = false; // ratchet input drives the bursts instead of the ticks

    uint64_t rngState = 1; // fixed seed after prepare, so every instance replays the same pattern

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
