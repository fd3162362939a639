#pragma once

#include "engine/Module.h"
#include "dsp/ModuleRules.h"
#include "modules/ParameterRow.h"
#include <atomic>
#include <cstdint>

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

    // Audio thread: jumps to a slot from outside (MIDI program change) exactly as an advance
    // does: the slot is published, the change counted and the "chg" trigger restarted.
    void selectSlot (int newSlot) noexcept;

    // Set by a rack clear: the next block restarts the slot sequence as prepare does.
    std::atomic<bool> resetRequest { false };

    // The ".slots" knob rounded and clamped to 2..8.
    int slotCount() const noexcept;

private:
    static constexpr uint64_t rngSeed = 0x9E3779B97F4A7C15ull; // after every prepare

    void restart() noexcept;

    // Moves to the next slot by the order rule (0 FORWARD, 1 PING-PONG, 2 RANDOM) and announces
    // it as selectSlot does. Audio thread.
    void advance (int count, int rule) noexcept;

    // Raw parameter values; ".morph" is read by the Morpher, not by the audio thread.
    std::atomic<float>* rate = nullptr;
    std::atomic<float>* run = nullptr;
    std::atomic<float>* order = nullptr;
    std::atomic<float>* slots = nullptr;
    std::atomic<float>* morph = nullptr;

    // Audio-thread state.
    double phase = 0.0;                                  // internal clock, 0..1
    int32_t changeCountdown = 0;                         // samples left of the "chg" trigger
    int32_t triggerSamples = triggerSamplesShortDefault; // 4 ms at the prepared rate
    int32_t slot = 0;                                    // current slot
    int32_t pingPongDirection = 1;                       // +1 up, -1 down
    bool advWasHigh = false;                             // "advIn" at the previous sample
    uint64_t rngState = rngSeed;                         // xorshift state for RANDOM
};

} // namespace tulvex
