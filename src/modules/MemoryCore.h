#pragma once

#include "engine/Module.h"
#include "dsp/ModuleRules.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>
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

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // Message thread: the events as saved text, "position:value:gate," per event in stored
    // order (value with four decimals, gate 1 or 0); empty without events. The list is copied
    // under eventLock and formatted outside it.
    juce::String eventsToText() const;

    // Message thread: replaces the events with those parsed from saved text, in text order.
    // Items without exactly three fields, negative or out-of-range positions and non-finite
    // values are dropped; at most maxEvents are kept. Publishes recordedCount.
    void setEventsFromText (const juce::String& text);

    // Message thread: empties the loop and sets recordedCount to 0 (CLEAR, rack clear).
    void clearLoop();

    // Host tempo stored by the audio callback before every engine pass; 0 = none.
    std::atomic<double> hostBpm { 0.0 };

    std::atomic<float> positionDisplay { 0.0f };    // loop position / loop length, 0..1
    std::atomic<int32_t> recordedCount { 0 };       // events whose gate is true
    std::atomic<bool> recordingDisplay { false };   // the record switch as seen at the last block

    // The recording in the order recorded or loaded. Guarded by eventLock: the audio thread
    // appends and replays, the message thread saves, restores and clears. The capacity of
    // maxEvents is reserved at construction; writers replace the contents in place (clear,
    // then add) and never swap in another vector, so a recording never allocates. Writers
    // outside this class should use setEventsFromText and clearLoop, which keep the replay
    // index; a list changed directly is re-indexed only when its size changed.
    std::vector<LoopEvent> events;

    // Guards events, the replay index and recordedCount when it is reset together with them.
    // The audio thread holds it for one block at most; message-thread holders only copy.
    mutable juce::SpinLock eventLock;

private:
    using EventIndex = std::array<uint16_t, (size_t) maxEvents>;

    // Caller holds eventLock. Rebuilds the replay index from events when a writer changed the
    // list without it (same size test); allocation-free, so safe on the audio thread.
    void syncIndexLocked() noexcept;

    // Caller holds eventLock. Appends one recorded event and files it into the replay index.
    void appendLocked (const LoopEvent& event) noexcept;

    // Caller holds eventLock. Applies every event at loop position p, in stored order.
    void replayLocked (int32_t p) noexcept;

    // Sorts entries 0..count-1 of an index by (position, stored order).
    static void sortIndex (EventIndex& index, int count, const std::vector<LoopEvent>& list) noexcept;

    // Raw parameter values, read once per block on the audio thread.
    std::atomic<float>* bars = nullptr;
    std::atomic<float>* tempo = nullptr;
    std::atomic<float>* rec = nullptr;
    std::atomic<float>* play = nullptr;
    std::atomic<float>* overdub = nullptr;
    std::atomic<float>* quant = nullptr;

    // Audio-thread state.
    int32_t position = 0;                               // loop position, samples
    int32_t gateHoldCountdown = 0;                      // samples a replayed gate-on stays high
    int32_t barCountdown = 0;                           // samples left of the "bar" trigger
    int32_t triggerSamples = triggerSamplesLongDefault; // 5 ms at the prepared rate
    bool gateInWasHigh = false;
    bool clockWasHigh = false;
    bool recordWasOn = false;
    bool replayGate = false;
    float replayPitch = 0.0f; // volts, the last replayed gate-on

    // Replay index, guarded by eventLock: event numbers sorted by position, then stored order,
    // so replay finds the events at a position without scanning the list.
    EventIndex replayOrder {};
    int indexedCount = 0;       // entries of replayOrder in use (= events.size() when in sync)
    int32_t indexedGateOns = 0; // events whose gate is true, kept with the index
    int cursor = 0;             // first index entry at cursorPosition or later
    int32_t cursorPosition = -1; // the position cursor was found for; -1 = search again
};

} // namespace tulvex
