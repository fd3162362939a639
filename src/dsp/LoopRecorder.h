#pragma once

#include "dsp/ModuleRules.h"
#include <array>
#include <cstdint>

namespace tulvex
{

// One recorded change of a loop recorder's gate input.
struct LoopEvent
{
    int32_t position = 0; // samples from the loop start
    float value = 0.0f;   // the pitch input at that sample, volts
    bool gate = false;    // true = the gate went high, false = it went low
};

// The loop's tempo: the host tempo when it is above 1 BPM, else the knob, clamped to 20..300.
double loopTempo (double hostBpm, float knobBpm) noexcept;

// Loop length in samples for the ".bars" choice value (trunc, clamped to the table), at least 1.
int32_t loopLengthSamples (float barsValue, double bpm, double sampleRate) noexcept;

// Recording grid in samples for the ".quant" choice value; 0 when it is "Off".
int32_t loopGridSamples (float quantValue, double bpm, double sampleRate) noexcept;

// The recorder's own copy of the take and its playhead: records gate changes with their pitch,
// replays them in a loop and marks each loop start with a trigger. Audio thread only, no
// allocation; the events live in a fixed array of maxEvents.
struct LoopRecorder
{
    static constexpr int maxEvents = 4096;
    using EventOrder = std::array<uint16_t, (size_t) maxEvents>;

    // What one block runs with, read from the knobs once per block.
    struct Settings
    {
        int32_t loopLength = 1; // samples, >= 1
        int32_t grid = 0;       // samples, 0 = record unquantised
        bool recording = false;
        bool playing = false;
        bool overdub = false; // a new take keeps the old events
    };

    // Back to the loop start with no trigger, gate or held input; the events are kept.
    void restart (int32_t newTriggerSamples) noexcept;

    // Replaces the events with `numEvents` (<= maxEvents) from `list`; `sorted` lists them as
    // sortOrder does.
    void loadEvents (const LoopEvent* list, const uint16_t* sorted, int numEvents) noexcept;

    void clearEvents() noexcept;

    // Renders n samples: inputs pitch (volts), gate and clock; outputs pitch, gate and bar.
    void render (const float* pitchIn, const float* gateIn, const float* clockIn, float* pitchOut, float* gateOut,
                 float* barOut, int n, const Settings& settings) noexcept;

    int eventCount() const noexcept { return takeCount; }
    const LoopEvent* eventData() const noexcept { return takeEvents.data(); }
    int32_t gateOnCount() const noexcept { return takeGateOns; }

    // Counts the takes that erased the events (a record start without overdub).
    uint32_t erasures() const noexcept { return erasureCount; }

    // Fills sorted[0..numEvents) with 0..numEvents-1 sorted by (position, stored order). Any thread.
    static void sortOrder (uint16_t* sorted, const LoopEvent* list, int numEvents) noexcept;

    // Playhead, in the order the module documents it.
    int32_t position = 0;          // loop position, samples
    int32_t gateHoldCountdown = 0; // samples a replayed gate-on stays high
    int32_t barCountdown = 0;      // samples left of the "bar" trigger
    int32_t triggerSamples = triggerSamplesLongDefault;
    bool gateInWasHigh = false;
    bool clockWasHigh = false;
    bool recordWasOn = false;
    bool replayGate = false;
    float replayPitch = 0.0f; // volts, the last replayed gate-on

private:
    void append (const LoopEvent& event) noexcept;

    // Applies every event at loop position p, in stored order.
    void replay (int32_t p) noexcept;

    std::array<LoopEvent, (size_t) maxEvents> takeEvents {};
    int takeCount = 0;
    int32_t takeGateOns = 0;
    uint32_t erasureCount = 0;

    // Event numbers sorted by position, then stored order, so replay finds the events at a
    // position without scanning the list.
    EventOrder replayOrder {};
    int cursor = 0;              // first replayOrder entry at cursorPosition or later
    int32_t cursorPosition = -1; // the position cursor was found for; -1 = search again
};

} // namespace tulvex
