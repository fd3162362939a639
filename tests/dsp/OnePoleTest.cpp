/*
 * Checks the one-pole helpers against closed forms. A smoothing coefficient, stepped through
 * onePoleStep for T seconds, should bring a zero state to 1 - 1/e of a unit target. The lowpass
 * coefficient should match its formula and hold at 0.4 of the sample rate. The zero-delay lowpass
 * step should sit 3 dB down at its corner and pass DC unchanged. Each test owns the float state z
 * and passes it to the step functions by reference.
 */
#include "dsp/OnePole.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tulvex::dsp
{
namespace
{

TEST (OnePole, SmootherReachesOneTimeConstantAfterTSeconds)
{
    struct Case
    {
        double seconds, sampleRate;
    };

    for (const auto& c : { Case { 0.008, 48000.0 }, Case { 0.12, 44100.0 }, Case { 0.0015, 192000.0 } })
    {
        SCOPED_TRACE (c.seconds);
        const float coefficient = smoothingCoefficient (c.seconds, c.sampleRate);
        float z = 0.0f;
        // Rounding T times the rate to a whole step count reads z at t = T. For example, 0.008 s
        // at 48 kHz is 384 steps.
        const auto steps = (int) std::lround (c.seconds * c.sampleRate);
        for (int i = 0; i < steps; ++i)
            onePoleStep (z, 1.0f, coefficient);

        // A step response 1 - exp (-t / T), at t = T.
        EXPECT_NEAR (z, 1.0 - std::exp (-1.0), 2.0e-3);
    }
}

TEST (OnePole, LowpassCoefficientIsHeldBelowFourTenthsOfTheRate)
{
    // 1 - exp (-2 pi fc / sr): 1 kHz at 48 kHz, and anything past 0.4 sr reads as 0.4 sr.
    EXPECT_NEAR (lowpassCoefficient (1000.0f, 48000.0f), 1.0 - std::exp (-2.0 * pi * 1000.0 / 48000.0), 1.0e-6);
    EXPECT_NEAR (lowpassCoefficient (30000.0f, 48000.0f), 1.0 - std::exp (-2.0 * pi * 0.4), 1.0e-6);
    // 1e9 Hz reads the same as 0.4 x 44100 = 17640 Hz, so the hold scales with the rate it is
    // given.
    EXPECT_FLOAT_EQ (lowpassCoefficient (1.0e9f, 44100.0f), lowpassCoefficient (0.4f * 44100.0f, 44100.0f));
}

TEST (OnePole, ZeroDelayLowpassIsThreeDecibelsDownAtItsCorner)
{
    const double sr = 48000.0;

    for (double fc : { 100.0, 1000.0, 8000.0 })
    {
        SCOPED_TRACE (fc);
        // The corner is prewarped by tan, and G = g / (1 + g) is the coefficient the step takes.
        // At 1 kHz and 48 kHz, g is about 0.0655 and G about 0.0615.
        const auto g = (float) std::tan (pi * fc / sr);
        const float G = g / (1.0f + g);
        float z = 0.0f;
        double sumIn = 0.0, sumOut = 0.0;

        // A sine at the corner: the bilinear one-pole is exactly 1 / sqrt 2 there.
        const int settle = 48000, length = 48000;
        // The first 48000 samples let the response from z = 0 die away before any energy is
        // summed, so the ratio reflects only the steady sine.
        for (int i = 0; i < settle + length; ++i)
        {
            const auto x = (float) std::sin (twoPi * fc * i / sr);
            const float y = zdfLowpassStep (z, x, G);
            if (i >= settle)
            {
                sumIn += (double) x * x;
                sumOut += (double) y * y;
            }
        }

        EXPECT_NEAR (std::sqrt (sumOut / sumIn), std::sqrt (0.5), 2.0e-3);
    }

    // DC passes unchanged.
    float z = 0.0f;
    float y = 0.0f;
    // With G = 0.1 the start-up transient is long gone after 20000 steps, so y is read at steady
    // state.
    for (int i = 0; i < 20000; ++i)
        y = zdfLowpassStep (z, 0.75f, 0.1f);
    EXPECT_NEAR (y, 0.75f, 1.0e-5);
}

} // namespace
} // namespace tulvex::dsp
