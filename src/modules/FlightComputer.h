#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <atomic>

namespace tulvex
{

// Steps through up to eight program slots (forward, ping-pong or random) on its own slow clock
// or on "advIn" triggers, with a trigger at every change. The Morpher follows the first
// instance and morphs the patch to the selected slot's program; the sound is not touched here.
class FlightComputer : public Module
{
public:
    static constexpr const char* typeKey = "prg";
    static constexpr int numSlots = 8;

    static const ParameterRows& parameterRows();

    FlightComputer (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // +1 at every slot change (audio thread); the Morpher reacts when it differs from the last
    // count it saw, so changes faster than its tick collapse into one morph.
    std::atomic<int32_t> slotChangeCount { 0 };

    std::atomic<int32_t> slotDisplay { 0 }; // current slot 0..7, published at every change
    std::atomic<float> changeLed { 0.0f };  // 1 while "chg" is high at the end of a block

    // The slot the Morpher loaded last (message thread); the panel highlights it, this module
    // never reads it.
    std::atomic<int32_t> loadedSlot { 0 };

private:
    // Raw parameter values; ".morph" is read by the Morpher, not by the audio thread.
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* run = nullptr;
    std::atomic<float>* order = nullptr;
    std::atomic<float>* slots = nullptr;
    std::atomic<float>* morph = nullptr;
};

} // namespace tulvex
