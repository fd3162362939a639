#include "modules/Prism.h"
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

using test::Signal;

constexpr double pi = 3.14159265358979323846;

struct Rig : test::ModuleRig<Prism>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("fltA", rate, block) {}

    // channel 0-based
    void set (int channel, const char* suffix, float value)
    {
        ModuleRig::set (juce::String (channel + 1) + suffix, value);
    }

    // Renders `count` samples of one channel (0-based) in blocks.
    std::vector<float> render (int channel, int count, const Signal& in, const Signal& cv = {})
    {
        return record (
            count, { { Prism::in1 + channel, in }, { Prism::cv1 + channel, cv } })[(size_t) (Prism::out1 + channel)];
    }

    // Output over input amplitude for a sine at `frequency`, after `settle` seconds.
    double gainAt (int channel, double frequency, double amplitude, const Signal& cv = {}, double settle = 0.3)
    {
        const auto settleSamples = (int) (settle * sampleRate);
        const auto window = (int) (std::max (0.25, 12.0 / frequency) * sampleRate);
        const auto out = render (channel, settleSamples + window, test::sine (amplitude, frequency, sampleRate), cv);
        return test::toneAmplitude (out.data() + settleSamples, (size_t) window, frequency, sampleRate) / amplitude;
    }
};

// The trapezoidal state-variable filter matches its analog prototype with the prewarped
// frequency s = j tan (pi f / sr) / tan (pi fc / sr); damping R = 2 / Q, Q = 16^(q / 10).
// Morph crossfades lowpass -> bandpass over 0..5 and bandpass -> highpass over 5..10.
double morphGain (double f, double fc, double q, double morph, double sr)
{
    const double damping = 2.0 / std::pow (16.0, q * 0.1);
    const std::complex<double> s (0.0, std::tan (pi * f / sr) / std::tan (pi * fc / sr));
    const auto denominator = s * s + damping * s + 1.0;
    const auto low = 1.0 / denominator;
    const auto band = s / denominator;
    const auto high = s * s / denominator;
    const auto y = morph < 5.0 ? low + (band - low) * (morph / 5.0) : band + (high - band) * ((morph - 5.0) / 5.0);
    return std::abs (y);
}

// Small signals stay on the linear part of the output tanh: volts out per volt in is
// 0.2 (input scaling) * level / 10 * 1.4 * 5.
constexpr double smallAmplitude = 0.01; // volts

double linearGain (double level)
{
    return 1.4 * level * 0.1;
}

TEST (Prism, MorphSweepsLowpassBandpassHighpass)
{
    struct Case
    {
        float morph;
        float q;
        float level;
    };

    const Case cases[] {
        { 0.0f, 3.0f, 10.0f },  // lowpass
        { 2.5f, 3.0f, 10.0f },  // halfway to the bandpass
        { 5.0f, 10.0f, 10.0f }, // bandpass, sharp: peak 8 at the cutoff
        { 7.5f, 0.0f, 6.0f },   // halfway to the highpass, fully damped
        { 10.0f, 3.0f, 4.0f },  // highpass
        { 0.0f, 10.0f, 10.0f }, // resonant lowpass
    };

    constexpr double cutoff = 1000.0;
    int channel = 0;

    for (const auto& tc : cases)
    {
        for (double frequency : { 125.0, 500.0, 1000.0, 2000.0, 8000.0 })
        {
            SCOPED_TRACE ("morph " + juce::String (tc.morph) + ", q " + juce::String (tc.q) + " at "
                          + juce::String (frequency) + " Hz");
            Rig rig;
            rig.set (channel, ".freq", (float) cutoff);
            rig.set (channel, ".morph", tc.morph);
            rig.set (channel, ".q", tc.q);
            rig.set (channel, ".lev", tc.level);

            const auto expected = linearGain (tc.level) * morphGain (frequency, cutoff, tc.q, tc.morph, 48000.0);
            EXPECT_NEAR (rig.gainAt (channel, frequency, smallAmplitude), expected, 0.01 * expected + 2.0e-4);
        }

        channel = (channel + 1) % Prism::numChannels; // every channel gets its share
    }

    // The three pure responses at the cutoff and an octave away, as plain facts of the filter
    // type: lowpass and highpass fall 12 dB per octave on their stop side, the bandpass 6 dB.
    Rig rig;
    rig.set (0, ".freq", 1000.0f);
    rig.set (0, ".q", 0.0f); // Q = 1: R = 2, two real poles at the cutoff
    rig.set (0, ".lev", 10.0f);

    for (float morph : { 0.0f, 5.0f, 10.0f })
    {
        rig.set (0, ".morph", morph);
        const auto atCutoff = rig.gainAt (0, 1000.0, smallAmplitude) / linearGain (10.0);
        EXPECT_NEAR (atCutoff, 0.5, 0.005) << "morph " << morph;
    }

    rig.set (0, ".morph", 0.0f);
    EXPECT_LT (test::decibels (rig.gainAt (0, 16000.0, smallAmplitude) / rig.gainAt (0, 8000.0, smallAmplitude)),
               -12.0);
    rig.set (0, ".morph", 10.0f);
    EXPECT_LT (test::decibels (rig.gainAt (0, 62.5, smallAmplitude) / rig.gainAt (0, 125.0, smallAmplitude)), -11.5);
}

TEST (Prism, CutoffFollowsExponentialCv)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float knob; // Hz
        float cv;   // volts
        double cutoff;
    };

    const Case cases[] {
        { "no CV", 48000.0, 800.0f, 0.0f, 800.0 },
        { "+1.2 V doubles", 48000.0, 800.0f, 1.2f, 1600.0 },
        { "-2.4 V two octaves down", 48000.0, 800.0f, -2.4f, 200.0 },
        { "+10 V multiplies by about 322.5", 48000.0, 30.0f, 10.0f, 30.0 * std::pow (2.0, 10.0 / 1.2) },
        { "held at 20 Hz", 48000.0, 30.0f, -1.2f, 20.0 },
        { "held at 0.45 sr", 48000.0, 12000.0f, 2.4f, 21600.0 },
        { "held at 0.45 sr at 44.1 kHz", 44100.0, 12000.0f, 1.2f, 19845.0 },
        { "+100 V is only the limit", 96000.0, 800.0f, 100.0f, 43200.0 },
    };

    for (const auto& tc : cases)
    {
        for (double multiple : { 0.5, 1.0, 2.0 })
        {
            const auto frequency = tc.cutoff * multiple;
            if (frequency > 0.47 * tc.sampleRate)
                continue;

            SCOPED_TRACE (juce::String (tc.name) + " at " + juce::String (frequency) + " Hz");
            Rig rig (tc.sampleRate);
            const int channel = 2;
            rig.set (channel, ".freq", tc.knob);
            rig.set (channel, ".q", 3.0f);
            rig.set (channel, ".morph", 0.0f);
            rig.set (channel, ".lev", 10.0f);

            const float cv = tc.cv;
            const auto measured = rig.gainAt (
                channel, frequency, smallAmplitude, [cv] (int) { return cv; }, 0.6);
            const auto expected = linearGain (10.0) * morphGain (frequency, tc.cutoff, 3.0, 0.0, tc.sampleRate);
            EXPECT_NEAR (measured, expected, 0.01 * expected + 2.0e-4);
        }
    }
}

TEST (Prism, LevelSoftClipsAndLightsFollowThePeak)
{
    struct Case
    {
        float input; // steady volts
        float level;
        float morph;
        double out;   // settled volts
        double light; // min (1.6 |e|, 1)
    };

    const Case cases[] {
        { 5.0f, 10.0f, 0.0f, 5.0 * std::tanh (1.4), 1.0 }, // 4.43 V
        { 1.0f, 5.0f, 0.0f, 5.0 * std::tanh (0.14), 1.6 * std::tanh (0.14) },
        { -2.0f, 7.0f, 0.0f, -5.0 * std::tanh (0.392), 1.6 * std::tanh (0.392) },
        { 5.0f, 0.0f, 0.0f, 0.0, 0.0 },   // level 0 is silent
        { 5.0f, 10.0f, 10.0f, 0.0, 0.0 }, // the highpass blocks a steady input
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (juce::String (tc.input) + " V at level " + juce::String (tc.level) + ", morph "
                      + juce::String (tc.morph));
        Rig rig;
        rig.set (1, ".lev", tc.level);
        rig.set (1, ".morph", tc.morph);
        const float input = tc.input;
        const auto out = rig.render (1, 48000, [input] (int) { return input; });

        EXPECT_NEAR (out.back(), tc.out, 1.0e-3);
        EXPECT_NEAR (rig.module.lights[1].load(), tc.light, 1.0e-3);
        EXPECT_EQ (rig.module.lights[0].load(), 0.0f);
        EXPECT_EQ (rig.module.lights[2].load(), 0.0f);
    }
}

TEST (Prism, FiniteAtEveryRateAndBlockSize)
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

            for (int c = 0; c < Prism::numChannels; ++c)
            {
                rig.set (c, ".q", 10.0f);
                rig.set (c, ".lev", 10.0f);
                rig.set (c, ".morph", 5.0f * (float) c);
                rig.set (c, ".freq", c == 1 ? 12000.0f : 30.0f);
            }

            // Nothing patched: exact silence and dark lights.
            for (int c = 0; c < Prism::numChannels; ++c)
            {
                for (float v : rig.render (c, 2000, {}))
                    ASSERT_EQ (v, 0.0f);
                EXPECT_EQ (rig.module.lights[(size_t) c].load(), 0.0f);
            }

            std::mt19937 random (7);
            std::uniform_real_distribution<float> wide (-100.0f, 100.0f);
            const Signal hostile = [&] (int i) {
                return i % 997 == 5 ? nan : (i % 1499 == 9 ? inf : (i % 2 == 0 ? 100.0f : wide (random)));
            };
            const Signal cv = [&] (int i) { return i % 701 == 3 ? nan : (i % 3 == 0 ? -inf : wide (random)); };

            for (int c = 0; c < Prism::numChannels; ++c)
            {
                for (float v : rig.render (c, 6000, hostile, cv))
                {
                    ASSERT_TRUE (std::isfinite (v));
                    ASSERT_LE (std::abs (v), 5.0f);
                }
            }

            // Only prepare resets the integrators: afterwards silence in gives silence out.
            rig.module.prepare (rate, 512);
            for (float v : rig.render (0, 1000, {}))
                ASSERT_EQ (v, 0.0f);
        }
    }
}

} // namespace
} // namespace tulvex
