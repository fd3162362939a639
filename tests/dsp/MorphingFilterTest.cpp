/*
 * Checks the morphing filter against closed-form gains. sineAmplitude runs a sine with a steady CV
 * through MorphingFilter::process on a fresh TrapezoidalSvf and measures the settled output
 * amplitude. The tests compare the lowpass, bandpass and highpass ends of the morph with
 * trapezoidal responses at prewarped frequencies, and check that the CV moves the cutoff by 1.2 V
 * per octave. They also check that non-finite input and CV give finite, bounded output, and that
 * processChannels matches process run on each channel alone, bit for bit.
 */
#include "dsp/MorphingFilter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

// Output amplitude for a sine of `amplitude` volts at `frequency`, the CV steady at `cv`, after
// half a second of settling.
double sineAmplitude (const MorphingFilter::Settings& settings, double frequency, double amplitude, float cv = 0.0f)
{
    // The first 24000 samples let the filter settle; only the next 48000, a whole second, are
    // measured.
    const int settle = 24000, length = 48000;
    std::vector<float> in ((size_t) (settle + length)), out (in.size());
    const std::vector<float> cvs (in.size(), cv);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) (amplitude * std::sin (2.0 * M_PI * frequency * (double) i / sampleRate));

    TrapezoidalSvf filter;
    MorphingFilter::process (filter, in.data(), cvs.data(), out.data(), (int) in.size(), settings, sampleRate);

    double sum = 0.0;
    for (size_t i = settle; i < out.size(); ++i)
        sum += (double) out[i] * out[i];
    // For a sine the peak is the RMS times the square root of 2.
    return std::sqrt (2.0 * sum / length);
}

TEST (MorphingFilter, EachMorphEndHasItsAnalyticGain)
{
    // Q knob 0: Q = 1, damping 2. Input scaled by 0.2, level 10 gives x 1.4 into tanh, then x 5;
    // 0.05 V keeps tanh linear. At the cutoff the bandpass is 1 / damping = 0.5; far below it the
    // lowpass passes 1 and the highpass (w / wc)^2 of the prewarped frequencies.
    constexpr double linear = 0.2 * 1.4 * 5.0;
    const double a = 0.05;
    const auto prewarped = [] (double f) { return std::tan (M_PI * f / sampleRate); };

    struct Case
    {
        float morph;
        double frequency;
        double gain;
    };

    const double fc = 1000.0;
    // With damping 2 and r the ratio of prewarped frequencies, the lowpass magnitude is 1 / (1 +
    // r^2) and the highpass r^2 times that.
    const double lowRatio = prewarped (50.0) / prewarped (fc);
    for (const auto& c : { Case { 5.0f, fc, 0.5 }, Case { 0.0f, 50.0, 1.0 / (1.0 + lowRatio * lowRatio) },
                           Case { 10.0f, 50.0, lowRatio * lowRatio / (1.0 + lowRatio * lowRatio) } })
    {
        SCOPED_TRACE (c.morph);
        // Settings hold cutoff, Q knob, level and morph in that order; morph 0 is the lowpass end,
        // 5 the bandpass middle and 10 the highpass end.
        const MorphingFilter::Settings settings { (float) fc, 0.0f, 10.0f, c.morph };
        // Dividing by a times the linear chain gain leaves only the filter's gain, checked to
        // within 1 %.
        EXPECT_NEAR (sineAmplitude (settings, c.frequency, a) / (a * linear), c.gain, 0.01 * c.gain);
    }
}

TEST (MorphingFilter, CvMovesTheCutoffByOctavesOf1Point2Volts)
{
    // The bandpass peak (gain 0.5 at Q = 1) follows the CV: +1.2 V puts it at 2 kHz, -2.4 V at 250 Hz.
    const MorphingFilter::Settings settings { 1000.0f, 0.0f, 10.0f, 5.0f };
    const double a = 0.05, linear = 0.2 * 1.4 * 5.0;
    // +1.2 V is one octave up from 1 kHz, and -2.4 V is two octaves down.
    EXPECT_NEAR (sineAmplitude (settings, 2000.0, a, 1.2f) / (a * linear), 0.5, 0.005);
    EXPECT_NEAR (sineAmplitude (settings, 250.0, a, -2.4f) / (a * linear), 0.5, 0.005);
}

TEST (MorphingFilter, NonFiniteInputAndCvStayOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> in { nan, inf, 1.0f, -inf, 2.0f, 0.0f };
    const std::vector<float> cv { 0.0f, nan, inf, -inf, 1.0e30f, 0.0f };
    std::vector<float> out (in.size());

    TrapezoidalSvf filter;
    const float peak = MorphingFilter::process (filter, in.data(), cv.data(), out.data(), (int) in.size(),
                                                { 12000.0f, 10.0f, 10.0f, 7.0f }, sampleRate);
    for (auto v : out)
    {
        EXPECT_TRUE (std::isfinite (v));
        // The output passes through tanh and is then multiplied by 5, so its magnitude cannot
        // exceed 5 V.
        EXPECT_LE (std::abs (v), 5.0f);
    }
    EXPECT_TRUE (std::isfinite (filter.ic1) && std::isfinite (filter.ic2));
    EXPECT_LE (peak, 1.0f);
}

TEST (MorphingFilter, ChannelsSideBySideRenderAsEachAlone)
{
    constexpr int count = 300; // several stretches and a partial one
    const MorphingFilter::Settings settings[] = { { 800.0f, 3.0f, 7.0f, 0.0f },
                                                  { 200.0f, 10.0f, 5.0f, 7.5f },
                                                  { 5000.0f, 0.0f, 10.0f, 5.0f } };

    std::vector<float> in[3], cv[3], together[3], alone[3];
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < count; ++j)
        {
            in[c].push_back ((float) (5.0 * std::sin (0.07 * (c + 1) * j)));
            cv[c].push_back ((float) (2.0 * std::sin (0.01 * j + c)));
            together[c].push_back (0.0f);
            alone[c].push_back (0.0f);
        }

    TrapezoidalSvf sideBySide[3];
    MorphingFilter::ChannelBlock blocks[3];
    for (int c = 0; c < 3; ++c)
        blocks[c] = { &sideBySide[c], in[c].data(), cv[c].data(), together[c].data(), settings[c] };
    // All three channels go through one processChannels call with different settings. Each must
    // match its own process call bit for bit, peak and filter state included.
    MorphingFilter::processChannels (blocks, 3, count, 48000.0);

    for (int c = 0; c < 3; ++c)
    {
        SCOPED_TRACE (c);
        TrapezoidalSvf single;
        const float peak =
            MorphingFilter::process (single, in[c].data(), cv[c].data(), alone[c].data(), count, settings[c], 48000.0);
        EXPECT_EQ (together[c], alone[c]);
        EXPECT_EQ (blocks[c].peak, peak);
        EXPECT_EQ (sideBySide[c].ic1, single.ic1);
        EXPECT_EQ (sideBySide[c].ic2, single.ic2);
    }
}

} // namespace
} // namespace tulvex::dsp
