#include "modules/Cascade.h"
#include "support/ModuleRig.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <random>

namespace tulvex
{
namespace
{

using test::constant;
using test::Signal;
using test::sine;

constexpr double pi = 3.14159265358979323846;

enum Mode
{
    lowpass,
    bandpass,
    highpass,
    notch
};

// What one channel's four inputs carry; empty signals read 0 V.
struct Inputs
{
    Signal in, cutoff, resonance, drive;
};

struct Rig : test::ModuleRig<Cascade>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("casA", rate, block) {}

    // channel 0-based
    void set (int channel, const char* suffix, float value)
    {
        ModuleRig::set (juce::String (channel + 1) + suffix, value);
    }

    // A linear setting: no drive (gain 1 into the input tanh), no resonance, full level.
    void setClean (int channel, Mode mode, float cutoff)
    {
        set (channel, ".mode", (float) mode);
        set (channel, ".cutoff", cutoff);
        set (channel, ".drive", 0.0f);
        set (channel, ".resonance", 0.0f);
        set (channel, ".level", 10.0f);
    }

    // Renders `count` samples of one channel (0-based) in blocks; signals see absolute indices
    // counted from `start`.
    std::vector<float> render (int channel, int count, const Inputs& signals, int start = 0)
    {
        const auto out = record (count,
                                 { { Cascade::inA + channel, signals.in },
                                   { Cascade::cutoffA + channel, signals.cutoff },
                                   { Cascade::resonanceA + channel, signals.resonance },
                                   { Cascade::driveA + channel, signals.drive } },
                                 start);
        return out[(size_t) (Cascade::outA + channel)];
    }

    // Output amplitudes at `probes` for a sine input, measured after `settle` seconds.
    std::vector<double> amplitudesAt (int channel, double amplitude, double frequency, std::vector<double> probes,
                                      Inputs signals = {}, double settle = 0.3)
    {
        const auto settleSamples = (int) (settle * sampleRate);
        const auto window = (int) (std::max (0.25, 12.0 / frequency) * sampleRate);
        signals.in = sine (amplitude, frequency, sampleRate);
        const auto out = render (channel, settleSamples + window, signals);

        for (auto& probe : probes)
            probe = test::toneAmplitude (out.data() + settleSamples, (size_t) window, probe, sampleRate);
        return probes;
    }

    double gainAt (int channel, double frequency, double amplitude, const Inputs& signals = {}, double settle = 0.3)
    {
        return amplitudesAt (channel, amplitude, frequency, { frequency }, signals, settle)[0] / amplitude;
    }
};

// The ladder's small-signal response: four prewarped one-poles G = 1 / (1 + s) at twice the
// sample rate, feedback k solved around them, the stage mix of each mode. The midpoint
// interpolation in front scales a tone at f by cos^2 (pi f / 2 sr); the decimator is flat below
// about 0.42 sr. Volts out per volt in: 0.2 in, 5 out.
double ladderGain (double f, double fc, double k, Mode mode, double sr)
{
    const double oversampled = 2.0 * sr;
    const std::complex<double> s (0.0, std::tan (pi * f / oversampled) / std::tan (pi * fc / oversampled));
    const auto G = 1.0 / (1.0 + s);
    const auto u = 1.0 / (1.0 + k * G * G * G * G);
    const auto y1 = u * G, y2 = y1 * G, y3 = y2 * G, y4 = y3 * G;

    std::complex<double> y;
    switch (mode)
    {
        case bandpass: y = (y1 - y2) * 2.0; break;
        case highpass: y = u - 4.0 * y1 + 6.0 * y2 - 4.0 * y3 + y4; break;
        case notch: y = u - 2.0 * y1 + 2.0 * y2; break;
        case lowpass:
        default: y = y4; break;
    }

    const auto interpolation = std::pow (std::cos (pi * f / (2.0 * sr)), 2.0);
    return std::abs (y) * interpolation;
}

constexpr double smallAmplitude = 0.01; // volts: both tanh stay linear

TEST (Cascade, ResponsesFollowTheLadder)
{
    struct Case
    {
        Mode mode;
        float resonance; // knob; k = 0.4 * resonance, at most 3.92
    };

    const Case cases[] {
        { lowpass, 0.0f },  { lowpass, 5.0f },  { lowpass, 10.0f }, { bandpass, 0.0f },
        { highpass, 0.0f }, { highpass, 4.0f }, { notch, 0.0f },
    };

    constexpr double cutoff = 1000.0;
    int channel = 0;

    for (const auto& tc : cases)
    {
        const double k = 4.0 * std::min (tc.resonance * 0.1, 0.98);

        for (double frequency : { 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 })
        {
            SCOPED_TRACE ("mode " + juce::String ((int) tc.mode) + ", resonance " + juce::String (tc.resonance) + " at "
                          + juce::String (frequency) + " Hz");
            Rig rig;
            rig.setClean (channel, tc.mode, (float) cutoff);
            rig.set (channel, ".resonance", tc.resonance);

            const auto expected = ladderGain (frequency, cutoff, k, tc.mode, 48000.0);
            EXPECT_NEAR (rig.gainAt (channel, frequency, smallAmplitude, {}, 1.0), expected, 0.01 * expected + 1.0e-3);
        }

        channel = 1 - channel;
    }

    // The same facts without the model: -12 dB at the cutoff, 24 dB per octave beyond it, and
    // the resonant peak 1 / (4 - k) at the cutoff (12.5 at resonance 10, where k = 3.92).
    Rig rig;
    rig.setClean (0, lowpass, 1000.0f);
    const auto interpolation = [] (double f) { return std::pow (std::cos (pi * f / 96000.0), 2.0); };
    EXPECT_NEAR (rig.gainAt (0, 1000.0, smallAmplitude) / interpolation (1000.0), 0.25, 0.003);
    const auto octave = test::decibels (rig.gainAt (0, 6000.0, smallAmplitude) / interpolation (6000.0)
                                        / (rig.gainAt (0, 3000.0, smallAmplitude) / interpolation (3000.0)));
    EXPECT_NEAR (octave, -24.0, 1.0);

    rig.set (0, ".resonance", 10.0f);
    EXPECT_NEAR (rig.gainAt (0, 1000.0, smallAmplitude, {}, 1.0) / interpolation (1000.0), 12.5, 0.15);
}

TEST (Cascade, ResonanceAndCutoffFollowTheirCvs)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        const char* name;
        double sampleRate;
        float cutoffKnob; // Hz
        float amount;     // the ".cv" knob
        float cutoffCv;   // volts
        float resonanceKnob;
        float resonanceCv; // volts
        double cutoff;     // Hz, expected
        double k;          // expected feedback
    };

    const double limit441 = (float) (0.42 * 44100.0);
    const Case cases[] {
        { "one octave up at amount 0.5", 48000.0, 500.0f, 0.5f, 2.4f, 0.0f, 0.0f, 1000.0, 0.0 },
        { "amount -1 lowers", 48000.0, 1000.0f, -1.0f, 1.2f, 0.0f, 0.0f, 500.0, 0.0 },
        { "amount 0 ignores the CV", 48000.0, 1000.0f, 0.0f, 5.0f, 0.0f, 0.0f, 1000.0, 0.0 },
        { "+10 V held at 0.42 sr", 44100.0, 1600.0f, 1.0f, 10.0f, 0.0f, 0.0f, limit441, 0.0 },
        { "-30 V held at 20 Hz", 48000.0, 100.0f, 1.0f, -30.0f, 0.0f, 0.0f, 20.0, 0.0 },
        { "NaN CV reads 0 V", 48000.0, 1000.0f, 1.0f, nan, 0.0f, 0.0f, 1000.0, 0.0 },
        { "resonance CV adds", 48000.0, 1000.0f, 0.3f, 0.0f, 2.0f, 3.0f, 1000.0, 2.0 },
        { "resonance held at 0.98", 48000.0, 1000.0f, 0.3f, 0.0f, 0.0f, 20.0f, 1000.0, 3.92 },
        { "resonance held at 0", 48000.0, 1000.0f, 0.3f, 0.0f, 10.0f, -20.0f, 1000.0, 0.0 },
    };

    for (const auto& tc : cases)
    {
        for (double multiple : { 0.5, 1.0, 2.0 })
        {
            const auto frequency = tc.cutoff * multiple;
            if (frequency > 0.45 * tc.sampleRate)
                continue;

            SCOPED_TRACE (juce::String (tc.name) + " at " + juce::String (frequency) + " Hz");
            Rig rig (tc.sampleRate);
            rig.setClean (1, lowpass, tc.cutoffKnob);
            rig.set (1, ".cv", tc.amount);
            rig.set (1, ".resonance", tc.resonanceKnob);

            const Inputs cvs { {}, constant (tc.cutoffCv), constant (tc.resonanceCv), {} };
            const auto expected = ladderGain (frequency, tc.cutoff, tc.k, lowpass, tc.sampleRate);
            EXPECT_NEAR (rig.gainAt (1, frequency, smallAmplitude, cvs, 1.0), expected, 0.01 * expected + 1.0e-3);
        }
    }
}

TEST (Cascade, DriveAndInputClampSetTheSteadyLevel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        const char* name;
        float input; // steady volts
        float driveKnob;
        float driveCv;
        float resonance;
        float level;
        double x; // the scaled, clamped input
        double w; // the drive, 1..8
    };

    const Case cases[] {
        { "defaults: about 1.542 V", 5.0f, 1.0f, 0.0f, 2.0f, 8.0f, 1.0, 1.7 },
        { "full drive", 5.0f, 10.0f, 0.0f, 0.0f, 10.0f, 1.0, 8.0 },
        { "-10 V drive CV cancels a full knob", 5.0f, 10.0f, -10.0f, 0.0f, 10.0f, 1.0, 1.0 },
        { "drive CV adds to the knob", 2.0f, 0.0f, 4.0f, 0.0f, 10.0f, 0.4, 3.8 },
        { "drive sum held at 10", 5.0f, 5.0f, 20.0f, 0.0f, 10.0f, 1.0, 8.0 },
        { "NaN drive CV reads 0 V", 5.0f, 5.0f, nan, 0.0f, 10.0f, 1.0, 4.5 },
        { "50 V clamped to 4 after scaling", 50.0f, 0.0f, 0.0f, 0.0f, 10.0f, 4.0, 1.0 },
        { "-1000 V clamped to -4", -1000.0f, 0.0f, 0.0f, 0.0f, 10.0f, -4.0, 1.0 },
        { "an infinite input reads 0 V", inf, 0.0f, 0.0f, 0.0f, 10.0f, 0.0, 1.0 },
        { "level 0 is silent", 5.0f, 1.0f, 0.0f, 2.0f, 0.0f, 1.0, 1.7 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig;
        rig.set (0, ".drive", tc.driveKnob);
        rig.set (0, ".resonance", tc.resonance);
        rig.set (0, ".level", tc.level);
        const auto out = rig.render (0, 24000, { constant (tc.input), {}, {}, constant (tc.driveCv) });

        // The lowpass passes a steady level with gain 1 / (1 + k).
        const double k = 0.4 * tc.resonance;
        const double u0 = std::tanh (tc.w * tc.x) / std::sqrt (tc.w);
        EXPECT_NEAR (out.back(), 5.0 * std::tanh (tc.level * 0.1 * u0 / (1.0 + k)), 1.0e-3);
    }

    // Channel B is the same filter on its own ports.
    Rig rig;
    const auto out = rig.render (1, 24000, { constant (5.0f), {}, {}, {} });
    EXPECT_NEAR (out.back(), 1.542, 1.0e-3);
    EXPECT_EQ (rig.module.outputs[Cascade::outA].buffer[10], 0.0f);
}

// Peak amplitude of harmonic h of tanh (w sin t), by numerical integration.
double tanhHarmonic (double w, int h)
{
    constexpr int steps = 8192;
    double sum = 0.0;
    for (int i = 0; i < steps; ++i)
    {
        const double t = 2.0 * pi * i / steps;
        sum += std::tanh (w * std::sin (t)) * std::sin (h * t);
    }
    return 2.0 * sum / steps;
}

TEST (Cascade, DriveAddsOddHarmonicsWithoutAliasing)
{
    // A 5 V sine (x = 1) into the drive of an open lowpass: the harmonics are those of
    // tanh (w sin t); a low level keeps the output tanh linear.
    for (float driveKnob : { 0.0f, 3.0f, 10.0f })
    {
        SCOPED_TRACE ("drive " + juce::String (driveKnob));
        Rig rig;
        rig.setClean (0, lowpass, 18000.0f);
        rig.set (0, ".drive", driveKnob);
        rig.set (0, ".level", 0.2f);

        const double w = driveKnob * 0.7 + 1.0;
        const auto amplitudes = rig.amplitudesAt (0, 5.0, 200.0, { 200.0, 400.0, 600.0 });
        const auto expected = test::decibels (tanhHarmonic (w, 3) / tanhHarmonic (w, 1));
        EXPECT_NEAR (test::decibels (amplitudes[2] / amplitudes[0]), expected, 0.3);
        EXPECT_LT (amplitudes[1], 1.0e-4 * amplitudes[0]) << "no even harmonics";
    }

    // Full drive on a 7 kHz sine, open highpass: the 3rd harmonic (21 kHz) is in band; the 5th
    // (35 kHz) exists only at the doubled rate and would fold down to 48 - 35 = 13 kHz at about
    // -15 dB without the decimator's filtering. What remains at 13 kHz are weaker products of
    // the drive with the midpoint interpolation's image (41 kHz - 4 x 7 kHz).
    Rig rig;
    rig.setClean (1, highpass, 20.0f);
    rig.set (1, ".drive", 10.0f);
    rig.set (1, ".level", 0.2f);
    const auto amplitudes = rig.amplitudesAt (1, 5.0, 7000.0, { 7000.0, 21000.0, 13000.0 });
    EXPECT_GT (test::decibels (amplitudes[1] / amplitudes[0]), -14.0);
    EXPECT_LT (test::decibels (amplitudes[2] / amplitudes[0]), -40.0);
}

TEST (Cascade, ModeChangeKeepsTheStages)
{
    // A settled steady input leaves every stage at the input level u (no resonance), where the
    // notch mix u - 2 y1 + 2 y2 equals the lowpass y4: switching is seamless. Stages reset to 0
    // would dip the notch output by several percent for about a millisecond.
    Rig rig;
    rig.setClean (0, lowpass, 1000.0f);
    const auto settled = rig.render (0, 24000, { constant (1.0f), {}, {}, {} }).back();
    ASSERT_NEAR (settled, 5.0 * std::tanh (std::tanh (0.2)), 1.0e-4);

    rig.set (0, ".mode", (float) notch);
    for (float v : rig.render (0, 256, { constant (1.0f), {}, {}, {} }))
        ASSERT_NEAR (v, settled, 1.0e-4);
}

TEST (Cascade, FiniteAtEveryRateAndBlockSize)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (int block : { 1, 17, 512 })
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, blocks of " + juce::String (block));
            Rig rig (rate, 512);
            rig.blockSize = block;

            for (int c = 0; c < Cascade::numChannels; ++c)
            {
                rig.set (c, ".resonance", 10.0f);
                rig.set (c, ".drive", 10.0f);
                rig.set (c, ".level", 10.0f);
                rig.set (c, ".cv", c == 0 ? 1.0f : -1.0f);
                rig.set (c, ".mode", (float) (c * 2));
            }

            // Nothing patched: exact silence.
            for (int c = 0; c < Cascade::numChannels; ++c)
                for (float v : rig.render (c, 2000, {}))
                    ASSERT_EQ (v, 0.0f);

            std::mt19937 random (11);
            std::uniform_real_distribution<float> wide (-100.0f, 100.0f);
            const Signal hostile = [&] (int i) {
                return i % 997 == 5 ? nan : (i % 1499 == 9 ? -inf : (i % 2 == 0 ? 100.0f : wide (random)));
            };
            const Inputs all { hostile, hostile, hostile, hostile };

            for (int c = 0; c < Cascade::numChannels; ++c)
            {
                for (float v : rig.render (c, 6000, all))
                {
                    ASSERT_TRUE (std::isfinite (v));
                    ASSERT_LE (std::abs (v), 5.0f);
                }
            }
        }
    }
}

} // namespace
} // namespace tulvex
