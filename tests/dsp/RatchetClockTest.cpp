#include "dsp/RatchetClock.h"

#include <gtest/gtest.h>
#include <array>
#include <vector>

namespace tulvex
{
namespace
{

using Outputs = std::array<std::vector<float>, RatchetClock::numOutputs>;

// Renders n samples at 1 kHz (4-sample triggers) with a ratchet input high on the given samples.
Outputs renderClock (RatchetClock& clock, const RatchetClock::Settings& settings, int n,
                     const std::vector<int>& ratchetHigh = {})
{
    std::vector<float> clockIn ((size_t) n, 0.0f), ratchetIn ((size_t) n, 0.0f);
    for (const int i : ratchetHigh)
        ratchetIn[(size_t) i] = 10.0f;

    Outputs outputs;
    float* out[RatchetClock::numOutputs];
    for (size_t k = 0; k < outputs.size(); ++k)
    {
        outputs[k].assign ((size_t) n, -1.0f);
        out[k] = outputs[k].data();
    }

    clock.render (clockIn.data(), ratchetIn.data(), out, n, 1000.0, settings);
    return outputs;
}

std::vector<int> rises (const std::vector<float>& v)
{
    std::vector<int> result;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] > 5.0f && (i == 0 || v[i - 1] < 5.0f))
            result.push_back ((int) i);
    return result;
}

TEST (RatchetClock, DivisionSetsPickByKnob)
{
    EXPECT_EQ (RatchetClock::divisionFor (0.0f, 0.0f), 1);
    EXPECT_EQ (RatchetClock::divisionFor (0.0f, 10.0f), 128); // past the last entry clamps to it
    EXPECT_EQ (RatchetClock::divisionFor (0.0f, 2.5f), 5);    // ALL: 2.5 x 1.6 = entry 4
    EXPECT_EQ (RatchetClock::divisionFor (6.0f, 5.0f), 16);   // POW2: 5 x 0.8 = entry 4
    EXPECT_EQ (RatchetClock::divisionFor (99.0f, 5.0f), 16);  // the set clamps to POW2
    EXPECT_EQ (RatchetClock::divisionFor (-1.0f, -3.0f), 1);  // below 0 reads entry 0 of ALL
}

TEST (RatchetClock, TicksDividersAndTriggerLength)
{
    RatchetClock clock;
    clock.reset (1000.0);
    EXPECT_EQ (clock.triggerSamples, 4);

    // 125 ticks per second at 1 kHz: the phase reaches 1 exactly every eighth sample.
    RatchetClock::Settings settings;
    settings.ticksPerSecond = 125.0f;
    settings.running = true;
    settings.divisionA = 3;
    settings.divisionB = 4;
    settings.tockProbability = 0.0f;
    const auto out = renderClock (clock, settings, 200);

    const auto ticks = rises (out[RatchetClock::tickOutput]);
    ASSERT_EQ (ticks.size(), 25u);
    for (size_t k = 0; k < ticks.size(); ++k)
        EXPECT_EQ (ticks[k], 7 + 8 * (int) k);

    // Every third and every fourth tick, each a 4-sample trigger.
    const auto a = rises (out[RatchetClock::divAOutput]);
    const auto b = rises (out[RatchetClock::divBOutput]);
    EXPECT_EQ (
        a, (std::vector<int> { ticks[2], ticks[5], ticks[8], ticks[11], ticks[14], ticks[17], ticks[20], ticks[23] }));
    EXPECT_EQ (b, (std::vector<int> { ticks[3], ticks[7], ticks[11], ticks[15], ticks[19], ticks[23] }));
    EXPECT_EQ (out[RatchetClock::tickOutput][(size_t) ticks[0] + 3], 10.0f);
    EXPECT_EQ (out[RatchetClock::tickOutput][(size_t) ticks[0] + 4], 0.0f);
    EXPECT_TRUE (rises (out[RatchetClock::tockOutput]).empty()); // density 0

    // A restart returns the clock and dividers to their start.
    clock.restart();
    EXPECT_EQ (clock.phase, 0.0);
    EXPECT_EQ (clock.divACounter, 0);
    EXPECT_EQ (clock.tickCountdown, 0);
}

TEST (RatchetClock, RatchetInputBurstsWalkUpAndSpreadOverTheInterval)
{
    RatchetClock clock;
    clock.reset (1000.0);

    RatchetClock::Settings settings; // internal clock stopped
    settings.rule = RatchetClock::ruleUp;
    settings.limit = 3;

    // Edges every 120 samples: bursts of 2, 3, 1, 2 triggers, each after the previous by the
    // interval since the last edge / count, plus the sample on which the wait runs out. The
    // first edge comes one sample after the reset: its interval is the 10 ms (10-sample) floor.
    const auto out = renderClock (clock, settings, 480, { 0, 120, 240, 360 });
    const auto ratchets = rises (out[RatchetClock::ratchetOutput]);
    EXPECT_EQ (ratchets, (std::vector<int> { 0, 6, 120, 161, 202, 240, 360, 421 }));
    EXPECT_EQ (clock.ratchetCount, 2);
}

} // namespace
} // namespace tulvex
