#include "dsp/DualDelay.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

struct Echoes
{
    std::vector<float> a, b;
};

// A 1 V impulse on A (or B) at sample 0, the lines prepared at the settings' own times so nothing glides.
Echoes render (const DualDelay::Settings& settings, int count, bool intoB = false)
{
    DualDelay delay;
    delay.prepare (sampleRate, settings.targetA, settings.targetB);

    std::vector<float> impulse ((size_t) count, 0.0f), silence ((size_t) count, 0.0f);
    impulse[0] = 1.0f;
    Echoes e { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count) };
    float peakA = 0.0f, peakB = 0.0f;
    delay.process (intoB ? silence.data() : impulse.data(), intoB ? impulse.data() : silence.data(), silence.data(),
                   silence.data(), e.a.data(), e.b.data(), count, settings, sampleRate, peakA, peakB);
    return e;
}

size_t loudest (const std::vector<float>& x, size_t from, size_t to)
{
    return (size_t) (std::max_element (x.begin() + (long) from, x.begin() + (long) to,
                                       [] (float p, float q) { return std::abs (p) < std::abs (q); })
                     - x.begin());
}

TEST (DualDelay, EachLineEchoesAfterItsOwnTime)
{
    // 10 ms and 25 ms at 48 kHz: 480 and 1200 samples, read one sample after the write. A 1 V
    // impulse is written as tanh (0.2) and leaves at 5 x that.
    DualDelay::Settings settings;
    settings.targetA = 0.01f;
    settings.targetB = 0.025f;
    settings.feedback = 0.0f;
    settings.modDepthMs = 0.0f;

    const auto fromA = render (settings, 3000);
    EXPECT_EQ (loudest (fromA.a, 0, 3000), 481u);
    EXPECT_NEAR (fromA.a[481], 5.0 * std::tanh (0.2), 1.0e-4);
    EXPECT_EQ (*std::max_element (fromA.b.begin(), fromA.b.end()), 0.0f);

    const auto fromB = render (settings, 3000, true);
    EXPECT_EQ (loudest (fromB.b, 0, 3000), 1201u);
}

TEST (DualDelay, PingPongAlternatesTheRepeats)
{
    DualDelay::Settings settings;
    settings.targetA = 0.01f;
    settings.targetB = 0.01f;
    settings.feedback = 0.8f;
    settings.modDepthMs = 0.0f;
    settings.dampHz = 16000.0f;
    settings.pingPong = true;

    // A at 481, then B one line later (962), then A again (1443).
    const auto e = render (settings, 1600);
    EXPECT_EQ (loudest (e.a, 0, 900), 481u);
    EXPECT_EQ (loudest (e.b, 0, 1200), 962u);
    EXPECT_EQ (loudest (e.a, 900, 1600), 1443u);
    EXPECT_EQ (e.b[481], 0.0f);
}

TEST (DualDelay, TargetTimeFollowsTempoOrKnob)
{
    // Division 5 is a quarter note, 8 an eighth.
    EXPECT_FLOAT_EQ (DualDelay::targetTime (false, 140.0, 120.0f, 5.0f, 0.37f), 0.37f);
    EXPECT_FLOAT_EQ (DualDelay::targetTime (true, 0.0, 120.0f, 5.0f, 0.37f), 0.5f);
    EXPECT_FLOAT_EQ (DualDelay::targetTime (true, 150.0, 120.0f, 8.0f, 0.37f), 0.2f);
    EXPECT_FLOAT_EQ (DualDelay::targetTime (true, 0.0, 5.0f, 5.0f, 0.37f), 3.0f);     // held at 20 BPM
    EXPECT_FLOAT_EQ (DualDelay::targetTime (true, 900.0, 120.0f, 0.0f, 0.37f), 0.8f); // 300 BPM whole note
    EXPECT_FLOAT_EQ (DualDelay::targetTime (true, 0.0, 120.0f, std::numeric_limits<float>::quiet_NaN(), 0.37f),
                     2.0f); // NaN division reads as the first
}

TEST (DualDelay, LinesStayBoundedAtFullFeedbackWithWildInput)
{
    DualDelay::Settings settings;
    settings.targetA = 0.005f;
    settings.targetB = 0.007f;
    settings.feedback = 1.1f;
    settings.crossFeed = 0.5f;
    settings.dampHz = 16000.0f;
    settings.modDepthMs = 10.0f;
    settings.modRateHz = 5.0f;

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> in (48000), cv (48000);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = i % 13 == 0 ? nan : (i % 17 == 0 ? inf : (i & 1 ? 50.0f : -50.0f));
        cv[i] = i % 11 == 0 ? -inf : 30.0f;
    }

    DualDelay delay;
    delay.prepare (sampleRate, 0.005f, 0.007f);
    std::vector<float> outA (in.size()), outB (in.size());
    float peakA = 0.0f, peakB = 0.0f;
    delay.process (in.data(), in.data(), cv.data(), cv.data(), outA.data(), outB.data(), (int) in.size(), settings,
                   sampleRate, peakA, peakB);

    for (size_t i = 0; i < in.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (outA[i]) && std::isfinite (outB[i]));
        // Written through tanh (|w| < 1); a Catmull-Rom read overshoots by at most a quarter.
        ASSERT_LE (std::abs (outA[i]), 5.0f * 1.25f);
    }
    EXPECT_LE (peakA, 1.25f);
    EXPECT_LE (peakB, 1.25f);
}

TEST (DualDelay, BlockSizeDoesNotChangeTheEchoesAtTheShortestDelays)
{
    // At 8 kHz the reads come as close as 16 samples to the write (2 ms): a whole block in one call
    // must give what one sample per call gives, with times swept down to the 5 ms floor and a
    // modulation deep enough to reach the 2 ms limit.
    constexpr double rate = 8000.0;
    constexpr int count = 4000;
    DualDelay::Settings settings;
    settings.targetA = 0.01f;
    settings.targetB = 0.02f;
    settings.feedback = 1.1f;
    settings.modDepthMs = 10.0f;
    settings.modRateHz = 5.0f;

    std::vector<float> inA, inB, tcv;
    for (int i = 0; i < count; ++i)
    {
        inA.push_back ((float) (4.0 * std::sin (0.3 * i)));
        inB.push_back (i % 50 == 0 ? 5.0f : 0.0f);
        tcv.push_back ((float) (-10.0 * (i % 1000) / 1000.0));
    }

    std::vector<float> wholeA (count), wholeB (count), stepA (count), stepB (count);
    float peakA = 0.0f, peakB = 0.0f;

    DualDelay whole;
    whole.prepare (rate, settings.targetA, settings.targetB);
    whole.process (inA.data(), inB.data(), tcv.data(), tcv.data(), wholeA.data(), wholeB.data(), count, settings, rate,
                   peakA, peakB);

    DualDelay stepwise;
    stepwise.prepare (rate, settings.targetA, settings.targetB);
    for (int i = 0; i < count; ++i)
        stepwise.process (inA.data() + i, inB.data() + i, tcv.data() + i, tcv.data() + i, stepA.data() + i,
                          stepB.data() + i, 1, settings, rate, peakA, peakB);

    EXPECT_EQ (wholeA, stepA);
    EXPECT_EQ (wholeB, stepB);
    EXPECT_GT (*std::max_element (wholeA.begin(), wholeA.end()), 1.0f); // the echoes are there
}

// Reads eight to a vector (where the processor has AVX2) render what scalar reads render, bit for
// bit, with deep modulation across the rings' ends; and a time CV that holds still between jumps
// (the glide then stops being stepped once it no longer moves) renders in whole blocks what it
// renders one sample per call, where every sample is a block of its own.
TEST (DualDelay, VectorReadsAndSettledGlidesRenderAsSampleBySample)
{
    constexpr int count = 48000 * 8;
    std::vector<float> in ((size_t) count), cv ((size_t) count);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = i % 24000 < 2400 ? (float) (3.0 * std::sin (0.01 * (double) i)) : 0.0f;
        cv[i] = i < 48000 * 4 ? 0.0f : (i < 48000 * 6 ? 4.0f : -3.0f); // jumps that glide, then settle
    }

    // The line with the shorter time settles later, so each order leaves the other line gliding alone.
    for (const auto& [targetA, targetB] : { std::pair { 0.012f, 0.3f }, std::pair { 0.3f, 0.012f } })
    {
        SCOPED_TRACE (targetA);
        DualDelay::Settings settings;
        settings.targetA = targetA;
        settings.targetB = targetB;
        settings.feedback = 0.9f;
        settings.modDepthMs = 8.0f;
        settings.modRateHz = 3.0f;

        struct Render
        {
            std::vector<float> a, b;
            double timeA, timeB;
        };
        const auto render = [&] (bool wide, int block) {
            DualDelay delay;
            delay.prepare (sampleRate, 0.1f, 0.1f); // glides to the targets first
            delay.wideVectors = wide;
            Render r { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count), 0.0, 0.0 };
            float peakA = 0.0f, peakB = 0.0f;
            for (int start = 0; start < count; start += block)
            {
                const auto at = (size_t) start;
                delay.process (in.data() + at, in.data() + at, cv.data() + at, cv.data() + at, r.a.data() + at,
                               r.b.data() + at, std::min (block, count - start), settings, sampleRate, peakA, peakB);
            }
            r.timeA = delay.smoothedTimeA;
            r.timeB = delay.smoothedTimeB;
            return r;
        };

        const auto wide = render (true, 512);
        const auto scalar = render (false, 512);
        const auto single = render (false, 1);
        EXPECT_EQ (wide.a, scalar.a);
        EXPECT_EQ (wide.b, scalar.b);
        EXPECT_EQ (scalar.a, single.a);
        EXPECT_EQ (scalar.b, single.b);

        // After two seconds at -3 V the glides rest at 70 % of the targets (worked in float).
        EXPECT_NEAR (single.timeA, 0.7 * targetA, 1e-7);
        EXPECT_NEAR (single.timeB, 0.7 * targetB, 1e-7);
        EXPECT_EQ (wide.timeA, single.timeA);
        EXPECT_EQ (wide.timeB, single.timeB);
        EXPECT_GT (*std::max_element (wide.a.begin(), wide.a.end()), 1.0f);
    }
}

// Empty lines fed silence take a shortcut that moves only the glides, the modulation and the
// positions: through an echo, a silence longer than the lines and a second input it must render
// what the full path renders (the copy that never takes it is told before every block that
// nothing was silent). A time CV keeps the glide moving during the silence.
TEST (DualDelay, SilenceIntoEmptyLinesRendersAsTheFullPath)
{
    DualDelay::Settings settings;
    settings.feedback = 0.0f;
    settings.targetA = 0.05f;
    settings.targetB = 0.08f;
    settings.modDepthMs = 3.0f;
    settings.wet = 0.7f;

    DualDelay shortcut, full;
    shortcut.prepare (sampleRate, 0.3f, 0.3f);
    full.prepare (sampleRate, 0.3f, 0.3f);

    const int block = 480;
    const int count = (int) (8.0 * sampleRate) / block * block;
    std::vector<float> in ((size_t) count, 0.0f), cv ((size_t) count, 0.0f);
    for (int i = 0; i < 4800; ++i)
    {
        in[(size_t) i] = std::sin (0.05f * (float) i);
        in[(size_t) (count - 4800 + i)] = std::sin (0.07f * (float) i);
    }
    for (int i = 0; i < count; ++i)
        cv[(size_t) i] = 2.0f * std::sin (0.0001f * (float) i);
    const std::vector<float> silence ((size_t) count, 0.0f);

    std::vector<float> aA (block), aB (block), bA (block), bB (block);
    bool wentQuiet = false;
    for (int start = 0; start < count; start += block)
    {
        full.silentWrites = 0;
        float pa = 0.0f, pb = 0.0f, qa = 0.0f, qb = 0.0f;
        const auto at = (size_t) start;
        shortcut.process (in.data() + at, silence.data() + at, cv.data() + at, silence.data() + at, aA.data(),
                          aB.data(), block, settings, sampleRate, pa, pb);
        full.process (in.data() + at, silence.data() + at, cv.data() + at, silence.data() + at, bA.data(), bB.data(),
                      block, settings, sampleRate, qa, qb);
        ASSERT_EQ (pa, qa);
        ASSERT_EQ (pb, qb);
        for (size_t j = 0; j < (size_t) block; ++j)
        {
            ASSERT_NEAR (aA[j], bA[j], 1e-7f) << "at " << start + (int) j;
            ASSERT_NEAR (aB[j], bB[j], 1e-7f) << "at " << start + (int) j;
        }
        wentQuiet = wentQuiet || shortcut.linesEmpty();
    }

    EXPECT_TRUE (wentQuiet) << "the lines never emptied, so the shortcut went untested";
    EXPECT_EQ (shortcut.modPhase, full.modPhase);
    EXPECT_EQ (shortcut.smoothedTimeA, full.smoothedTimeA);
}

} // namespace
} // namespace tulvex::dsp
