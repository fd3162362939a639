#include "modules/WarpCore.h"
#include "support/ModuleChecks.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <set>
#include <vector>

namespace tulvex
{
namespace
{

constexpr double pi = 3.141592653589793238;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Osc = WarpCore; // ports named by its enums

using Recording = std::vector<std::vector<float>>; // one per output
using test::peak;
using test::rms;
using test::zeroCrossingFrequency;

// One WarpCore on its own parameter state; record () renders whole blocks per output.
struct Rig : test::ModuleRig<WarpCore>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("twsA", rate, block) {}
};

// Where the rise ends, as a fraction of the period: the distance from each trough to the
// following peak, averaged over `periods` periods from `from` on.
double peakPosition (const std::vector<float>& x, int period, int from, int periods)
{
    double sum = 0.0;
    int start = from;

    for (int p = 0; p < periods; ++p)
    {
        const auto trough = std::min_element (x.begin() + start, x.begin() + start + period) - x.begin();
        const auto top = std::max_element (x.begin() + trough, x.begin() + trough + period) - x.begin();
        sum += (double) (top - trough) / period;
        start = (int) trough + period / 2;
    }

    return sum / periods;
}

TEST (WarpCore, PureSineAtZeroTwistAndCrush)
{
    struct Case
    {
        double sampleRate;
        float coarse, fine, transpose, pitchVolts;
        double expectedHz;
    };

    const Case cases[] = {
        { 48000.0, 261.63f, 0.0f, 0.0f, 0.0f, 261.63 },
        { 48000.0, 261.63f, 0.0f, 0.0f, 1.2f, 523.26 }, // 1.2 V per octave
        { 48000.0, 440.0f, 0.0f, -12.0f, 0.0f, 220.0 }, // transpose in semitones
        { 48000.0, 440.0f, 1.0f, 0.0f, -0.1f, 440.0 },  // fine up a semitone, pitch down one
        { 44100.0, 1000.0f, 0.0f, 0.0f, 0.0f, 1000.0 },
        { 96000.0, 100.0f, 0.0f, 0.0f, 0.6f, 141.421 },
        { 48000.0, 261.63f, 0.0f, 0.0f, nan, 261.63 }, // a non-finite pitch reads as 0 V
    };

    for (const auto& c : cases)
    {
        Rig rig (c.sampleRate);
        rig.set (".twist", 0.0f);
        rig.set (".crush", 0.0f);
        rig.set (".coarse", c.coarse);
        rig.set (".fine", c.fine);
        rig.set (".transpose", c.transpose);

        const int n = (int) c.sampleRate;
        const auto out = rig.record (n, [&] (int port, int) { return port == Osc::pitchIn ? c.pitchVolts : 0.0f; });
        const auto& x = out[Osc::finalOut];
        const int from = n / 10;

        EXPECT_NEAR (zeroCrossingFrequency (x, c.sampleRate, from, n), c.expectedHz, c.expectedHz * 2.0e-4)
            << c.coarse << " Hz, pitch " << c.pitchVolts << " at " << c.sampleRate;
        EXPECT_NEAR (rms (x, from, n), 5.0 / std::sqrt (2.0), 0.01) << c.expectedHz;
        EXPECT_NEAR (test::toneAmplitude (x, c.expectedHz, c.sampleRate, from, n), 5.0, 0.01) << c.expectedHz;

        // No harmonics: a plain sine.
        for (int k = 2; k <= 6; ++k)
            EXPECT_LT (test::toneAmplitude (x, k * c.expectedHz, c.sampleRate, from, n), 2.0e-3)
                << "harmonic " << k << " of " << c.expectedHz;
    }
}

TEST (WarpCore, TwistMovesThePeakTowardsTheCycleStart)
{
    struct Case
    {
        float twist, twistVolts;
        double knee; // fraction of the cycle spent rising
    };

    const Case cases[] = {
        { 0.0f, 0.0f, 0.5 },    { 5.0f, 0.0f, 0.275 }, { 10.0f, 0.0f, 0.05 }, // full twist: +1 after 5 % of the cycle
        { 4.0f, 6.0f, 0.05 },                                                 // the input adds to the knob
        { 3.0f, 20.0f, 0.05 },                                                // and the sum is clamped to 10
        { 10.0f, -10.0f, 0.5 }, { 3.0f, -20.0f, 0.5 },                        // and to 0
        { 5.0f, nan, 0.275 },                                                 // non-finite reads as 0 V
        { 5.0f, inf, 0.275 },
    };

    const double sr = 48000.0;
    const int period = 960; // 50 Hz

    for (const auto& c : cases)
    {
        Rig rig (sr);
        rig.set (".coarse", 50.0f);
        rig.set (".transpose", 0.0f);
        rig.set (".twist", c.twist);
        const auto out = rig.record (24000, [&] (int port, int) { return port == Osc::twistIn ? c.twistVolts : 0.0f; });
        const auto& x = out[Osc::finalOut];

        EXPECT_NEAR (peakPosition (x, period, 4800, 10), c.knee, 2.0e-3)
            << "twist " << c.twist << " + " << c.twistVolts;
        EXPECT_NEAR (*std::max_element (x.begin() + 4800, x.end()), 5.0f, 0.02f) << c.twist;
        EXPECT_NEAR (*std::min_element (x.begin() + 4800, x.end()), -5.0f, 0.02f) << c.twist;
        EXPECT_NEAR (zeroCrossingFrequency (x, sr, 4800, 24000), 50.0, 0.01) << c.twist;
    }
}

// The values x holds steadily for at least eight samples: the decimator has settled on a step
// of a slow staircase.
std::vector<float> plateaus (const std::vector<float>& x, int from)
{
    std::vector<float> values;
    int steady = 0;

    for (size_t i = (size_t) from + 1; i < x.size(); ++i)
    {
        steady = std::abs (x[i] - x[i - 1]) < 1.0e-5f ? steady + 1 : 0;
        if (steady >= 8)
            values.push_back (x[i]);
    }

    return values;
}

TEST (WarpCore, CrushQuantisesTheAmplitude)
{
    struct Case
    {
        float crush;
        double levels;   // steps per unit before the output's 5 V scaling
        int minDistinct; // steps the slow cosine must visit, at least
    };

    const Case cases[] = {
        { 10.0f, 4.59479, 11 }, // y takes k / 4.595 for k = -5..5
        { 7.0f, 23.2636, 47 },  // 2^(10 - 5.46): k = -23..23
        { 4.0f, 117.784, 15 },  // 2^6.88: only the steps near the peaks last long enough to settle
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (".coarse", 27.5f);
        rig.set (".transpose", -24.0f);
        rig.set (".twist", 0.0f);
        rig.set (".crush", c.crush);
        // 3.44 Hz: long steps
        const auto out = rig.record (96000, [] (int port, int) { return port == Osc::pitchIn ? -1.2f : 0.0f; });

        std::set<long> steps;
        float highest = 0.0f;
        for (const float v : plateaus (out[Osc::finalOut], 2400))
        {
            highest = std::max (highest, v);
            const double units = v / 5.0 * c.levels;
            ASSERT_NEAR (units, std::round (units), 0.01) << "crush " << c.crush << " value " << v;
            steps.insert (std::lround (units));
        }

        EXPECT_GE ((int) steps.size(), c.minDistinct) << c.crush;
        // The top step: the peak of the cosine rounded to the nearest step, which at crush 10
        // lies past full scale (5 / 4.595 of 5 V).
        EXPECT_NEAR (highest, 5.0 * std::round (c.levels) / c.levels, 1.0e-3) << c.crush;
        EXPECT_LE (*steps.rbegin(), (long) std::ceil (c.levels - 0.5)) << c.crush;
        EXPECT_GE (*steps.begin(), -(long) std::ceil (c.levels - 0.5)) << c.crush;
    }

    // Crush up to 0.05 leaves the cosine alone; 0.06 already quantises to about 991 steps.
    Rig plain, below, above;
    for (auto* rig : { &plain, &below, &above })
        rig->set (".twist", 0.0f);
    plain.set (".crush", 0.0f);
    below.set (".crush", 0.04f);
    above.set (".crush", 0.06f);

    const auto reference = plain.record (4800)[Osc::finalOut];
    const auto untouched = below.record (4800)[Osc::finalOut];
    const auto quantised = above.record (4800)[Osc::finalOut];

    float differenceBelow = 0.0f, differenceAbove = 0.0f;
    for (size_t i = 0; i < reference.size(); ++i)
    {
        differenceBelow = std::max (differenceBelow, std::abs (untouched[i] - reference[i]));
        differenceAbove = std::max (differenceAbove, std::abs (quantised[i] - reference[i]));
    }

    EXPECT_EQ (differenceBelow, 0.0f);
    EXPECT_GT (differenceAbove, 1.0e-4f);
    EXPECT_LT (differenceAbove, 5.0f * 0.5f / 990.0f * 2.5f); // half a step, times the decimator's worst gain
}

TEST (WarpCore, ModulationOscillatorAndDestinations)
{
    const double sr = 48000.0;

    {
        // The modulation oscillator: a 5 V sine at the knob's rate, ignoring the pitch input.
        Rig rig;
        rig.set (".modfreq", 7.0f);
        const auto out = rig.record (96000, [] (int port, int) { return port == Osc::pitchIn ? 2.0f : 0.0f; });
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::modoscOut], sr, 0, 96000), 7.0, 0.005);
        EXPECT_NEAR (rms (out[Osc::modoscOut], 0, 96000), 5.0 / std::sqrt (2.0), 0.01);
        EXPECT_NEAR (rig.module.modLevel.load(), (out[Osc::modoscOut].back() / 5.0f + 1.0f) * 0.5f, 1.0e-6f);
    }

    // A 1 Hz modulator at index 10 from phase 0: near +1 around 0.25 s, near -1 around 0.75 s.
    const int highFrom = 10560, highTo = 13440, lowFrom = 34560, lowTo = 37440;
    auto modulated = [] (int dest) {
        auto rig = std::make_unique<Rig>();
        rig->set (".twist", 0.0f);
        rig->set (".modfreq", 1.0f);
        rig->set (".moddest", (float) dest);
        rig->set (".modindex", 10.0f);
        return rig;
    };

    {
        // Pitch: up to two octaves each way (the modulator reaches 0.98 at the window edges).
        const auto out = modulated (1)->record (48000);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::finalOut], sr, highFrom, highTo), 261.63 * 4.0,
                     261.63 * 4.0 * 0.02);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::finalOut], sr, lowFrom, lowTo), 261.63 / 4.0, 261.63 / 4.0 * 0.02);
    }
    {
        // Twist from knob 0: saw-like with a strong second harmonic at +1, a plain sine at -1.
        const auto out = modulated (2)->record (48000);
        const double f = 261.63;
        const double secondHigh = test::toneAmplitude (out[Osc::finalOut], 2.0 * f, sr, highFrom, highTo);
        const double secondLow = test::toneAmplitude (out[Osc::finalOut], 2.0 * f, sr, lowFrom, lowTo);
        EXPECT_GT (secondHigh, 1.0);
        EXPECT_LT (secondLow, 0.02);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::finalOut], sr, 0, 48000), f, 0.1); // pitch untouched
    }
    {
        // Crush from knob 0: the coarse steps of crush 10 at +1 (peaks past 5 V), clean at -1.
        const auto out = modulated (3)->record (48000);
        EXPECT_GT (peak (out[Osc::finalOut], highFrom, highTo), 5.3f);
        EXPECT_NEAR (peak (out[Osc::finalOut], lowFrom, lowTo), 5.0, 0.02);
        EXPECT_NEAR (rms (out[Osc::finalOut], lowFrom, lowTo), 5.0 / std::sqrt (2.0), 0.02);
    }
    {
        // Off: a full index changes nothing.
        auto rig = modulated (0);
        Rig still;
        still.set (".twist", 0.0f);
        const auto out = rig->record (48000);
        const auto reference = still.record (48000);
        EXPECT_EQ (out[Osc::finalOut], reference[Osc::finalOut]);
    }
}

TEST (WarpCore, BlockSizeDoesNotChangeTheSignal)
{
    auto inputFor = [] (int port, int i) {
        return port == Osc::pitchIn ? (float) std::sin (i * 0.001) * 2.0f : (float) std::sin (i * 0.0007) * 8.0f;
    };

    test::expectSameAtEveryBlockSize<Rig> ({ 2048, 1, 37, 512 }, 8192, inputFor, 1.0e-5f, [] (Rig& rig) {
        rig.set (".crush", 3.0f);
        rig.set (".moddest", 3.0f);
        rig.set (".modindex", 4.0f);
        rig.set (".modfreq", 30.0f);
    });
}

TEST (WarpCore, FiniteAndBoundedAtExtremes)
{
    struct Setting
    {
        float coarse, transpose, twist, crush, modfreq;
        int dest;
        float index;
    };

    const Setting settings[] = {
        { 3520.0f, 24.0f, 10.0f, 10.0f, 1000.0f, 1, 10.0f },
        { 27.5f, -24.0f, 0.0f, 0.0f, 0.05f, 2, 10.0f },
        { 3520.0f, 24.0f, 10.0f, 0.0f, 1000.0f, 3, 10.0f },
        { 1000.0f, 0.0f, 5.0f, 10.0f, 1000.0f, 2, 10.0f },
    };

    const float inputValues[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 100.0f, -100.0f, 10.0f, -10.0f };
    constexpr int numValues = (int) std::size (inputValues);

    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 64, 512 })
            for (const auto& s : settings)
            {
                Rig rig (sr, blockSize);
                rig.set (".coarse", s.coarse);
                rig.set (".transpose", s.transpose);
                rig.set (".twist", s.twist);
                rig.set (".crush", s.crush);
                rig.set (".modfreq", s.modfreq);
                rig.set (".moddest", (float) s.dest);
                rig.set (".modindex", s.index);

                // Each input steps through the bad values at its own pace.
                const auto out = rig.record (4096, [&] (int port, int i) {
                    return inputValues[(size_t) ((i / (7 + 13 * port) + port) % numValues)];
                });
                const auto after = rig.record (2048);

                for (const auto* recording : { &out, &after })
                    for (size_t k = 0; k < Osc::numOutputIds; ++k)
                        for (const float v : (*recording)[k])
                        {
                            ASSERT_TRUE (std::isfinite (v)) << sr << " block " << blockSize << " output " << k;
                            // Crushed peaks reach 5.44 V; the decimator's ringing can scale
                            // that by at most the sum of its impulse response (2.46).
                            ASSERT_LE (std::abs (v), k == Osc::finalOut ? 13.5f : 5.0f) << sr << " output " << k;
                        }

                EXPECT_GT (rms (after[Osc::finalOut], 0, 2048), 1.0) << sr;
                EXPECT_GE (rig.module.phase, 0.0f);
                EXPECT_LT (rig.module.phase, 1.0f);
                EXPECT_GE (rig.module.modLevel.load(), 0.0f);
                EXPECT_LE (rig.module.modLevel.load(), 1.0f);
            }
}

TEST (WarpCore, EmptyBlockAndPrepare)
{
    Rig rig;
    rig.record (100);
    ASSERT_NE (rig.module.modLevel.load(), 0.5f);

    for (auto& port : rig.module.outputs)
        std::fill (port.buffer.begin(), port.buffer.end(), 123.0f);

    const float phase = rig.module.phase;
    const float modPhase = rig.module.modPhase;
    rig.module.process (0);

    EXPECT_EQ (rig.module.modLevel.load(), 0.5f);
    EXPECT_EQ (rig.module.phase, phase);
    for (const auto& port : rig.module.outputs)
        EXPECT_EQ (port.buffer[0], 123.0f);

    // prepare resets the decimator; the phases run on.
    ASSERT_NE (rig.module.decimator.delayB, 0.0f);
    rig.module.prepare (96000.0, 64);
    EXPECT_EQ (rig.module.phase, phase);
    EXPECT_EQ (rig.module.modPhase, modPhase);
    EXPECT_EQ (rig.module.decimator.delayB, 0.0f);
    EXPECT_EQ (rig.module.decimator.xA1, 0.0f);
}

} // namespace
} // namespace tulvex
