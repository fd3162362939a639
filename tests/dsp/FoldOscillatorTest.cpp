#include "dsp/FoldOscillator.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double pi = 3.141592653589793238;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Plain input and output arrays for one run of the oscillator.
struct Blocks
{
    explicit Blocks (int n) : n (n) {}

    float process (FoldOscillator& osc, const FoldOscillator::Settings& settings, double sampleRate = 48000.0)
    {
        return osc.process (settings, { pitch.data(), timbre.data(), symmetry.data(), modFreq.data(), modIndex.data() },
                            { final.data(), sine.data(), modOsc.data() }, n, sampleRate);
    }

    int n;
    std::vector<float> pitch = std::vector<float> ((size_t) n), timbre = pitch, symmetry = pitch, modFreq = pitch,
                       modIndex = pitch;
    std::vector<float> final = pitch, sine = pitch, modOsc = pitch;
};

// RMS of 5 sin (depth sin (2 pi phi)) over one period.
double idealFoldRms (double depth)
{
    double sum = 0.0;
    for (int i = 0; i < 4096; ++i)
    {
        const double v = 5.0 * std::sin (depth * std::sin (2.0 * pi * i / 4096.0));
        sum += v * v;
    }
    return std::sqrt (sum / 4096.0);
}

TEST (FoldOscillator, CvPlusKnobAndExpoFrequency)
{
    // knob + cv * scale, the CV read through the ±10 V guard, clamped with the top tested first.
    EXPECT_EQ (cvPlusKnob (5.0f, 2.0f, 1.0f, 0.0f, 10.0f), 7.0f);
    EXPECT_EQ (cvPlusKnob (5.0f, 2.0f, 0.5f, 0.0f, 10.0f), 6.0f);
    EXPECT_EQ (cvPlusKnob (5.0f, 50.0f, 0.1f, 0.0f, 10.0f), 6.0f); // CV held to 10 V first
    EXPECT_EQ (cvPlusKnob (5.0f, nan, 1.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ (cvPlusKnob (5.0f, -inf, 1.0f, 0.0f, 10.0f), 5.0f);
    EXPECT_EQ (cvPlusKnob (9.0f, 5.0f, 1.0f, 0.0f, 10.0f), 10.0f);
    EXPECT_EQ (cvPlusKnob (1.0f, -5.0f, 1.0f, 0.0f, 10.0f), 0.0f);
    EXPECT_EQ (cvPlusKnob (5.0f, 0.0f, 1.0f, 8.0f, 2.0f), 2.0f); // crossed bounds: the top wins

    EXPECT_FLOAT_EQ (expoFrequency (5.0f, 1.2f, 1.2f, 0.01f, 1000.0f), 10.0f);
    EXPECT_FLOAT_EQ (expoFrequency (5.0f, -2.4f, 1.2f, 0.01f, 1000.0f), 1.25f);
    EXPECT_FLOAT_EQ (expoFrequency (0.05f, 10.0f, 1.2f, 0.01f, 1000.0f), (float) (0.05 * std::pow (2.0, 10.0 / 1.2)));
    EXPECT_FLOAT_EQ (expoFrequency (0.05f, 99.0f, 1.2f, 0.01f, 1000.0f), (float) (0.05 * std::pow (2.0, 10.0 / 1.2)));
    EXPECT_EQ (expoFrequency (5.0f, nan, 1.2f, 0.01f, 1000.0f), 5.0f);
    EXPECT_EQ (expoFrequency (5.0f, 0.0f, 1.2f, 0.01f, 1000.0f), 5.0f);
    EXPECT_EQ (expoFrequency (900.0f, 10.0f, 1.2f, 0.01f, 1000.0f), 1000.0f);
    EXPECT_EQ (expoFrequency (0.05f, -10.0f, 1.2f, 0.01f, 1000.0f), 0.01f);
}

TEST (FoldOscillator, DefaultsGiveAFoldedSineAndAFiveHertzModulator)
{
    FoldOscillator osc;
    osc.core.decimator.reset();
    Blocks run (96000);
    const float led = run.process (osc, {});

    EXPECT_NEAR (test::zeroCrossingFrequency (run.sine, 48000.0, 0, run.n), 261.63, 0.05);
    EXPECT_NEAR (test::rms (run.sine), 5.0 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (test::zeroCrossingFrequency (run.modOsc, 48000.0, 0, run.n), 5.0, 0.01);
    EXPECT_NEAR (test::rms (run.final, 4800, run.n), idealFoldRms (0.75 * pi), 0.01); // timbre 2.5: 0.75 pi
    EXPECT_NEAR (led, (run.modOsc.back() / 5.0f + 1.0f) * 0.5f, 1.0e-6f);

    // Nothing rendered: the LED is centred and the phases stand still.
    const float phase = osc.core.phase, modPhase = osc.core.modPhase;
    EXPECT_EQ (Blocks (0).process (osc, {}), 0.5f);
    EXPECT_EQ (osc.core.phase, phase);
    EXPECT_EQ (osc.core.modPhase, modPhase);
}

TEST (FoldOscillator, ModulationDestinationsAndBadInputs)
{
    // A 1 Hz square from phase 0: +1 for the first half second, -1 for the second.
    FoldOscillator::Settings settings;
    settings.modWave = FoldOscillator::squareWave;
    settings.modFreqHz = 1.0f;
    settings.modIndex = 10.0f;

    {
        // Amp: full level, then silence; the plain sine is not scaled.
        settings.modDest = FoldOscillator::toAmp;
        FoldOscillator osc;
        osc.core.decimator.reset();
        Blocks run (48000);
        run.process (osc, settings);
        EXPECT_NEAR (test::rms (run.final, 4800, 19200), idealFoldRms (0.75 * pi), 0.02);
        EXPECT_LT (test::rms (run.final, 28800, 43200), 1.0e-3);
        EXPECT_NEAR (test::rms (run.sine, 28800, 43200), 5.0 / std::sqrt (2.0), 0.01);
    }
    {
        // Pitch: two octaves up, then two down.
        settings.modDest = FoldOscillator::toPitch;
        FoldOscillator osc;
        osc.core.decimator.reset();
        Blocks run (48000);
        run.process (osc, settings);
        EXPECT_NEAR (test::zeroCrossingFrequency (run.sine, 48000.0, 4800, 19200), 261.63 * 4.0, 0.5);
        EXPECT_NEAR (test::zeroCrossingFrequency (run.sine, 48000.0, 28800, 43200), 261.63 / 4.0, 0.1);
    }
    {
        // Non-finite and huge samples on every input: finite, bounded output that runs on.
        FoldOscillator osc;
        osc.core.decimator.reset();
        Blocks run (4096);
        const float bad[] = { nan, inf, -inf, 1.0e30f, -1.0e30f };
        for (int i = 0; i < run.n; ++i)
            for (auto* input : { &run.pitch, &run.timbre, &run.symmetry, &run.modFreq, &run.modIndex })
                (*input)[(size_t) i] = bad[(size_t) ((i / 7) % 5)];
        run.process (osc, settings, 44100.0);

        Blocks after (2048);
        after.process (osc, settings, 44100.0);
        for (const auto* out : { &run.final, &run.sine, &run.modOsc, &after.final })
            for (const float v : *out)
                ASSERT_TRUE (std::isfinite (v) && std::abs (v) < 12.5f) << v;
        EXPECT_GT (test::rms (after.sine), 1.0);
    }
}

} // namespace
} // namespace tulvex::dsp
