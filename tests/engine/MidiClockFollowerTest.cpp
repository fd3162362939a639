#include "engine/MidiClockFollower.h"

#include <gtest/gtest.h>

namespace tulvex
{
namespace
{

constexpr double rate = 48000.0;

// Blocks of `interval` samples, one tick at the start of each; the tempo after each tick.
std::vector<float> tickEvery (MidiClockFollower& follower, int64_t interval, int ticks)
{
    std::vector<float> tempi;
    for (int i = 0; i < ticks; ++i)
    {
        follower.measureTick (0, rate);
        tempi.push_back (follower.followedClockBpm);
        follower.advance ((int) interval, true, rate);
    }
    return tempi;
}

// At 24 ticks per beat, a tempo of B BPM is a tick every 48000 * 60 / (24 B) samples.
TEST (MidiClockFollower, ReportsTheTempoFromTwelveIntervalsWithinItsRange)
{
    struct Case
    {
        int64_t interval;
        float bpm; // 0 = outside 30..300
    };

    for (const auto& c :
         { Case { 1000, 120.0f }, Case { 4000, 30.0f }, Case { 400, 300.0f }, Case { 4800, 0.0f }, Case { 375, 0.0f } })
    {
        SCOPED_TRACE (c.interval);
        MidiClockFollower follower;
        const auto tempi = tickEvery (follower, c.interval, 14);

        // The twelfth interval ends at the thirteenth tick.
        EXPECT_EQ (tempi[11], 0.0f);
        EXPECT_FLOAT_EQ (tempi[12], c.bpm);
        EXPECT_FLOAT_EQ (tempi[13], c.bpm);
    }
}

TEST (MidiClockFollower, AveragesTheLastTwentyFourIntervals)
{
    MidiClockFollower follower;
    tickEvery (follower, 1000, 30); // 120 BPM, ring full

    // An interval is measured at the tick that ends it, so the first of these ticks still ends
    // a 1000-sample one. Twelve intervals of 500 samples (240 BPM) then replace twelve of 1000:
    // the mean interval is 750 samples, 160 BPM; twenty-four of them fill the ring: 240 BPM.
    auto tempi = tickEvery (follower, 500, 13);
    EXPECT_FLOAT_EQ (tempi.back(), 160.0f);
    tempi = tickEvery (follower, 500, 12);
    EXPECT_FLOAT_EQ (tempi.back(), 240.0f);
}

TEST (MidiClockFollower, LongGapsRestartTheMeasurementAndSilenceForgetsTheClock)
{
    MidiClockFollower follower;
    tickEvery (follower, 1000, 20);
    ASSERT_FLOAT_EQ (follower.followedClockBpm, 120.0f);

    // A gap of 0.25 s (12000 samples) or more: no tempo until twelve new intervals.
    follower.advance (12000 - 1000, true, rate);
    auto tempi = tickEvery (follower, 1000, 13);
    EXPECT_EQ (tempi[11], 0.0f);
    EXPECT_FLOAT_EQ (tempi[12], 120.0f);

    // More than 2 s after the last tick the clock is forgotten; exactly 2 s is not enough.
    follower.advance (96000 - 1000, true, rate);
    EXPECT_FLOAT_EQ (follower.followedClockBpm, 120.0f);
    follower.advance (1, true, rate);
    EXPECT_EQ (follower.followedClockBpm, 0.0f);
    EXPECT_EQ (follower.lastClockTick, -1);

    // Not following forgets it at once; the position keeps counting.
    tickEvery (follower, 1000, 13);
    const auto position = follower.clockSamplePosition;
    follower.advance (64, false, rate);
    EXPECT_EQ (follower.followedClockBpm, 0.0f);
    EXPECT_EQ (follower.clockIntervalCount, 0);
    EXPECT_EQ (follower.clockSamplePosition, position + 64);

    follower.clear();
    EXPECT_EQ (follower.clockSamplePosition, 0);
}

TEST (MidiClockFollower, TicksWithinOneBlockUseTheirOffsets)
{
    // Blocks of 512 samples with ticks wherever they fall on a 1000-sample grid.
    MidiClockFollower follower;
    for (int64_t block = 0; block < 40; ++block)
    {
        const auto start = block * 512;
        for (auto t = (start + 999) / 1000 * 1000; t < start + 512; t += 1000)
            follower.measureTick ((int) (t - start), rate);
        follower.advance (512, true, rate);
    }
    EXPECT_FLOAT_EQ (follower.followedClockBpm, 120.0f);
}

} // namespace
} // namespace tulvex
