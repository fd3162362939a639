#include "dsp/OscillatorCore.h"
#include "support/SignalMeasures.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double twoPi = 6.283185307179586476925;

TEST (OscillatorCore, PitchFollowerIsOnePointTwoVoltsPerOctave)
{
    struct Case
    {
        float baseHz, offsetOctaves, maxOctaves, volts;
        double expectedHz;
    };

    const float noLimit = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        { 261.63f, 0.0f, noLimit, 0.0f, 261.63 },
        { 261.63f, 0.0f, noLimit, 1.2f, 523.26 },
        { 261.63f, 0.0f, noLimit, -1.2f, 130.815 },
        { 440.0f, 0.0f, noLimit, 0.1f, 466.1638 },            // one semitone
        { 440.0f, 1.0f, noLimit, 0.0f, 880.0 },               // an octave of offset
        { 440.0f, -0.5f, noLimit, 0.6f, 440.0 },              // offset and volts cancel
        { 100.0f, 0.0f, noLimit, -24.0f, 100.0 / 1048576.0 }, // no clamp: twenty octaves down
        { 100.0f, 0.0f, 12.0f, 24.0f, 409600.0 },             // held to +12 octaves
        { 100.0f, 0.0f, 12.0f, -100.0f, 100.0 / 4096.0 },     // and -12
    };

    for (const auto& c : cases)
    {
        PitchFollower follower (c.baseHz, c.offsetOctaves, c.maxOctaves);
        EXPECT_NEAR (follower (c.volts), c.expectedHz, c.expectedHz * 1.0e-6) << c.baseHz << " Hz, " << c.volts << " V";
    }
}

TEST (OscillatorCore, PitchFollowerGivesTheSameFrequencyWhateverCameBefore)
{
    // Back at a voltage after other voltages (and after a repeat), the follower gives what a
    // fresh one gives: the cache never holds a stale value.
    const float sequence[] = { 0.0f, 0.0f, 2.4f, 2.4f, -0.3f, 0.0f, 1.0f, 1.0f, 0.0f, 5.5f };
    PitchFollower running (300.0f, 0.25f);

    for (const float volts : sequence)
    {
        PitchFollower fresh (300.0f, 0.25f);
        EXPECT_EQ (running (volts), fresh (volts)) << volts;
        EXPECT_NEAR (fresh (volts), 300.0 * std::pow (2.0, volts / 1.2 + 0.25),
                     300.0 * std::pow (2.0, volts / 1.2) * 1.0e-5);
    }
}

TEST (OscillatorCore, FrequencyClampAndOffsets)
{
    EXPECT_EQ (clampOscillatorFrequency (0.001f, 1000.0f), 0.01f);
    EXPECT_EQ (clampOscillatorFrequency (-5.0f, 1000.0f), 0.01f);
    EXPECT_EQ (clampOscillatorFrequency (20.0f, 1000.0f), 20.0f);
    EXPECT_EQ (clampOscillatorFrequency (1.0e30f, 1000.0f), 1000.0f);

    EXPECT_FLOAT_EQ (octaveOffset (0.0f, 12.0f), 1.0f);
    EXPECT_FLOAT_EQ (octaveOffset (-1.0f, -24.0f), -25.0f / 12.0f);

    EXPECT_EQ (modulationLedLevel (-1.0f, 10), 0.0f);
    EXPECT_EQ (modulationLedLevel (1.0f, 10), 1.0f);
    EXPECT_EQ (modulationLedLevel (0.5f, 1), 0.75f);
    EXPECT_EQ (modulationLedLevel (1.0f, 0), 0.5f); // no samples: centred
}

TEST (OscillatorCore, PhasesWrapOncePerCycle)
{
    // Steps exact in binary, so the expected counts are exact.
    OscillatorCore core;
    int wraps = 0;
    for (int i = 0; i < 1000; ++i)
    {
        wraps += core.advancePhase (0.25f) ? 1 : 0;
        ASSERT_GE (core.phase, 0.0f);
        ASSERT_LT (core.phase, 1.0f);
    }
    EXPECT_EQ (wraps, 250);
    EXPECT_EQ (core.phase, 0.0f);

    for (int i = 0; i < 700; ++i)
    {
        const float p = core.advanceModPhase (0.375f);
        ASSERT_GE (p, 0.0f);
        ASSERT_LT (p, 1.0f);
        ASSERT_EQ (p, core.modPhase);
    }
    EXPECT_EQ (core.modPhase, 0.5f); // 700 x 0.375 = 262.5 cycles
}

TEST (OscillatorCore, RenderTwiceRunsTheWaveAtTwiceTheRateIntoTheDecimator)
{
    struct Case
    {
        double sampleRate, frequency;
    };

    const Case cases[] = { { 48000.0, 1000.0 }, { 44100.0, 5000.0 }, { 96000.0, 261.63 } };

    for (const auto& c : cases)
    {
        OscillatorCore core;
        core.decimator.reset();

        const auto halfIncrement = (float) (c.frequency / (2.0 * c.sampleRate));
        const int n = (int) c.sampleRate;
        std::vector<float> out ((size_t) n);
        std::vector<float> phases;

        for (int i = 0; i < n; ++i)
            out[(size_t) i] = core.renderTwice (halfIncrement, [&] (float phase) {
                phases.push_back (phase);
                return (float) std::sin (twoPi * phase);
            });

        // Two calls per output sample, each a half step on from the last.
        ASSERT_EQ (phases.size(), (size_t) (2 * n));
        EXPECT_NEAR (phases[0], halfIncrement, 1.0e-7);
        EXPECT_NEAR (phases[1], 2.0 * halfIncrement, 1.0e-7);

        // The decimated sine at its frequency and the passband's unit gain.
        EXPECT_NEAR (test::zeroCrossingFrequency (out, c.sampleRate, n / 10, n), c.frequency, c.frequency * 1.0e-4);
        EXPECT_NEAR (test::toneAmplitude (out, c.frequency, c.sampleRate, n / 10, n), 1.0, 0.01) << c.frequency;
    }
}

TEST (OscillatorCore, OversampleDecimatesTheTwoValuesInOrder)
{
    // A constant pair passes at DC gain 1; a pair alternating +1, -1 at the oversampled rate sits
    // at the oversampled Nyquist frequency and is removed.
    OscillatorCore steady, alternating;
    steady.decimator.reset();
    alternating.decimator.reset();

    float lastSteady = 0.0f, lastAlternating = 1.0f;
    for (int i = 0; i < 2000; ++i)
    {
        int half = 0;
        lastSteady = steady.oversample ([] { return 0.75f; });
        lastAlternating = alternating.oversample ([&half] { return half++ == 0 ? 1.0f : -1.0f; });
    }

    EXPECT_NEAR (lastSteady, 0.75f, 1.0e-4f);
    EXPECT_NEAR (lastAlternating, 0.0f, 1.0e-4f);
}

} // namespace
} // namespace tulvex::dsp
