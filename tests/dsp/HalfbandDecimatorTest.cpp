#include "dsp/DcBlocker.h"
#include "dsp/HalfbandDecimator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tulvex
{
namespace
{

constexpr double pi = 3.141592653589793238;

uint32_t bitsOf (float x)
{
    uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    return bits;
}

// Runs a sine of the given frequency, sampled at twice outputRate, through a fresh decimator
// and returns the output RMS over the second half of two seconds relative to the input RMS, in dB.
double decimatedGainDb (double frequency, double outputRate)
{
    HalfbandDecimator decimator;
    decimator.reset();

    const int outputSamples = (int) (2.0 * outputRate);
    const double step = 2.0 * pi * frequency / (2.0 * outputRate);
    double sumSquares = 0.0;
    int counted = 0;

    for (int m = 0; m < outputSamples; ++m)
    {
        const auto x0 = (float) std::sin (step * (2.0 * m));
        const auto x1 = (float) std::sin (step * (2.0 * m + 1.0));
        const double y = decimator.process (x0, x1);

        if (m >= outputSamples / 2)
        {
            sumSquares += y * y;
            ++counted;
        }
    }

    return 10.0 * std::log10 (sumSquares / counted / 0.5);
}

TEST (HalfbandDecimator, ResetLoadsExactCoefficientsAndClearsState)
{
    HalfbandDecimator decimator;
    EXPECT_EQ (decimator.coefA1, 0.0f);

    for (int i = 0; i < 50; ++i)
        decimator.process ((float) i, -(float) i);

    decimator.reset();
    EXPECT_EQ (bitsOf (decimator.coefA1), 0x3DA39103u);
    EXPECT_EQ (bitsOf (decimator.coefA2), 0x3F0B9C4Cu);
    EXPECT_EQ (bitsOf (decimator.coefB1), 0x3E915214u);
    EXPECT_EQ (bitsOf (decimator.coefB2), 0x3F559C05u);

    // After a reset it answers an impulse like a new one: branch A alone at the first sample.
    EXPECT_NEAR (decimator.process (1.0f, 0.0f), 0.5 * 0.0798664 * 0.5453537, 1.0e-6);
    EXPECT_NE (decimator.process (0.0f, 0.0f), 0.0f);
}

TEST (HalfbandDecimator, ConstantInputSettlesToItself)
{
    for (const float c : { 1.0f, -0.37f, 5.0f })
    {
        HalfbandDecimator decimator;
        decimator.reset();
        float y = 0.0f;

        for (int i = 0; i < 200; ++i)
            y = decimator.process (c, c);

        EXPECT_NEAR (y, c, 1.0e-5f * std::abs (c)) << c;
    }
}

TEST (HalfbandDecimator, PassbandIsFlatAndStopbandIsRemoved)
{
    struct Case
    {
        double frequency; // of the oversampled sine, in Hz, for an output rate of 48 kHz
        double minDb, maxDb;
    };

    const Case cases[] = {
        { 100.0, -0.01, 0.01 },     { 1000.0, -0.01, 0.01 },    { 10000.0, -0.01, 0.01 },   { 18000.0, -0.01, 0.01 },
        { 20000.0, -0.01, 0.01 },   { 26000.0, -24.0, -18.0 }, // transition band
        { 30000.0, -200.0, -65.0 }, { 36000.0, -200.0, -65.0 }, { 44000.0, -200.0, -65.0 }, { 47000.0, -200.0, -65.0 },
    };

    for (const auto& c : cases)
    {
        const double gain = decimatedGainDb (c.frequency, 48000.0);
        EXPECT_GE (gain, c.minDb) << c.frequency << " Hz";
        EXPECT_LE (gain, c.maxDb) << c.frequency << " Hz";
    }
}

TEST (HalfbandDecimator, DcBlockerStepAndCorner)
{
    const double sr = 48000.0;
    DcBlocker blocker;
    EXPECT_EQ (blocker.coef, 0.9995f);

    blocker.reset (sr);
    const float r = std::exp ((float) (-8.0 * pi / sr));
    EXPECT_EQ (blocker.coef, r);

    // A step of 1 gives 1, then R, then decays with a time constant of 1 / (8 pi) s.
    EXPECT_EQ (blocker.process (1.0f), 1.0f);
    EXPECT_FLOAT_EQ (blocker.process (1.0f), r);
    const int tau = (int) std::lround (sr / (8.0 * pi));
    float y = 0.0f;
    for (int i = 2; i <= tau; ++i)
        y = blocker.process (1.0f);
    EXPECT_NEAR (y, std::exp (-1.0), 0.01);

    // Gain of a steady sine: about -3 dB at the 4 Hz corner, flat in the audio band.
    struct Case
    {
        double frequency, expectedGain, tolerance;
    };

    for (const auto& c : { Case { 4.0, 0.7071, 0.02 }, Case { 1.0, 0.243, 0.02 }, Case { 40.0, 0.995, 0.005 },
                           Case { 1000.0, 1.0, 0.001 } })
    {
        blocker.reset (sr);
        const int settle = (int) (2.0 * sr);
        const int measure = (int) (4.0 * sr); // whole periods of every case
        double peak = 0.0;

        for (int i = 0; i < settle + measure; ++i)
        {
            const float out = blocker.process ((float) std::sin (2.0 * pi * c.frequency * i / sr));
            if (i >= settle)
                peak = std::max (peak, (double) std::abs (out));
        }

        EXPECT_NEAR (peak, c.expectedGain, c.tolerance) << c.frequency << " Hz";
    }
}

} // namespace
} // namespace tulvex
