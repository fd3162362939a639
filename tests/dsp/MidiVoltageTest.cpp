/*
 * Checks the conversions between control voltages and MIDI values: half-even rounding with
 * clamping, the note, velocity and controller mappings, clock pulse placement inside a block, and
 * the shape of a retriggered gate. Non-finite inputs are fed to each converter to pin down the
 * value it falls back to.
 */
#include "dsp/MidiVoltage.h"

#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST (MidiVoltage, RoundsHalfToEvenThenClamps)
{
    struct Case
    {
        float x;
        int lo, hi, expected;
    };

    // Exact halves go to the even neighbour, values just off a half round normally, huge values
    // clamp to the bounds, and NaN gives the lower bound.
    for (const auto& c : { Case { 2.5f, 0, 127, 2 }, Case { 3.5f, 0, 127, 4 }, Case { 2.4999f, 0, 127, 2 },
                           Case { 2.5001f, 0, 127, 3 }, Case { -0.5f, -5, 5, 0 }, Case { -1.5f, -5, 5, -2 },
                           Case { 1.0e30f, 0, 127, 127 }, Case { -1.0e30f, 1, 127, 1 }, Case { nan, 1, 127, 1 } })
        EXPECT_EQ (roundHalfEvenClamped (c.x, c.lo, c.hi), c.expected) << c.x;
}

TEST (MidiVoltage, NotesVelocitiesAndControllersFromVolts)
{
    // 0.1 V per semitone around note 60, -6..6.7 V covering notes 0..127.
    EXPECT_EQ (voltsToNote (0.0f), 60);
    EXPECT_EQ (voltsToNote (0.4f), 64);
    EXPECT_EQ (voltsToNote (-0.05f), 60); // 59.5 rounds to the even 60
    EXPECT_EQ (voltsToNote (-9.0f), 0);
    EXPECT_EQ (voltsToNote (9.0f), 127);
    // Non-finite volts give note 60, the 0 V note, rather than either clamped end.
    EXPECT_EQ (voltsToNote (nan), 60);
    EXPECT_EQ (voltsToNote (-inf), 60);
    EXPECT_FLOAT_EQ (noteToVolts (72), 1.2f);
    EXPECT_FLOAT_EQ (noteToVolts (48), -1.2f);

    // 12.7 per volt: 10 V is 127; no positive voltage gives the default velocity 100.
    EXPECT_EQ (voltsToVelocity (10.0f), 127);
    EXPECT_EQ (voltsToVelocity (5.0f), 64); // 63.5 rounds to even
    EXPECT_EQ (voltsToVelocity (0.01f), 1);
    // 0 V and NaN give the default 100 rather than the lowest velocity.
    EXPECT_EQ (voltsToVelocity (0.0f), 100);
    EXPECT_EQ (voltsToVelocity (nan), 100);

    EXPECT_EQ (voltsToControllerValue (-3.0f), 0);
    EXPECT_EQ (voltsToControllerValue (1.0f), 13); // 12.7
    EXPECT_EQ (voltsToControllerValue (20.0f), 127);
    // Infinity reads as 0 V here, giving 0 rather than 127.
    EXPECT_EQ (voltsToControllerValue (inf), 0);

    EXPECT_NEAR (velocityToVolts (127), 10.0f, 1.0e-6f);
    EXPECT_NEAR (velocityToVolts (1), 2.063f, 1.0e-3f);
}

TEST (MidiVoltage, ClockPulsesKeepTwoSamplesApartAndDropPastTheBlock)
{
    struct Case
    {
        std::vector<int32_t> offsets;
        int n;
        std::vector<int> pulses;
        int dropped;
    };

    // Each pulse lands at its offset or two samples after the previous pulse, whichever is later.
    // Pulses pushed to n or beyond are dropped and counted, as in the 14, 16, 18 case.
    const std::vector<Case> cases {
        { { 5, 5, 6 }, 16, { 5, 7, 9 }, 0 },
        { { 0, 1, 2, 3 }, 16, { 0, 2, 4, 6 }, 0 },
        { { 14, 14, 14 }, 16, { 14 }, 2 }, // 16 and 18 lie past the block
        { { 20 }, 16, {}, 1 },
        { {}, 16, {}, 0 },
    };

    for (const auto& c : cases)
    {
        std::vector<float> clock ((size_t) c.n, 0.0f);
        EXPECT_EQ (placeClockPulses (c.offsets.data(), (int) c.offsets.size(), clock.data(), c.n), c.dropped);

        std::vector<int> pulses;
        for (int i = 0; i < c.n; ++i)
            if (clock[(size_t) i] == 10.0f)
                pulses.push_back (i);
        EXPECT_EQ (pulses, c.pulses);
    }
}

TEST (MidiVoltage, RetriggeredGateShowsAGapOrAHalfBlock)
{
    // A 64-sample block: gap 16, half 32.
    for (int i = 0; i < 64; ++i)
    {
        // With the first argument true and the second false the gate stays high. With the second
        // true, a true first argument stays low for the first 16 samples, and a false one stays
        // high for the first 32.
        EXPECT_TRUE (retriggeredGate (true, false, i, 16, 32));
        EXPECT_FALSE (retriggeredGate (false, false, i, 16, 32));
        EXPECT_EQ (retriggeredGate (true, true, i, 16, 32), i >= 16) << i;
        EXPECT_EQ (retriggeredGate (false, true, i, 16, 32), i < 32) << i;
    }
}

} // namespace
} // namespace tulvex
