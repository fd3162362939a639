#include "dsp/FrequencyShifter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

// Amplitude of the component at `frequency` over the last second (a whole number of periods).
double toneAmplitude (const std::vector<float>& x, double frequency)
{
    const size_t first = x.size() - 48000;
    std::complex<double> sum;
    for (size_t i = first; i < x.size(); ++i)
        sum += (double) x[i] * std::polar (1.0, -2.0 * M_PI * frequency * (double) (i - first) / sampleRate);
    return 2.0 * std::abs (sum) / 48000.0;
}

struct Outputs
{
    std::vector<float> up, down, ring;
};

Outputs render (double inputFrequency, float shiftHz, float wet, float cvVolts = 0.0f)
{
    const int count = 72000;
    std::vector<float> in ((size_t) count);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) std::sin (2.0 * M_PI * inputFrequency * (double) i / sampleRate);
    const std::vector<float> cv ((size_t) count, cvVolts);

    Outputs o { std::vector<float> ((size_t) count), std::vector<float> ((size_t) count),
                std::vector<float> ((size_t) count) };
    FrequencyShifter shifter;
    shifter.process (in.data(), cv.data(), o.up.data(), o.down.data(), o.ring.data(), count, shiftHz, wet, sampleRate);
    return o;
}

TEST (FrequencyShifter, ShiftsUpAndDownBySingleSidebands)
{
    // 1 V at 1 kHz shifted by 200 Hz: "up" holds the input minus the shift (800 Hz) and "down"
    // the input plus it (1200 Hz), each about 1 V with the other sideband well below; the ring
    // holds both at 0.5 V.
    const auto o = render (1000.0, 200.0f, 1.0f);
    EXPECT_NEAR (toneAmplitude (o.up, 800.0), 1.0, 0.02);
    EXPECT_LT (toneAmplitude (o.up, 1200.0), 0.02);
    EXPECT_NEAR (toneAmplitude (o.down, 1200.0), 1.0, 0.02);
    EXPECT_LT (toneAmplitude (o.down, 800.0), 0.02);
    EXPECT_NEAR (toneAmplitude (o.ring, 1200.0), 0.5, 0.005);
    EXPECT_NEAR (toneAmplitude (o.ring, 800.0), 0.5, 0.005);
}

TEST (FrequencyShifter, CvDoublesTheShiftPer1Point2Volts)
{
    // 100 Hz knob and +1.2 V: a 200 Hz shift; 5000 Hz and +1.2 V is held at 5000 Hz.
    EXPECT_NEAR (toneAmplitude (render (1000.0, 100.0f, 1.0f, 1.2f).down, 1200.0), 1.0, 0.02);
    EXPECT_NEAR (toneAmplitude (render (1000.0, 5000.0f, 1.0f, 1.2f).down, 6000.0), 1.0, 0.02);
}

TEST (FrequencyShifter, DryMixPassesTheInputAndNonFiniteInputStaysOut)
{
    const auto o = render (1000.0, 200.0f, 0.0f);
    EXPECT_NEAR (toneAmplitude (o.up, 1000.0), 1.0, 1.0e-4);
    EXPECT_LT (toneAmplitude (o.up, 1200.0), 1.0e-4);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<float> in { nan, inf, -inf, 1.0f }, cv { inf, nan, -inf, 1.0e30f };
    std::vector<float> up (4), down (4), ring (4);
    FrequencyShifter shifter;
    shifter.process (in.data(), cv.data(), up.data(), down.data(), ring.data(), 4, 5000.0f, 0.5f, sampleRate);
    for (const auto* out : { &up, &down, &ring })
        for (auto v : *out)
            EXPECT_TRUE (std::isfinite (v));
    EXPECT_GE (shifter.phase, 0.0f);
    EXPECT_LT (shifter.phase, 1.0f);
}

} // namespace
} // namespace tulvex::dsp
