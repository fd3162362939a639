/*
 * Checks the twist oscillator: its static warpedCosine and crushLevels helpers, the pitch and
 * amplitude of the untwisted sine, and the twist input and crush modulation. The render helper
 * feeds constant pitch and twist voltages into process and keeps the final output, the modulation
 * oscillator output and the LED value that process returns. Each rendering test resets
 * core.decimator on a new oscillator first, so the results do not depend on leftover filter state.
 */
#include "dsp/TwistOscillator.h"
#include "support/SignalMeasures.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double twoPi = 6.283185307179586476925;

// Renders n samples from plain arrays with both inputs at `pitchVolts` and `twistVolts`.
struct Rendered
{
    std::vector<float> final, modOsc;
    float led = 0.0f;
};

Rendered render (TwistOscillator& osc, const TwistOscillator::Settings& settings, int n, float pitchVolts = 0.0f,
                 float twistVolts = 0.0f, double sampleRate = 48000.0)
{
    const std::vector<float> pitch ((size_t) n, pitchVolts), twist ((size_t) n, twistVolts);
    Rendered r { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    // process returns the LED value, which is stored alongside the two output buffers.
    r.led = osc.process (settings, { pitch.data(), twist.data() }, { r.final.data(), r.modOsc.data() }, n, sampleRate);
    return r;
}

TEST (TwistOscillator, WarpedCosineBendsAtTheKneeAndCrushRounds)
{
    struct Case
    {
        float phase, knee;
        bool crushOn;
        float levels;
        double expected;
    };

    // A knee of 0.5 gives -cos(2π·phase). A knee of 0.05 moves the peak to phase 0.05, so phase
    // 0.025 maps to a quarter cycle and 0.525 maps to three quarters. With crush at 4 levels,
    // -cos(0.2π) = -0.809 becomes -3.236, rounds to -3 and gives -0.75. At 4.5947934 levels the
    // peak rounds to 5 and gives about 1.088.
    const Case cases[] = {
        { 0.0f, 0.5f, false, 1024.0f, -1.0 }, // plain cosine from its trough
        { 0.25f, 0.5f, false, 1024.0f, -std::cos (twoPi * 0.25) },
        { 0.5f, 0.5f, false, 1024.0f, 1.0 },
        { 0.05f, 0.05f, false, 1024.0f, 1.0 },                       // knee 0.05: the peak at 5 %
        { 0.025f, 0.05f, false, 1024.0f, -std::cos (twoPi * 0.25) }, // halfway up
        { 0.525f, 0.05f, false, 1024.0f, -std::cos (twoPi * 0.75) }, // halfway down
        { 0.1f, 0.5f, true, 4.0f, std::round (-std::cos (twoPi * 0.1) * 4.0) / 4.0 },
        { 0.5f, 0.5f, true, 4.5947934f, 5.0 / 4.5947934 }, // the peak rounds past 1
        { 0.0f, 0.0f, false, 1024.0f, 1.0 },               // knee 0: falling from +1 at once
    };

    for (const auto& c : cases)
        EXPECT_NEAR (TwistOscillator::warpedCosine (c.phase, c.knee, c.crushOn, c.levels), c.expected, 1.0e-5)
            << "phase " << c.phase << ", knee " << c.knee << ", levels " << c.levels;

    // crushLevels falls from 1024 at 0 to 2^2.2, about 4.59, at 10, and reaches about 991 at 0.06.
    EXPECT_FLOAT_EQ (TwistOscillator::crushLevels (0.0f), 1024.0f);
    EXPECT_NEAR (TwistOscillator::crushLevels (10.0f), std::pow (2.0, 2.2), 1.0e-4);
    EXPECT_NEAR (TwistOscillator::crushLevels (0.06f), 991.0, 0.5);
}

TEST (TwistOscillator, NoTwistNoCrushIsASineAtThePitch)
{
    struct Case
    {
        float coarse, transpose, pitchVolts;
        double sampleRate, expectedHz;
    };

    // The NaN case expects the same frequency as 0 V on the pitch input.
    const Case cases[] = {
        { 261.63f, 0.0f, 0.0f, 48000.0, 261.63 },
        { 440.0f, -12.0f, 0.0f, 48000.0, 220.0 },
        { 100.0f, 0.0f, 0.6f, 96000.0, 141.421 },
        { 261.63f, 0.0f, std::numeric_limits<float>::quiet_NaN(), 44100.0, 261.63 }, // NaN reads 0 V
    };

    for (const auto& c : cases)
    {
        TwistOscillator::Settings settings;
        settings.tuning.coarseHz = c.coarse;
        settings.tuning.transposeSemitones = c.transpose;
        settings.twist = 0.0f;
        settings.modFreqHz = 7.0f;

        TwistOscillator osc;
        osc.core.decimator.reset();
        // One second of samples at each rate. The measurements skip the first tenth.
        const int n = (int) c.sampleRate;
        const auto r = render (osc, settings, n, c.pitchVolts, 0.0f, c.sampleRate);

        EXPECT_NEAR (test::zeroCrossingFrequency (r.final, c.sampleRate, n / 10, n), c.expectedHz,
                     c.expectedHz * 2.0e-4);
        // A 5 V sine at the pitch whose second harmonic stays under 2 mV, so the wave is not
        // twisted.
        EXPECT_NEAR (test::toneAmplitude (r.final, c.expectedHz, c.sampleRate, n / 10, n), 5.0, 0.01);
        EXPECT_LT (test::toneAmplitude (r.final, 2.0 * c.expectedHz, c.sampleRate, n / 10, n), 2.0e-3);

        // The modulation oscillator ignores the pitch: 7 Hz, 5 V.
        EXPECT_NEAR (test::zeroCrossingFrequency (r.modOsc, c.sampleRate, 0, n), 7.0, 0.01);
        // The LED maps the modulation output's ±5 V to 0..1 through (v / 5 + 1) / 2.
        EXPECT_NEAR (r.led, (r.modOsc.back() / 5.0f + 1.0f) * 0.5f, 1.0e-6f);
    }
}

TEST (TwistOscillator, TwistInputAddsToTheKnobAndCrushModulationSwings)
{
    // Full twist (knob 4 + 6 V): a saw-like wave with a strong second harmonic.
    TwistOscillator::Settings settings;
    settings.tuning.coarseHz = 50.0f;
    settings.twist = 4.0f;
    TwistOscillator twisted;
    twisted.core.decimator.reset();
    // Twist knob 4 plus 6 V on the twist input. The check asks for more than 1 V at 100 Hz, the
    // second harmonic of the 50 Hz pitch.
    const auto r = render (twisted, settings, 48000, 0.0f, 6.0f);
    EXPECT_GT (test::toneAmplitude (r.final, 100.0, 48000.0, 4800, 48000), 1.0);

    // Crush modulated at index 10 from knob 0: coarse steps (peaks past 5 V) while the 1 Hz
    // modulator is high, clean around its low point.
    settings = {};
    // Back to default settings before the crush setup, so nothing from the twist case remains.
    settings.twist = 0.0f;
    settings.modFreqHz = 1.0f;
    settings.modDest = TwistOscillator::toCrush;
    settings.modIndex = 10.0f;
    TwistOscillator crushed;
    crushed.core.decimator.reset();
    const auto c = render (crushed, settings, 48000);
    // Samples 10560–13440 and 34560–37440 are 0.22–0.28 s and 0.72–0.78 s. The test expects the 1
    // Hz modulator to be high in the first window and near its low point in the second.
    EXPECT_GT (test::peak (c.final, 10560, 13440), 5.3f);
    EXPECT_NEAR (test::peak (c.final, 34560, 37440), 5.0, 0.02);
}

} // namespace
} // namespace tulvex::dsp
