#pragma once

#include <array>
#include <cstdint>

namespace tulvex
{

// Tempo from external MIDI clock (24 ticks per beat), measured over the last 24 tick intervals
// once 12 are known. An interval of 0.25 s or more starts the measurement again; 2 s without a
// tick forgets the clock. Positions are in samples since prepare. Audio thread only.
struct MidiClockFollower
{
    static constexpr int ringSize = 24;
    static constexpr int intervalsForTempo = 12;
    static constexpr double longestInterval = 0.25; // seconds
    static constexpr double timeout = 2.0;          // seconds
    static constexpr float slowestBpm = 30.0f, fastestBpm = 300.0f;

    // Everything back to 0, the position included (prepare).
    void clear() noexcept;

    // Forgets the clock: no tick seen, no intervals, no tempo. The position runs on.
    void reset() noexcept;

    // A tick `offset` samples into the current block.
    void measureTick (int offset, double sampleRate) noexcept;

    // After a block's MIDI: the position moves on by the block; the clock is forgotten when it
    // is not followed or has been silent longer than the timeout.
    void advance (int numSamples, bool following, double sampleRate) noexcept;

    int64_t clockSamplePosition = 0;
    int64_t lastClockTick = -1; // -1 = none
    int64_t clockIntervalSum = 0;
    std::array<int64_t, ringSize> clockIntervals {};
    int32_t clockIntervalCount = 0;
    int32_t clockIntervalIndex = 0;
    float followedClockBpm = 0.0f; // 0 = none
};

} // namespace tulvex
