/*
 * Checks the cable block helpers against values worked out sample by sample: copyFinite and
 * addFinite on mixed finite and non-finite input, measureBlock against a double-precision loop,
 * and peakOf with NaN and infinity placed anywhere. Lengths are chosen so blocks both fill whole
 * stretches and leave remainders.
 */
#include "dsp/CableBlocks.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

TEST (CableBlocks, CopyAndAddDropNonFiniteSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> first { 1.0f, nan, -2.0f, inf, -inf, 0.5f, 3.0f };
    const std::vector<float> second { 0.25f, 1.0f, nan, 1.0f, 2.0f, -inf, 1.0f };
    // Copying turns a non-finite sample into zero and adding skips it: slot 1 is 0 + 1, slot 2
    // keeps -2 after NaN is added, slot 5 keeps 0.5 after -inf.
    const std::vector<float> expected { 1.25f, 1.0f, -2.0f, 1.0f, 2.0f, 0.5f, 4.0f };

    // The seven cases repeated to lengths that fill whole vectors and leave remainders.
    for (const size_t length : { 7u, 37u, 512u })
    {
        // Starting the sum at 99 shows that copyFinite writes every slot, even where the source
        // sample is dropped.
        std::vector<float> a, b, sum (length, 99.0f);
        for (size_t i = 0; i < length; ++i)
        {
            a.push_back (first[i % 7]);
            b.push_back (second[i % 7]);
        }
        copyFinite (sum.data(), a.data(), (int) length);
        addFinite (sum.data(), b.data(), (int) length);
        for (size_t i = 0; i < length; ++i)
            EXPECT_EQ (sum[i], expected[i % 7]) << length << " " << i;
    }
}

// Against a plain sample-by-sample reading in double: a gate-like signal crossing 5 V, with odd
// lengths so the stretch remainder is covered.
TEST (CableBlocks, MeasureMatchesASampleBySampleReading)
{
    for (const int length : { 1, 9, 100, 512 })
        for (const float previous : { 0.0f, 7.0f })
        {
            std::vector<float> x ((size_t) length);
            for (int i = 0; i < length; ++i)
                x[(size_t) i] = (i / 3) % 2 == 0 ? 10.0f - 0.01f * (float) i : -1.0f + 0.02f * (float) i;

            int crossings = 0;
            double movement = 0.0, size = 0.0;
            // With previous at 7 V a first sample of 10 V is no crossing; with 0 V it counts as
            // one.
            float peak = 0.0f, p = previous;
            for (const float v : x)
            {
                crossings += p < 5.0f && v >= 5.0f ? 1 : 0;
                movement += std::abs ((double) v - p);
                size += std::abs ((double) v);
                peak = std::max (peak, std::abs (v));
                p = v;
            }

            const auto m = measureBlock (x.data(), length, previous);
            EXPECT_EQ (m.crossings, crossings) << length;
            // The block's sums may differ from the double sums by a relative 1e-5.
            EXPECT_NEAR (m.movement, movement, 1e-5 * movement + 1e-6) << length;
            EXPECT_NEAR (m.size, size, 1e-5 * size) << length;
            EXPECT_EQ (m.peak, peak) << length;
            EXPECT_EQ (m.last, x.back()) << length;
            EXPECT_EQ (peakOf (x.data(), length), peak) << length;
        }

    // An empty block passes previous through as last and counts no crossings.
    const auto empty = measureBlock (nullptr, 0, 3.0f);
    EXPECT_EQ (empty.last, 3.0f);
    EXPECT_EQ (empty.crossings, 0);
    EXPECT_EQ (peakOf (nullptr, 0), 0.0f);
}

TEST (CableBlocks, PeakSkipsNaNAndKeepsInfinity)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        std::vector<float> x;
        float peak;
    };
    // An all-NaN block peaks at 0, and -inf yields +inf because the peak is a magnitude.
    const Case cases[] {
        { { 1.0f, nan, -3.0f, 2.0f }, 3.0f },
        { { nan, nan }, 0.0f },
        { { -0.0f, 0.5f, -inf, 7.0f }, inf },
        { std::vector<float> (37, -2.5f), 2.5f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (peakOf (c.x.data(), (int) c.x.size()), c.peak);
}

// The block is read in wide steps and a tail; a NaN or the peak may fall in either, in any lane.
TEST (CableBlocks, PeakIsTheSameWhereverNaNAndThePeakFall)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const int length : { 3, 4, 15, 16, 17, 37, 64 })
        for (const float top : { 9.5f, -9.5f, inf, -inf })
            for (int at = 0; at < length; ++at)
            {
                std::vector<float> x ((size_t) length);
                for (int i = 0; i < length; ++i)
                    x[(size_t) i] = (i % 2 == 0 ? 1.0f : -1.0f) * (float) (i % 5); // below 5
                x[(size_t) at] = top;
                // One NaN sits just after the top and one half a block away, so over every
                // position they land in both the wide steps and the tail.
                x[(size_t) ((at + 1) % length)] = nan;
                x[(size_t) ((at + length / 2) % length)] = nan;
                EXPECT_EQ (peakOf (x.data(), length), std::abs (top)) << length << " " << top << " at " << at;
            }
}

} // namespace
} // namespace tulvex::dsp
