#include "modules/Spectra.h"
#include "support/ModuleRig.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <algorithm>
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
using test::sine;

constexpr double pi = 3.14159265358979323846;

// Band centres in Hz, bands 1 to 16.
constexpr double centres[] { 35, 50, 75, 110, 160, 235, 350, 500, 750, 1100, 1600, 2350, 3500, 5000, 7500, 11000 };

using Output = Spectra::OutputId;

struct Rig : test::ModuleRig<Spectra>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("spcA", rate, block) {}

    // Only band `band` (1..16) passes, at gain `knob` / 10; full level.
    void soloBand (int band, float knob = 10.0f)
    {
        for (int j = 1; j <= Spectra::numBands; ++j)
            set (".b" + juce::String (j), j == band ? knob : 0.0f);
        set (".level", 10.0f);
    }

    // Renders `count` samples in blocks, returning the three outputs; signals see absolute
    // indices from `start`.
    std::vector<std::vector<float>> render (int count, const Signal& in, const Signal& mod = {},
                                            const Signal& tiltCv = {}, int start = 0)
    {
        return record (count, { { Spectra::in, in }, { Spectra::mod, mod }, { Spectra::tiltCv, tiltCv } }, start);
    }

    // Output over input amplitude of a small carrier sine at `frequency`, after settling.
    double gainAt (Output output, double frequency, const Signal& mod = {}, const Signal& tiltCv = {})
    {
        constexpr double amplitude = 0.01; // volts: the output tanh stays linear
        const auto settle = (int) (std::max (0.3, 20.0 / frequency) * sampleRate);
        const auto window = (int) (std::max (0.25, 12.0 / frequency) * sampleRate);
        const auto out = render (settle + window, sine (amplitude, frequency, sampleRate), mod, tiltCv);
        return test::toneAmplitude (out[(size_t) output].data() + settle, (size_t) window, frequency, sampleRate)
               / amplitude;
    }
};

// Normalised bandpass of a band: D s / (s^2 + D s + 1), gain 1 at its centre; D = 1 / (0.9 q + 1).
double bandGain (double f, double centre, double q, double sr)
{
    const double damping = 1.0 / (0.9 * q + 1.0);
    const std::complex<double> s (0.0, std::tan (pi * f / sr) / std::tan (pi * centre / sr));
    return std::abs (damping * s / (s * s + damping * s + 1.0));
}

// Small-signal volts out per volt in on "odd" or "even" for a band at gain G, level 10:
// 0.2 in, 1.5 before the output tanh, 5 out.
constexpr double fullBand = 1.5;

TEST (Spectra, BandsSitAtTheirCentresOnAlternateOutputs)
{
    for (int band = 1; band <= Spectra::numBands; ++band)
    {
        const double centre = centres[band - 1];
        const auto own = band % 2 == 1 ? Spectra::odd : Spectra::even;
        const auto other = band % 2 == 1 ? Spectra::even : Spectra::odd;

        for (double multiple : { 0.5, 1.0, 2.0 })
        {
            const auto frequency = centre * multiple;
            if (frequency > 0.47 * 48000.0)
                continue;

            SCOPED_TRACE ("band " + juce::String (band) + " at " + juce::String (frequency) + " Hz");
            Rig rig;
            rig.soloBand (band);
            rig.set (".q", band % 3 == 0 ? 10.0f : 5.0f);

            const double q = band % 3 == 0 ? 10.0 : 5.0;
            const auto expected = fullBand * bandGain (frequency, centre, q, 48000.0);
            EXPECT_NEAR (rig.gainAt (own, frequency), expected, 0.01 * expected + 1.0e-4);

            if (multiple == 1.0)
            {
                Rig again;
                again.soloBand (band);
                EXPECT_NEAR (again.gainAt (Spectra::all, frequency), 0.5 * fullBand, 0.01);
                Rig third;
                third.soloBand (band);
                EXPECT_EQ (third.gainAt (other, frequency), 0.0);
            }
        }
    }

    // Below about 24.4 kHz band 16 sits at 0.45 sr instead of 11 kHz.
    Rig slow (22050.0);
    slow.soloBand (16);
    EXPECT_NEAR (slow.gainAt (Spectra::even, 0.45 * 22050.0), fullBand, 0.015);
}

TEST (Spectra, LightsShowEachBandsPeak)
{
    // Equaliser with every band at 6: a 0.5 V sine (x = 0.1) at band 10's centre gives band 10
    // a signal of amplitude 0.06 and a light of 3 x 0.06; the others follow their bandpass.
    Rig rig;
    rig.render (24000, sine (0.5, 1100.0, 48000.0));

    for (int band = 1; band <= Spectra::numBands; ++band)
    {
        const auto expected = 3.0 * 0.1 * 0.6 * bandGain (1100.0, centres[band - 1], 5.0, 48000.0);
        EXPECT_NEAR (rig.module.bandLights[(size_t) band - 1].load(), expected, 0.01 * expected + 2.0e-4)
            << "band " << band;
    }

    EXPECT_NEAR (rig.module.bandLights[9].load(), 0.18, 0.002);

    // A loud input fills the light.
    rig.render (4800, sine (5.0, 1100.0, 48000.0));
    EXPECT_EQ (rig.module.bandLights[9].load(), 1.0f);
}

// Settled level of the band envelope for a modulator tone at the band's centre whose band
// signal has peak `peak`: the attack (8 ms) pulls it up while |signal| is above it and the
// release (120 ms) lets it down while below, and over a period the two balance. The ripple
// within a period is small at 1100 Hz.
double envelopeLevel (double peak, double sampleRate)
{
    const double attack = 1.0 - std::exp (-1.0 / (sampleRate * 0.008));
    const double release = 1.0 - std::exp (-1.0 / (sampleRate * 0.12));
    double low = 0.0, high = peak;

    for (int iteration = 0; iteration < 50; ++iteration)
    {
        const double level = 0.5 * (low + high);
        double pull = 0.0;
        for (int i = 0; i < 4096; ++i)
        {
            const double e = peak * std::abs (std::sin (pi * (i + 0.5) / 4096.0));
            pull += (e - level) * (e > level ? attack : release);
        }
        (pull > 0.0 ? low : high) = level;
    }

    return 0.5 * (low + high);
}

TEST (Spectra, ResponseCrossfadesKnobsAndModulator)
{
    struct Case
    {
        const char* name;
        float response;
        double modAmplitude; // volts of the modulator sine, 0 for none
        double modFrequency; // Hz
        double gain;         // band 10's gain G with its knob at 4
        double tolerance;
    };

    const Case cases[] {
        { "equaliser: the knob", 0.0f, 0.0, 0.0, 0.4, 0.004 },
        { "halfway, no modulator", 5.0f, 0.0, 0.0, 0.2, 0.003 },
        { "vocoder, no modulator: silent", 10.0f, 0.0, 0.0, 0.0, 1.0e-4 },
        { "vocoder, modulator in the band", 10.0f, 5.0, 1100.0, 1.0, 0.01 },
        { "halfway, modulator in the band", 5.0f, 5.0, 1100.0, 0.7, 0.007 },
        { "vocoder, modulator in band 4 only", 10.0f, 5.0, 110.0, 0.0, 0.15 },
        { "vocoder, faint modulator: 4 x its envelope", 10.0f, 0.5, 1100.0, 4.0 * envelopeLevel (0.1, 48000.0), 0.01 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE (tc.name);
        Rig rig;
        rig.soloBand (10, 4.0f);
        rig.set (".response", tc.response);

        const Signal mod = tc.modAmplitude > 0.0 ? sine (tc.modAmplitude, tc.modFrequency, 48000.0) : Signal {};
        EXPECT_NEAR (rig.gainAt (Spectra::even, 1100.0, mod) / fullBand, tc.gain, tc.tolerance);
    }
}

TEST (Spectra, VocoderBandsFadeWithTheRelease)
{
    // Once the modulator stops, the band envelope falls by e every 120 ms; the carrier's band
    // follows it as soon as 4 x envelope is below 1.
    constexpr double rate = 48000.0;
    Rig rig;
    rig.soloBand (10);
    rig.set (".response", 10.0f);

    const auto carrier = sine (0.01, 1100.0, rate);
    rig.render (24000, carrier, sine (5.0, 1100.0, rate));

    const auto tail = rig.render ((int) (0.6 * rate), carrier, {}, {}, 24000)[(size_t) Spectra::even];
    const auto amplitudeFrom = [&] (double seconds) {
        const auto window = (size_t) (0.02 * rate);
        return test::toneAmplitude (tail.data() + (size_t) (seconds * rate), window, 1100.0, rate);
    };

    EXPECT_NEAR (amplitudeFrom (0.42) / amplitudeFrom (0.30), std::exp (-1.0), 0.01);
    EXPECT_LT (amplitudeFrom (0.30), 0.5 * 0.01 * fullBand);
}

TEST (Spectra, TiltWeighsLowAgainstHighBands)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float knob;
        float cv; // volts
        int band;
        double factor;
    };

    const Case cases[] {
        { 5.0f, 10.0f, 1, 0.1 },   { 5.0f, 10.0f, 16, 1.9 },
        { 0.0f, 0.0f, 1, 1.9 },    { 0.0f, 0.0f, 16, 0.1 },
        { 7.5f, 0.0f, 16, 1.45 },  { 7.5f, 0.0f, 1, 0.55 },
        { 10.0f, 10.0f, 16, 1.9 }, // w held at 1
        { 5.0f, nan, 16, 1.0 },    { 5.0f, -4.0f, 8, 1.0 + (7.0 / 15.0 - 0.5) * -0.4 * 1.8 },
    };

    for (const auto& tc : cases)
    {
        SCOPED_TRACE ("knob " + juce::String (tc.knob) + ", CV " + juce::String (tc.cv) + ", band "
                      + juce::String (tc.band));
        Rig rig;
        rig.soloBand (tc.band, 5.0f);
        rig.set (".tilt", tc.knob);

        const float cv = tc.cv;
        const auto output = tc.band % 2 == 1 ? Spectra::odd : Spectra::even;
        const auto measured = rig.gainAt (output, centres[tc.band - 1], {}, [cv] (int) { return cv; });
        EXPECT_NEAR (measured, fullBand * 0.5 * tc.factor, 0.01 * fullBand * 0.5 * tc.factor);
    }
}

TEST (Spectra, QuietInputsSkipTheWork)
{
    Rig rig;

    // Nothing patched: exact silence.
    for (const auto& out : rig.render (4800, {}))
        for (float v : out)
            ASSERT_EQ (v, 0.0f);

    // Below 1 uV the inputs count as silent, so nothing is filtered at all.
    const auto belowThreshold = rig.render (4800, sine (5.0e-7, 1100.0, 48000.0));
    for (float v : belowThreshold[(size_t) Spectra::all])
        ASSERT_EQ (v, 0.0f);

    // 10 uV is heard.
    const auto faint = rig.render (4800, sine (1.0e-5, 1100.0, 48000.0))[(size_t) Spectra::even];
    EXPECT_GT (test::toneAmplitude (faint, 1100.0, 48000.0), 1.0e-6);

    // After a loud signal the filters ring on until their energy falls below the threshold,
    // then the outputs are exactly 0 and the lights go dark.
    rig.render (4800, sine (5.0, 75.0, 48000.0));
    const auto tail = rig.render (96000, {});
    const auto& ringing = tail[(size_t) Spectra::odd];
    EXPECT_GT (std::abs (*std::max_element (ringing.begin(), ringing.begin() + 100,
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); })),
               0.1f);

    for (const auto& out : rig.render (4800, {}))
        for (float v : out)
            ASSERT_EQ (v, 0.0f);
    for (const auto& light : rig.module.bandLights)
        EXPECT_EQ (light.load(), 0.0f);
}

TEST (Spectra, FiniteAtEveryRateAndBlockSize)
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
            rig.set (".q", 10.0f);
            rig.set (".response", 5.0f);
            rig.set (".level", 10.0f);
            for (int j = 1; j <= Spectra::numBands; ++j)
                rig.set (".b" + juce::String (j), 10.0f);

            std::mt19937 random (13);
            std::uniform_real_distribution<float> wide (-100.0f, 100.0f);
            const Signal hostile = [&] (int i) {
                return i % 997 == 5 ? nan : (i % 1499 == 9 ? inf : (i % 2 == 0 ? -100.0f : wide (random)));
            };

            for (const auto& out : rig.render (6000, hostile, hostile, hostile))
            {
                for (float v : out)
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
