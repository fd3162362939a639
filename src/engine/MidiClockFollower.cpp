/*
 * Turns MIDI clock ticks into a tempo. measureTick places each tick on a running sample position,
 * keeps the gaps between ticks in a ring and averages them into beats per minute. advance moves
 * the position on by each block and forgets the clock when it is not followed or has gone silent.
 * reset forgets the measurement but keeps the position; clear zeroes both.
 */
#include "engine/MidiClockFollower.h"

#include <algorithm>

namespace tulvex
{

void MidiClockFollower::clear() noexcept
{
    reset();
    clockSamplePosition = 0;
}

void MidiClockFollower::reset() noexcept
{
    lastClockTick = -1;
    clockIntervalCount = 0;
    clockIntervalIndex = 0;
    clockIntervalSum = 0;
    followedClockBpm = 0.0f;
}

void MidiClockFollower::measureTick (int offset, double sampleRate) noexcept
{
    // A negative offset counts as the block's first sample.
    const auto t = clockSamplePosition + std::max (offset, 0);

    if (lastClockTick >= 0)
    {
        const auto d = t - lastClockTick;
        const auto limit = longestInterval * sampleRate;

        if (d > 0 && (double) d < limit)
        {
            auto& slot = clockIntervals[(size_t) clockIntervalIndex];
            if (clockIntervalCount == ringSize)
                clockIntervalSum -= slot;
            else
                ++clockIntervalCount;

            slot = d;
            clockIntervalSum += d;
            clockIntervalIndex = (clockIntervalIndex + 1) % ringSize;

            if (clockIntervalCount >= intervalsForTempo)
            {
                // The ring's average interval is 24 ticks' share of a beat. Example at 48000 Hz
                // and 120 BPM: a tick every 1000 samples, 12 intervals summing 12000, so 48000 *
                // 60 * 12 / (12000 * 24) = 120.
                auto bpm = (float) (sampleRate * 60.0 * clockIntervalCount / ((double) clockIntervalSum * 24.0));
                if (! (bpm >= slowestBpm && bpm <= fastestBpm))
                    bpm = 0.0f;
                followedClockBpm = bpm;
            }
        }
        else if ((double) d >= limit)
        {
            reset(); // the measurement starts again from this tick
        }
    }

    // Only a later tick moves the reference, so an offset earlier than one already seen in the
    // block never yields a negative next interval.
    if (t > lastClockTick)
        lastClockTick = t;
}

void MidiClockFollower::advance (int numSamples, bool following, double sampleRate) noexcept
{
    clockSamplePosition += numSamples;
    if (! following || (lastClockTick >= 0 && (double) (clockSamplePosition - lastClockTick) > timeout * sampleRate))
        reset();
}

} // namespace tulvex
