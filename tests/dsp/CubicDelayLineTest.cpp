#include "dsp/CubicDelayLine.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <vector>

namespace tulvex
{
namespace
{

// Catmull-Rom reproduces a straight line exactly, so a ramp written one step per sample reads
// back as the value written `delay` samples before the last one.
TEST (CubicDelayLine, ARampReadsBackAtFractionalDelays)
{
    CubicDelayLine line;
    line.allocate (64);
    for (int n = 0; n < 100; ++n)
        line.write ((float) n * 0.5f);

    const float last = 99 * 0.5f;
    for (const double delay : { 2.0, 2.25, 7.5, 30.9, 57.0 })
    {
        EXPECT_NEAR (line.read (delay), last - 0.5 * delay, 1.0e-4) << delay;
        EXPECT_EQ (line.read (delay), line.read (line.tapFor (delay))) << delay;
    }

    // Outside 2 .. length - 6 the delay is held to the nearest end; NaN reads as 2.
    EXPECT_NEAR (line.read (0.5), last - 1.0, 1.0e-4);
    EXPECT_NEAR (line.read (1000.0), last - 0.5 * 58.0, 1.0e-4);
    EXPECT_NEAR (line.read (std::nan ("")), last - 1.0, 1.0e-4);
}

// A run of reads made ahead gives, bit for bit, what reading after each write gives, where the
// run lies inside the ring and where it wraps past its end.
TEST (CubicDelayLine, ARunReadAheadMatchesReadingAfterEachWrite)
{
    constexpr int runLength = 9;

    for (const int written : { 20, 50, 60, 63, 64, 70, 100 })
        for (const double delay : { 10.0, 10.3, 40.75 })
        {
            CubicDelayLine line;
            line.allocate (64);
            unsigned noise = 12345;
            const auto next = [&noise] {
                noise = noise * 1664525u + 1013904223u;
                return (float) (noise >> 8) / 16777216.0f - 0.5f;
            };
            for (int n = 0; n < written; ++n)
                line.write (next());

            const auto tap = line.tapFor (delay);
            std::array<float, runLength> run {};
            line.readRun (tap, run.data(), runLength);

            for (int j = 0; j < runLength; ++j)
            {
                EXPECT_EQ (run[(size_t) j], line.read (tap, 0)) << written << " " << delay << " " << j;
                line.write (next());
            }
        }
}

// A run written at once leaves the ring and position that writing sample by sample leaves: inside
// the ring, across its end, and longer than a released 8-sample ring.
TEST (CubicDelayLine, ARunWrittenAtOnceMatchesWritingEachSample)
{
    struct Case
    {
        int length, before, run;
    };
    for (const auto c :
         { Case { 64, 10, 20 }, Case { 64, 50, 14 }, Case { 64, 50, 30 }, Case { 64, 0, 64 }, Case { 8, 3, 21 } })
    {
        CubicDelayLine whole, single;
        whole.allocate (c.length);
        single.allocate (c.length);
        for (int n = 0; n < c.before; ++n)
        {
            whole.write (-1.0f);
            single.write (-1.0f);
        }

        std::vector<float> run;
        for (int j = 0; j < c.run; ++j)
            run.push_back ((float) j + 1.0f);
        whole.writeRun (run.data(), c.run);
        for (const float x : run)
            single.write (x);

        EXPECT_EQ (whole.ring, single.ring) << c.length << " " << c.before << " " << c.run;
        EXPECT_EQ (whole.writeIndex, (c.before + c.run) % c.length);
        EXPECT_EQ (whole.writeIndex, single.writeIndex);
    }
}

} // namespace
} // namespace tulvex
