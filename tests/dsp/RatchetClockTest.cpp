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

    // The swing phase runs at half the tick rate even with no swing: 200 x 0.0625 cycles.
    EXPECT_NEAR (clock.swingPhase, 0.5, 1e-9);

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

// Triggers that run across block ends, overlap (clock edges every 3 samples against 4-sample
// triggers) or stop: rendered in blocks of any size they are what one sample per call gives, and
// that in turn is each trigger held high for exactly its 4 samples from its edge.
TEST (RatchetClock, BlocksOfAnySizeRenderAsOneSampleAtATime)
{
    constexpr int n = 3000;
    std::vector<float> clockIn ((size_t) n, 0.0f), ratchetIn ((size_t) n, 0.0f);
    for (int i = 0; i < n; ++i)
    {
        const bool fast = i >= 1000 && i < 1300;
        clockIn[(size_t) i] = (fast ? i % 3 == 0 : i % 53 < 5) ? 10.0f : 0.0f;
        ratchetIn[(size_t) i] = i >= 2000 && i % 150 < 20 ? 10.0f : 0.0f;
    }

    RatchetClock::Settings settings;
    settings.ticksPerSecond = 7.0f;
    settings.running = true;
    settings.swingDepth = 0.8f;
    settings.rule = RatchetClock::ruleDrunk;
    settings.limit = 8;
    settings.tockProbability = 0.5f;
    settings.divisionA = 2;
    settings.divisionB = 5;

    const auto render = [&] (int block) {
        RatchetClock clock;
        clock.reset (1000.0);
        Outputs outputs;
        for (auto& v : outputs)
            v.assign ((size_t) n, -1.0f);
        for (int start = 0; start < n; start += block)
        {
            float* out[RatchetClock::numOutputs];
            for (size_t k = 0; k < outputs.size(); ++k)
                out[k] = outputs[k].data() + start;
            clock.render (clockIn.data() + start, ratchetIn.data() + start, out, std::min (block, n - start), 1000.0,
                          settings);
        }
        return outputs;
    };

    const auto single = render (1);
    for (const int block : { 2, 5, 64, 512, n })
        for (size_t k = 0; k < single.size(); ++k)
            EXPECT_EQ (render (block)[k], single[k]) << "block " << block << " output " << k;

    // The tick output: high on the 4 samples from each rising clock edge (or internal tick), so
    // edges 3 samples apart keep it high throughout.
    const auto& ticks = single[RatchetClock::tickOutput];
    for (int i = 1003; i < 1300; ++i)
        ASSERT_EQ (ticks[(size_t) i], 10.0f) << i;
    for (const auto& v : single)
        for (const float x : v)
            ASSERT_TRUE (x == 0.0f || x == 10.0f);
    EXPECT_FALSE (rises (single[RatchetClock::ratchetOutput]).empty());
    EXPECT_FALSE (rises (single[RatchetClock::tockOutput]).empty());
}

} // namespace
} // namespace tulvex
