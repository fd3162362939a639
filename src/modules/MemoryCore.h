#pragma once

#include "engine/Module.h"
#include "dsp/LoopRecorder.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace tulvex
{

// CV/gate loop recorder: records gate changes with their pitch into a loop of 1..16 bars
// (optionally on a grid), replays them in a loop and marks each loop start with a trigger.
class MemoryCore : public Module, private LoopRecorder
{
public:
    static constexpr const char* typeKey = "loop";
    static constexpr int maxEvents = LoopRecorder::maxEvents; // recorded or loaded; the rest are dropped

    enum InputId : int
    {
        pitchIn,
        gateIn,
        clkIn,
        numInputIds
    };
    enum OutputId : int
    {
        pitch,
        gate,
        bar,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "pitchIn", PortKind::cv },
        { "gateIn", PortKind::gate },
        { "clkIn", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "pitch", PortKind::cv },
        { "gate", PortKind::gate },
        { "bar", PortKind::gate },
    } };

    // Rows in ParamId order; ID = key + suffix ("loopA.bars").
    enum ParamId : int
    {
        bars,
        tempo,
        rec,
        play,
        overdub,
        quant,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    MemoryCore (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Restarts the loop at its start; the events are kept.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread. Never waits for eventLock: it only tries it, to take a pending load at the
    // start of a block and to publish its recording at the end; a busy lock is tried again in
    // the next block.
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

    std::atomic<float> positionDisplay { 0.0f };  // loop position / loop length, 0..1
    std::atomic<int32_t> recordedCount { 0 };     // events whose gate is true
    std::atomic<bool> recordingDisplay { false }; // the record switch as seen at the last block

    // The recording in the order recorded or loaded, as saved and restored; guarded by
    // eventLock. The audio thread plays and records its own copy (the private LoopRecorder
    // base) and appends what it recorded here at the end of a block; the message thread's
    // loads and clears land here and reach the audio thread's copy at the start of the next
    // block. The capacity of maxEvents is reserved at construction and every writer refills
    // in place, so no writer allocates. Writers outside this class use setEventsFromText and
    // clearLoop.
    std::vector<LoopEvent> events;

    // Guards events, loadedOrder and loadPending. Holders only copy: the message thread a
    // whole list, the audio thread (through tryEnter) a load or the events of one block.
    mutable juce::SpinLock eventLock;

private:
    // Audio thread, eventLock held: copies a pending load into the recorder.
    void takePendingLoadLocked() noexcept;

    // Audio thread, eventLock held: brings events up to the recorder's take.
    void publishTakeLocked() noexcept;

    // Message thread, eventLock held: events now hold a load for the audio thread.
    void markLoadPendingLocked (const LoopRecorder::EventOrder& order, int32_t gateOnCount) noexcept;

    std::array<std::atomic<float>*, numParamIds> params {};

    // Written with events by a load, guarded by eventLock: their replay order, and whether the
    // audio thread has still to take them (also read without the lock as a hint).
    LoopRecorder::EventOrder loadedOrder {};
    std::atomic<bool> loadPending { false };

    // Audio thread: how much of the take events already hold.
    int publishedCount = 0;
    uint32_t publishedErasures = 0;
};

} // namespace tulvex
