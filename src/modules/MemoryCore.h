#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <atomic>
#include <vector>

namespace tulvex
{

// One recorded change of a MemoryCore's gate input.
struct LoopEvent
{
    int32_t position = 0; // samples from the loop start
    float value = 0.0f;   // the pitch input at that sample, volts
    bool gate = false;    // true = the gate went high, false = it went low
};

// CV/gate loop recorder: records gate changes with their pitch into a loop of 1..16 bars
// (optionally on a grid), replays them in a loop and marks each loop start with a trigger.
class MemoryCore : public Module
{
public:
    static constexpr const char* typeKey = "loop";
    static constexpr int maxEvents = 4096; // recorded or loaded; the rest are dropped

    static const ParameterRows& parameterRows();

    MemoryCore (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void process (int numSamples) override;

    // Host tempo stored by the audio callback before every engine pass; 0 = none.
    std::atomic<double> hostBpm { 0.0 };

    std::atomic<float> positionDisplay { 0.0f };    // loop position / loop length, 0..1
    std::atomic<int32_t> recordedCount { 0 };       // events whose gate is true
    std::atomic<bool> recordingDisplay { false };   // the record switch as seen at the last block

    // The recording in the order recorded or loaded. Guarded by eventLock: the audio thread
    // appends and replays, the message thread saves, restores and clears. The capacity of
    // maxEvents is reserved at construction; writers replace the contents in place (clear,
    // then add) and never swap in another vector, so a recording never allocates.
    std::vector<LoopEvent> events;

    // Guards events, and recordedCount when it is reset together with them.
    juce::SpinLock eventLock;

private:
    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* bars = nullptr;
    std::atomic<float>* tempo = nullptr;
    std::atomic<float>* rec = nullptr;
    std::atomic<float>* play = nullptr;
    std::atomic<float>* overdub = nullptr;
    std::atomic<float>* quant = nullptr;
};

} // namespace tulvex
