#include "dsp/ModuleRules.h"
#include "modules/Pulsar.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>

namespace tulvex
{
namespace
{

using test::highRuns;
using test::pulsesAt;
using test::Signal;

constexpr auto tickOut = Pulsar::tickOut;
constexpr auto divAOut = Pulsar::divAOut;
constexpr auto divBOut = Pulsar::divBOut;
constexpr auto ratchetOut = Pulsar::ratchetOut;
constexpr auto tockOut = Pulsar::tockOut;

// 20-sample pulses every `interval` samples from `first` on.
Signal pulseTrain (int first, int interval)
{
    return [first, interval] (int t) { return t >= first && (t - first) % interval < 20 ? 10.0f : 0.0f; };
}

std::vector<int> starts (const std::vector<float>& v)
{
    std::vector<int> result;
    for (const auto& run : highRuns (v))
        result.push_back (run.start);
    return result;
}

// A float phase below 1 rounds each of the `period` additions by at most 2^-25.
double stepTolerance (double period)
{
    return 1.0 + period * period / 33554432.0;
}

struct Rig : test::ModuleRig<Pulsar>
{
    explicit Rig (double rate = 48000.0, int block = 64, const char* instanceKey = "penA") :
        ModuleRig (instanceKey, rate, block)
    {
    }

    // Renders `count` samples in blocks; the five outputs in port order.
    std::vector<std::vector<float>> render (int count, const Signal& clock = {}, const Signal& ratchet = {})
    {
        const auto out = record (count, { { Pulsar::clkIn, clock }, { Pulsar::ratIn, ratchet } }, position);
        position += count;
        return out;
    }

    int position = 0;
};

TEST (Pulsar, InternalClockTicksAndDivides)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        int blockSize;
        float rate; // Hz
        float ratio;
    };

    const Case cases[] {
        { "defaults", 48000.0, 64, 2.0f, 1.0f },
        { "one-sample blocks", 44100.0, 1, 5.0f, 1.0f },
        { "double tempo", 96000.0, 512, 3.0f, 2.0f },
        { "half tempo", 192000.0, 100, 30.0f, 0.5f },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (tc.sampleRate, tc.blockSize);
        std::atomic<float> ratio { tc.ratio };
        rig.module.tempoRatio = &ratio;
        rig.set (".rate", tc.rate);
        rig.set (".run", 1.0f);

        const double period = tc.sampleRate / (rig.value (".rate") * tc.ratio);
        const auto out = rig.render ((int) (period * 15.5));
        const auto ticks = highRuns (out[tickOut]);
        ASSERT_EQ (ticks.size(), 15u);

        // The first tick comes after one period, not at sample 0; every output is a 4 ms trigger.
        const int trigger = (int) (tc.sampleRate * 0.004);
        EXPECT_NEAR (ticks[0].start, period - 1.0, stepTolerance (period));

        for (size_t j = 0; j < ticks.size(); ++j)
        {
            EXPECT_EQ (ticks[j].length, trigger);

            if (j > 0)
            {
                EXPECT_NEAR (ticks[j].start - ticks[j - 1].start, period, stepTolerance (period)) << j;
            }
        }

        // Div A 2.5 picks 5 from "All", Div B 1.8 picks 3; density 10 passes every tick.
        const auto tickAt = [&] (std::initializer_list<size_t> indices) {
            std::vector<int> result;
            for (auto k : indices)
                result.push_back (ticks[k].start);
            return result;
        };

        EXPECT_EQ (starts (out[divAOut]), tickAt ({ 4, 9, 14 }));
        EXPECT_EQ (starts (out[divBOut]), tickAt ({ 2, 5, 8, 11, 14 }));
        EXPECT_EQ (starts (out[tockOut]), starts (out[tickOut]));

        for (auto k : { divAOut, divBOut, tockOut })
            for (const auto& run : highRuns (out[(size_t) k]))
                EXPECT_EQ (run.length, trigger);
    }
}

TEST (Pulsar, DividersPickTheirDivisionFromTheSet)
{
    struct Case
    {
        float set;
        float knob;
        int expected;
    };

    const Case cases[] {
        { 0.0f, 2.5f, 5 },                  // "All", entry 4
        { 0.0f, 1.8f, 3 },                  // entry 2
        { 1.0f, 3.25f * 10.0f / 14.0f, 7 }, // "Odd": (i + 0.25) * 10 / C picks entry i = 3
        { 2.0f, 5.0f, 16 },                 // "Even", entry 7
        { 3.0f, 0.0f, 2 },                  // "Prime", entry 0
        { 5.0f, 10.0f, 89 },                // "Fib": entry 10 clamps to 9
        { 6.0f, 10.0f, 128 },               // "Pow2"
    };

    constexpr int interval = 400;

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (testing::Message() << "set " << tc.set << " knob " << tc.knob);
        Rig rig (48000.0, 256);
        rig.set (".set", tc.set);
        rig.set (".divA", tc.knob);
        rig.set (".divB", tc.knob);

        // External ticks only: the clock is not running.
        const int first = 1000;
        const auto out = rig.render (first + interval * (2 * tc.expected + 1), pulseTrain (first, interval));
        ASSERT_EQ ((int) highRuns (out[tickOut]).size(), 2 * tc.expected + 1);

        const std::vector<int> expected { first + interval * (tc.expected - 1),
                                          first + interval * (2 * tc.expected - 1) };
        EXPECT_EQ (starts (out[divAOut]), expected);
        EXPECT_EQ (starts (out[divBOut]), expected);
    }
}

TEST (Pulsar, DensityPatternRepeatsAfterPrepare)
{
    constexpr int interval = 400;
    constexpr int numTicks = 400;
    const int first = 100;

    // Which of the first ticks "tock" passed.
    const auto tockPattern = [&] (Rig& rig) {
        const auto out = rig.render (first + interval * numTicks, pulseTrain (first, interval));
        std::vector<bool> pattern;
        for (int k = 0; k < numTicks; ++k)
            pattern.push_back (out[tockOut][(size_t) (first + interval * k)] > 2.5f);
        return pattern;
    };

    for (const float density : { 0.0f, 2.5f, 5.0f, 10.0f })
    {
        SCOPED_TRACE (density);
        Rig rig (48000.0, 128);
        rig.set (".density", density);

        // Each tick draws once from the generator seeded at prepare; the tock passes when the
        // probability is above the draw.
        uint64_t state = UINT64_C (0x243F6A8885A308D3);
        std::vector<bool> expected;
        for (int k = 0; k < numTicks; ++k)
            expected.push_back (rig.value (".density") * 0.1f > xorshiftStar (state));

        const auto pattern = tockPattern (rig);
        EXPECT_EQ (pattern, expected);

        const auto passed = std::count (pattern.begin(), pattern.end(), true);
        EXPECT_NEAR ((double) passed / numTicks, density * 0.1, 0.08);

        // A second prepare and another instance replay the same pattern.
        rig.module.prepare (48000.0, 128);
        rig.position = 0;
        EXPECT_EQ (tockPattern (rig), pattern);

        Rig other (48000.0, 128, "penB");
        other.set (".density", density);
        EXPECT_EQ (tockPattern (other), pattern);
    }
}

TEST (Pulsar, RatchetBurstsFollowTheRule)
{
    struct Case
    {
        const char* name;
        float rule;
        float limit;
        std::vector<int> counts; // triggers per burst, from the first tick on
    };

    const Case cases[] {
        { "Up, limit 4", 0.0f, 4.0f, { 2, 3, 4, 1, 2, 3, 4, 1 } },
        { "Down, limit 4", 1.0f, 4.0f, { 4, 3, 2, 1, 4, 3, 2, 1 } },
        { "Up/Down, limit 3", 2.0f, 3.0f, { 2, 3, 2, 1, 2, 3, 2, 1 } },
        { "Up, limit 8", 0.0f, 8.0f, { 2, 3, 4, 5, 6, 7, 8, 1 } },
        { "Up, limit 1", 0.0f, 1.0f, { 1, 1, 1, 1, 1, 1, 1, 1 } },
    };

    constexpr int interval = 2400;
    const int numTicks = 8;

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig (48000.0, 97);
        rig.set (".rule", tc.rule);
        rig.set (".limit", tc.limit);

        const auto out = rig.render (interval * (numTicks + 1), pulseTrain (interval, interval));
        const auto bursts = starts (out[ratchetOut]);

        // Each burst spreads its triggers evenly over the time since the previous tick (from
        // prepare for the first), one sample later per trigger than the even split.
        std::vector<int> expected;
        for (int k = 0; k < numTicks; ++k)
        {
            const int tick = interval * (k + 1);
            const int since = k == 0 ? tick + 1 : interval;
            const int count = tc.counts[(size_t) k];
            for (int m = 0; m < count; ++m)
                expected.push_back (tick + m * (since / count + 1));
        }

        EXPECT_EQ (bursts, expected);
        EXPECT_EQ (highRuns (out[ratchetOut]).front().length, 192);
    }

    // Random and Drunk stay within 1..limit; Drunk moves by one at a time.
    for (const float rule : { 3.0f, 4.0f })
    {
        SCOPED_TRACE (rule);
        Rig rig (48000.0, 97);
        rig.set (".rule", rule);
        rig.set (".limit", 5.0f);

        const int ticks = 60;
        const auto out = rig.render (interval * (ticks + 1), pulseTrain (interval, interval));
        const auto bursts = starts (out[ratchetOut]);

        std::vector<int> counts (ticks, 0);
        for (int s : bursts)
            ++counts[(size_t) (s / interval - 1)];

        std::set<int> seen (counts.begin(), counts.end());
        EXPECT_GE (*seen.begin(), 1);
        EXPECT_LE (*seen.rbegin(), 5);
        EXPECT_GE (seen.size(), 3u); // it does wander

        if (rule == 4.0f)
        {
            for (size_t k = 1; k < counts.size(); ++k)
                EXPECT_LE (std::abs (counts[k] - counts[k - 1]), 1) << k;
        }
    }
}

TEST (Pulsar, RatchetInputTakesOverAndReleasesToTheTicks)
{
    Rig rig (48000.0, 256);
    rig.set (".rule", 0.0f);  // Up
    rig.set (".limit", 2.0f); // bursts alternate 2, 1, 2, ..

    // Ratchet pulses every 12000 samples until 60000; external ticks every 5000 from 14500.
    const auto out =
        rig.render (104000, pulseTrain (14500, 5000), pulsesAt ({ 12000, 24000, 36000, 48000, 60000 }, 20));

    // While the input is active the ticks start no burst; bursts of 2 spread over the input's
    // period. Ticks take over once more than 2 x 12000 samples have passed since 60000: the tick
    // at 79500 is still ignored, the one at 84500 starts a burst.
    const std::vector<int> expected { 12000, 18001, 24000, 36000, 42001, 48000, 60000,
                                      66001, 84500, 89500, 92001, 94500, 99500, 102001 };
    EXPECT_EQ (starts (out[ratchetOut]), expected);
}

TEST (Pulsar, SwingAlternatesShortAndLongBeats)
{
    Rig rig (48000.0, 512);
    rig.set (".run", 1.0f);
    rig.set (".swing", 10.0f);

    const double period = 48000.0 / rig.value (".rate");
    const int numTicks = 40;
    const auto ticks = starts (rig.render ((int) (period * (numTicks + 0.5)))[tickOut]);
    ASSERT_EQ ((int) ticks.size(), numTicks);

    // The tick rate follows 1 + 0.6 sin (pi u) over u periods, so the first beat ends where
    // u + 0.6 (1 - cos (pi u)) / pi = 1, and every pair of beats fills one sine cycle.
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60; ++k)
    {
        const double u = 0.5 * (lo + hi);
        const double pi = juce::MathConstants<double>::pi;
        (u + 0.6 * (1.0 - std::cos (pi * u)) / pi < 1.0 ? lo : hi) = u;
    }

    const double shortBeat = lo * period;
    const double longBeat = (2.0 - lo) * period;
    EXPECT_NEAR (ticks[0] + 1, shortBeat, stepTolerance (period));
    EXPECT_NEAR (ticks[1] - ticks[0], longBeat, stepTolerance (period));

    // Beats keep alternating, and each pair lasts two periods, so the mean rate stays the
    // knob's. (The two float phases drift apart by a few samples per pair, so later beats are
    // checked for their order only.)
    for (size_t j = 1; j < ticks.size(); ++j)
    {
        SCOPED_TRACE (j);
        const int beat = ticks[j] - ticks[j - 1];

        if (j % 2 == 0)
        {
            EXPECT_LT (beat, 0.75 * period);
            EXPECT_NEAR (ticks[j] - ticks[j - 2], 2.0 * period, stepTolerance (2.0 * period));
        }
        else
        {
            EXPECT_GT (beat, 1.25 * period);
        }
    }
}

TEST (Pulsar, ResetRequestRestartsTheClockButKeepsTheRatchetWalk)
{
    Rig rig (48000.0, 100);
    rig.set (".run", 1.0f); // 2 Hz, 24000 samples per tick; Up, limit 4

    // Three ticks: bursts of 2, 3 and 4; end the block 100 samples into the third tick.
    rig.render (3 * 24000 + 100);
    EXPECT_EQ (rig.module.ledLevels[0].load(), 1.0f);
    EXPECT_EQ (rig.module.ledLevels[1].load(), 0.0f); // the fifth tick is divider A's
    EXPECT_EQ (rig.module.ledLevels[2].load(), 1.0f); // the third is divider B's
    EXPECT_EQ (rig.module.ledLevels[3].load(), 1.0f);

    rig.module.resetRequest = true;
    const auto out = rig.render (5 * 24000 + 100);
    EXPECT_FALSE (rig.module.resetRequest.load());

    // The tick trigger and the burst are cut; the clock restarts a whole period later and the
    // dividers count from zero again.
    const auto ticks = starts (out[tickOut]);
    ASSERT_EQ (ticks.size(), 5u);
    EXPECT_NEAR (ticks[0], 23999, stepTolerance (24000.0));
    EXPECT_EQ (out[ratchetOut][0], 0.0f);
    EXPECT_EQ (starts (out[divAOut]), std::vector<int> { ticks[4] });
    EXPECT_EQ (starts (out[divBOut]), std::vector<int> { ticks[2] });

    // The walk goes on from 4: the next burst has 1 trigger, then 2.
    const auto bursts = starts (out[ratchetOut]);
    ASSERT_GE (bursts.size(), 3u);
    EXPECT_EQ (bursts[0], ticks[0]);
    EXPECT_EQ (bursts[1], ticks[1]);
    EXPECT_GT (bursts[2], ticks[1]);
    EXPECT_LT (bursts[2], ticks[2]);
}

} // namespace
} // namespace tulvex
