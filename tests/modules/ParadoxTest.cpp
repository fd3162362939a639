/*
 * Checks the Paradox wavetable oscillator: a sine-driven carrier reads two tables through a
 * wrapped index, morphs between them and sends the result through a DC blocker to the final
 * output, while a modulator with ranges, tracking, sync and several destinations shapes it. The
 * helpers rebuild the expected signals on their own: shape recomputes the five built-in tables
 * from their formulas, harmonicOfPeriod and tableHarmonic take single-bin DFT amplitudes, and
 * idealFinal predicts the final output for any carrier phase. Each test sets parameters by name on
 * a fresh Rig, records every output with an input function of port and sample index, and compares
 * the result against those predictions or against measured frequencies. The later tests drive
 * guarded inputs with NaN, infinity and huge values, and compare block sizes and the reset done by
 * prepare.
 */
#include "modules/Paradox.h"
#include "support/ModuleChecks.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

constexpr double pi = 3.141592653589793238;
// Bad input values fed to the inputs and used in test cases.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Osc = Paradox; // ports named by its enums

// Table indexes, used both to index pdx.tables and as values of .tableA and .tableB; the five
// formula shapes come first and the three Memory tables last, eight in all, as asserted below.
enum Table
{
    sineTable,
    oddTable,
    evenTable,
    glassTable,
    reedTable,
    memoryA,
    memoryB,
    memoryC
};

using Recording = std::vector<std::vector<float>>; // one per output
using test::InputFn;
using test::mean;
using test::zeroCrossingFrequency;

// One Paradox on its own parameter state; record () renders whole blocks per output.
struct Rig : test::ModuleRig<Paradox>
{
    // Defaults to 48 kHz and 256-sample blocks.
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("pdxA", rate, block) {}
};

// Amplitude of harmonic k of one period of a function sampled densely over [0, 1).
double harmonicOfPeriod (const std::function<double (double)>& wave, int k)
{
    // A single DFT bin over 8192 points; doubling |sum| / N gives a real sinusoid's amplitude, so
    // sin(2πx) returns 1 at k = 1.
    constexpr int points = 8192;
    std::complex<double> sum;
    for (int i = 0; i < points; ++i)
        sum += wave ((double) i / points) * std::polar (1.0, -2.0 * pi * k * i / points);
    return 2.0 * std::abs (sum) / points;
}

// Amplitude of harmonic k of a table taken as one period.
double tableHarmonic (const std::array<float, Paradox::tableSize>& table, int k)
{
    // The same single-bin DFT, taken over the table's own samples.
    std::complex<double> sum;
    for (size_t i = 0; i < table.size(); ++i)
        sum += (double) table[i] * std::polar (1.0, -2.0 * pi * k * (double) i / (double) table.size());
    return 2.0 * std::abs (sum) / (double) table.size();
}

// The built-in shapes as functions of x in [-1, 1), written from their definitions.
double shape (int table, double x)
{
    // Over x in [-1, 1), sin(πx) is exactly one cycle, so harmonic k of a table is the sin(kπx)
    // term.
    const double s1 = std::sin (pi * x);
    switch (table)
    {
        case sineTable: return s1;
        case oddTable: return (s1 + 0.36 * std::sin (3.0 * pi * x) + 0.18 * std::sin (5.0 * pi * x)) / 1.3;
        case evenTable: return (s1 + 0.55 * std::sin (2.0 * pi * x) + 0.22 * std::sin (4.0 * pi * x)) / 1.5;
        case glassTable: return 0.8 * std::sin (3.0 * pi * x + 1.8 * s1);
        // Covers reedTable here; tanh of a sine stays odd-symmetric within the half cycle, so it
        // holds odd harmonics only.
        default: return 0.9 * std::tanh (2.5 * s1);
    }
}

TEST (Paradox, TablesAreBuiltAsDescribed)
{
    test::BareState bare;
    // Built on bare parameter state only to read its tables; nothing is rendered.
    const Paradox pdx (bare.state, "pdxA");
    constexpr int size = Paradox::tableSize;
    static_assert (Paradox::tableSize == 1024 && Paradox::numTables == 8);

    // The five shapes: one cycle each, starting at x = -1; harmonics 1..8 of the table as its own
    // period, and the value at x = +0.5 (sample 768).
    struct ShapeCase
    {
        int table;
        std::array<double, 8> harmonics; // 0 where none is wanted; < 0: not checked
        double at768;
    };

    // Sample 768 is x = 768/1024 × 2 − 1 = 0.5; for the odd table sin(π/2) = 1, sin(3π/2) = −1 and
    // sin(5π/2) = 1 give (1 − 0.36 + 0.18) / 1.3 = 0.82 / 1.3.
    const ShapeCase shapes[] = {
        { sineTable, { 1.0, 0, 0, 0, 0, 0, 0, 0 }, 1.0 },
        { oddTable, { 1.0 / 1.3, 0, 0.36 / 1.3, 0, 0.18 / 1.3, 0, 0, 0 }, 0.82 / 1.3 },
        { evenTable, { 1.0 / 1.5, 0.55 / 1.5, 0, 0.22 / 1.5, 0, 0, 0, 0 }, 1.0 / 1.5 },
        { glassTable, { -1, -1, -1, -1, -1, -1, -1, -1 }, 0.8 * std::sin (1.5 * pi + 1.8) },
        { reedTable, { -1, 0, -1, 0, -1, 0, -1, 0 }, 0.9 * std::tanh (2.5) }, // odd harmonics only
    };

    for (const auto& c : shapes)
    {
        const auto& t = pdx.tables[(size_t) c.table];

        for (int k = 1; k <= 8; ++k)
        {
            // Negative entries skip the check; the glass shape and reed's odd harmonics have no
            // simple listed amplitude.
            if (c.harmonics[(size_t) k - 1] >= 0.0)
            {
                EXPECT_NEAR (tableHarmonic (t, k), c.harmonics[(size_t) k - 1], 1.0e-5)
                    << "table " << c.table << " harmonic " << k;
            }
        }

        EXPECT_NEAR (t[768], c.at768, 1.0e-6) << c.table;

        for (int i = 0; i < size; ++i)
        {
            // Every shape matches its definition and is odd about the middle of the table.
            ASSERT_NEAR (t[(size_t) i], shape (c.table, (double) i / size * 2.0 - 1.0), 2.0e-6)
                << c.table << " at " << i;
            if (i > 0)
            {
                // Sample 1024 − i maps to −x, so an odd shape must give the negated value there.
                ASSERT_NEAR (t[(size_t) (size - i)], -t[(size_t) i], 2.0e-6) << c.table << " at " << i;
            }
        }

        // x = −1 and x = 0 both zero every formula, since each is built from sin(πx).
        EXPECT_NEAR (t[0], 0.0f, 1.0e-6f) << c.table;
        EXPECT_NEAR (t[512], 0.0f, 1.0e-6f) << c.table;
    }

    // The hash-built tables: steps of 8, 3 and 1 samples, values in -0.8..0.8, about a quarter of
    // the steps silent, and their first values.
    struct MemoryCase
    {
        // steps is 1024 / stepLength rounded up: 1024 / 3 gives 342.
        int table, stepLength, steps;
        std::array<float, 12> first;
        int silentSteps;
    };

    const MemoryCase memories[] = {
        { memoryA,
          8,
          128,
          { 0.011698f, 0.011698f, 0.011698f, 0.011698f, 0.011698f, 0.011698f, 0.011698f, 0.011698f, -0.794192f,
            -0.794192f, -0.794192f, -0.794192f },
          24 },
        { memoryB,
          3,
          342,
          { 0.136056f, 0.136056f, 0.136056f, -0.690080f, -0.690080f, -0.690080f, -0.050069f, -0.050069f, -0.050069f,
            0.0f, 0.0f, 0.0f },
          90 },
        { memoryC,
          1,
          1024,
          { 0.532473f, 0.0f, 0.0f, 0.521308f, 0.0f, -0.014872f, 0.0f, 0.258005f, 0.0f, 0.0f, 0.330838f, -0.085595f },
          274 },
    };

    for (const auto& c : memories)
    {
        const auto& t = pdx.tables[(size_t) c.table];

        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_NEAR (t[i], c.first[i], 1.0e-6f) << "memory table " << c.table << " at " << i;

        int silent = 0, changes = 0;
        for (int i = 0; i < size; ++i)
        {
            ASSERT_LE (std::abs (t[(size_t) i]), 0.8f);
            // Inside a step every sample repeats the previous one; only step starts are counted as
            // silent or changed.
            if (i % c.stepLength != 0)
            {
                ASSERT_EQ (t[(size_t) i], t[(size_t) (i - 1)]) << c.table << " at " << i; // inside a step
            }
            else
            {
                silent += t[(size_t) i] == 0.0f ? 1 : 0;
                changes += i > 0 && t[(size_t) i] != t[(size_t) (i - 1)] ? 1 : 0;
            }
        }

        EXPECT_EQ (silent, c.silentSteps) << c.table;
        // More than two thirds of the steps must change value, e.g. over 85 of memoryA's 128.
        EXPECT_GT (changes, c.steps * 2 / 3) << c.table;
    }
}

// The final output the tables predict for a carrier phase p in [0, 1): drive, wrapped read,
// morph and level, without the decimator and DC blocker.
double idealFinal (double p, int tableA, int tableB, double warp, double morph, double level)
{
    // Drive amplitude is 1 + 0.65 warp; at warp 1 it is 1.65, so pos = 0.5 + 0.825 sin spans
    // beyond [0, 1) and floor wraps it, which is why even the sine table's read folds over.
    const double drive = (warp * 0.65 + 1.0) * std::sin (2.0 * pi * p);
    double pos = drive * 0.5 + 0.5;
    pos -= std::floor (pos);
    const double x = pos * 2.0 - 1.0;
    const double a = shape (tableA, x), b = shape (tableB, x);
    // Level is halved, then morph crossfades linearly from a (0) to b (1), e.g. level 7 with morph
    // 0.3 gives 3.5 × (a + 0.3 (b − a)), clamped to ±5 V.
    return std::clamp (level * 0.5 * ((b - a) * morph + a), -5.0, 5.0);
}

TEST (Paradox, CarrierDrivesTheTableReads)
{
    struct Case
    {
        const char* what;
        int tableA, tableB;
        float warp, warpVolts, morph, morphVolts, level;
    };

    const Case cases[] = {
        { "defaults: the read wraps even for the sine table", sineTable, oddTable, 1.0f, 0.0f, 3.0f, 0.0f, 7.0f },
        { "warp 0, morph 0: the sine table read by the sine", sineTable, oddTable, 0.0f, 0.0f, 0.0f, 0.0f, 7.0f },
        { "morph 10 reads table B only", evenTable, reedTable, 4.0f, 0.0f, 10.0f, 0.0f, 7.0f },
        { "warp and morph inputs add to the knobs", evenTable, glassTable, 2.0f, 3.0f, 1.0f, 4.0f, 4.0f },
        { "warp input beyond the range is clamped", glassTable, sineTable, 5.0f, 60.0f, 2.0f, -30.0f, 7.0f },
    };

    const double sr = 48000.0, f = 55.0;
    // Starting at 0.2 s lets the DC blocker settle before anything is measured.
    const int from = 9600, to = 57600; // one second after the DC blocker has settled

    for (const auto& c : cases)
    {
        Rig rig (sr);
        rig.set (".coarse", (float) f);
        rig.set (".tableA", (float) c.tableA);
        rig.set (".tableB", (float) c.tableB);
        rig.set (".warp", c.warp);
        rig.set (".morph", c.morph);
        rig.set (".level", c.level);

        const auto out = rig.record (to, [&] (int port, int) {
            return port == Osc::warpIn ? c.warpVolts : (port == Osc::morphIn ? c.morphVolts : 0.0f);
        });

        // Knob plus input volts, clamped: warp 5 + 60 V is held at 10; morph (1 + 4) × 0.1 gives
        // 0.5.
        const double warp = std::clamp ((double) c.warp + c.warpVolts, 0.0, 10.0);
        const double morph = std::clamp (((double) c.morph + c.morphVolts) * 0.1, 0.0, 1.0);
        const auto ideal = [&] (double p) { return idealFinal (p, c.tableA, c.tableB, warp, morph, c.level); };

        // The first 16 harmonics at k × 55 Hz are compared with the ideal period's spectrum; 0.02
        // absorbs the decimator and DC blocker, which idealFinal leaves out.
        for (int k = 1; k <= 16; ++k)
            EXPECT_NEAR (test::toneAmplitude (out[Osc::finalOut], k * f, sr, from, to), harmonicOfPeriod (ideal, k),
                         0.02)
                << c.what << ", harmonic " << k;

        // The DC blocker removes whatever offset the read has.
        EXPECT_NEAR (mean (out[Osc::finalOut], from, to), 0.0, 0.01) << c.what;
        // The sine output is a 5 V carrier sine whatever tables, warp or morph are set.
        EXPECT_NEAR (test::toneAmplitude (out[Osc::sineOut], f, sr, from, to), 5.0, 0.01) << c.what;
    }
}

// Track scales the knob by carrier / 440, Low divides the knob by 108, and mod pitch adds 1.2 V
// per octave: e.g. Low and Track give 4320 / 108 = 40, then × 220 / 440 = 20 Hz.
TEST (Paradox, ModulatorRangeAndPitchTracking)
{
    struct Case
    {
        int range, track;
        float modfreq, coarse, pitchVolts, modPitchVolts;
        double carrierHz, modulatorHz;
    };

    const Case cases[] = {
        { 0, 1, 440.0f, 261.6256f, 0.0f, 0.0f, 261.6256, 261.6256 }, // defaults: at the carrier
        { 0, 1, 880.0f, 100.0f, 0.0f, 0.0f, 100.0, 200.0 },          // Track: knob / 440 times carrier
        { 0, 1, 880.0f, 100.0f, 1.2f, 0.0f, 200.0, 400.0 },          // and follows the pitch input
        { 0, 0, 1000.0f, 100.0f, 1.2f, 0.0f, 200.0, 1000.0 },        // Free: the knob's frequency
        { 1, 0, 2700.0f, 100.0f, 0.0f, 0.0f, 100.0, 25.0 },          // Low: knob / 108
        { 1, 0, 27.0f, 100.0f, 0.0f, 2.4f, 100.0, 1.0 },             // Low, mod pitch two octaves up
        { 1, 1, 4320.0f, 220.0f, 0.0f, 0.0f, 220.0, 20.0 },          // Low and Track
        { 0, 0, 1000.0f, 100.0f, 0.0f, -1.2f, 100.0, 500.0 },        // mod pitch input, 1.2 V/oct
        { 0, 0, 1000.0f, 100.0f, 0.0f, 30.0f, 100.0, 19200.0 },      // clamped to 0.4 x 48 kHz
    };

    const double sr = 48000.0;

    for (const auto& c : cases)
    {
        Rig rig (sr);
        rig.set (".range", (float) c.range);
        rig.set (".track", (float) c.track);
        rig.set (".modfreq", c.modfreq);
        rig.set (".coarse", c.coarse);

        // Below 5 Hz, four seconds are rendered so enough zero crossings are counted.
        const int n = c.modulatorHz < 5.0 ? 192000 : 48000;
        const InputFn inputFor = [&] (int port, int) {
            return port == Osc::pitchIn ? c.pitchVolts : (port == Osc::modPitchIn ? c.modPitchVolts : 0.0f);
        };
        const auto out = rig.record (n, inputFor);

        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 0, n), c.carrierHz, c.carrierHz * 5.0e-4)
            << c.modfreq;

        if (c.modulatorHz > 10000.0)
        {
            // Too close to Nyquist for zero crossings: the phase step of one sample.
            const float before = rig.module.modPhase;
            rig.record (1, inputFor);
            const double step = rig.module.modPhase - before + (rig.module.modPhase < before ? 1.0 : 0.0);
            EXPECT_NEAR (step * sr, c.modulatorHz, 1.0) << c.modfreq;
        }
        else
            // A single-precision phase at 1 Hz drifts by about 0.1 %.
            EXPECT_NEAR (zeroCrossingFrequency (out[Osc::modulatorOut], sr, 0, n), c.modulatorHz,
                         c.modulatorHz * (c.modulatorHz < 5.0 ? 2.0e-3 : 5.0e-4))
                << c.modfreq << " range " << c.range << " track " << c.track;
    }
}

TEST (Paradox, ModulationWavesAndDestinations)
{
    const double sr = 48000.0;

    {
        // The three waves, at 5 V whatever the depth: sine, triangle and the tanh-squared sine.
        struct Case
        {
            int wave;
            double rms;
        };
        // Sine rms is 5/√2 and triangle rms 5/√3; the third wave's rms is given as a measured
        // figure.
        const Case waves[] = { { 0, 5.0 / std::sqrt (2.0) }, { 1, 5.0 / std::sqrt (3.0) }, { 2, 4.7955 } };

        for (const auto& c : waves)
        {
            Rig rig (sr);
            rig.set (".modwave", (float) c.wave);
            rig.set (".track", 0.0f);
            rig.set (".modfreq", 100.0f);
            const auto out = rig.record (48000);
            const auto& m = out[Osc::modulatorOut];

            double sum = 0.0;
            for (const float v : m)
                sum += (double) v * v;
            EXPECT_NEAR (std::sqrt (sum / (double) m.size()), c.rms, 0.02) << c.wave;
            EXPECT_NEAR (zeroCrossingFrequency (m, sr, 0, 48000), 100.0, 0.05) << c.wave;
            // Every wave peaks at 5 V, confirming the level does not depend on the index.
            EXPECT_NEAR (*std::max_element (m.begin(), m.end()), 5.0f, 0.01f) << c.wave;
        }

        // Triangle: -1 at the cycle's ends, +1 in its middle.
        Rig rig (sr);
        rig.set (".modwave", 1.0f);
        rig.set (".track", 0.0f);
        rig.set (".modfreq", 100.0f);
        const auto out = rig.record (480);
        EXPECT_NEAR (out[Osc::modulatorOut][0], -5.0f, 0.05f);
        // At 100 Hz a cycle is 480 samples, so sample 239 sits at the triangle's peak.
        EXPECT_NEAR (out[Osc::modulatorOut][239], 5.0f, 0.05f);
    }

    // Pitch modulation with a slow Low-range square at full depth: 2^(2 mod), two octaves each way.
    Rig rig (sr);
    rig.set (".coarse", 200.0f);
    rig.set (".range", 1.0f);
    rig.set (".track", 0.0f);
    // In Low range 108 on the knob is 108 / 108 = 1 Hz.
    rig.set (".modfreq", 108.0f); // 1 Hz
    rig.set (".modwave", 2.0f);
    rig.set (".pitchMod", 1.0f);
    rig.set (".index", 6.0f);
    // Index knob 6 plus 4 V on its input; the existing note gives that as depth 1.
    const auto out = rig.record (48000, [] (int port, int) { return port == Osc::indexIn ? 4.0f : 0.0f; }); // depth 1

    // The square is up for the first half second, 200 × 4 = 800 Hz, and down for the second, 200 /
    // 4 = 50 Hz; each window keeps 2400 samples clear of the transitions.
    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 2400, 21600), 800.0, 8.0);
    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 26400, 45600), 50.0, 0.5);
}

TEST (Paradox, SyncOnARisingEdgeAboveOneVolt)
{
    struct Case
    {
        float highVolts;
        bool restarts;
    };

    const Case cases[] = {
        { 1.5f, true },                     // below the 2.5 V gate threshold, above the sync's own 1 V
        { 10.0f, true },   { 1.0f, false }, // strictly above 1 V
        { 0.99f, false },  { nan, false },  // guarded to 0 V
        { 1000.0f, true },                  // guarded to 100 V, still high
    };

    const double sr = 48000.0;
    const int n = 1200;

    Rig fresh (sr, 100);
    fresh.set (".track", 0.0f);
    fresh.set (".modfreq", 700.0f);
    // An undisturbed module gives the signal that a restarted module must reproduce from its first
    // sample.
    const auto reference = fresh.record (n);

    for (const auto& c : cases)
    {
        Rig rig (sr, 100);
        rig.set (".track", 0.0f);
        rig.set (".modfreq", 700.0f);

        // High from 600 to 799 (across block boundaries), low, then high again from 1000.
        const auto out = rig.record (n, [&] (int port, int i) {
            const bool high = (i >= 600 && i < 800) || i >= 1000;
            return port == Osc::syncIn && high ? c.highVolts : 0.0f;
        });

        for (const int edge : { 600, 1000 })
        {
            // The 400-sample window runs on past the fall at 800, so a held high level or a fall
            // would show any stray restart.
            const int length = edge == 600 ? 400 : 200; // a steady high level restarts nothing
            for (int j = 0; j < length; ++j)
            {
                const size_t at = (size_t) (edge + j);
                // A restart makes sample edge + j match reference sample j; with no restart it
                // matches the same absolute sample.
                const size_t expectedIndex = c.restarts ? (size_t) j : at;
                ASSERT_NEAR (out[Osc::sineOut][at], reference[Osc::sineOut][expectedIndex], 2.0e-4f)
                    << c.highVolts << " V, edge at " << edge << " + " << j;
                ASSERT_NEAR (out[Osc::modulatorOut][at], reference[Osc::modulatorOut][expectedIndex], 2.0e-4f)
                    << c.highVolts << " V, edge at " << edge << " + " << j;
            }
        }
    }
}

TEST (Paradox, HardAndSoftSyncTieTheModulatorToTheCarrier)
{
    const double sr = 48000.0;
    const int from = 4800, to = 48000;

    auto run = [&] (int syncMode, float modfreq) {
        Rig rig (sr);
        rig.set (".coarse", 100.0f);
        rig.set (".track", 0.0f);
        rig.set (".modfreq", modfreq);
        rig.set (".sync", (float) syncMode);
        return rig.record (to)[Osc::modulatorOut];
    };

    // Hard: the modulator restarts with every carrier cycle, so it repeats at 100 Hz.
    EXPECT_GT (test::toneAmplitude (run (1, 150.0f), 100.0, sr, from, to), 0.5);
    EXPECT_LT (test::toneAmplitude (run (0, 150.0f), 100.0, sr, from, to), 0.01);

    // Soft: a nearby modulator is pulled onto the carrier's frequency.
    EXPECT_NEAR (zeroCrossingFrequency (run (2, 105.0f), sr, from, to), 100.0, 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (run (0, 105.0f), sr, from, to), 105.0, 0.05);
}

TEST (Paradox, LinearFmOrMemoryScan)
{
    struct Case
    {
        const char* what;
        int tableA, tableB;
        float fm, modfm, fmVolts, modFmVolts;
        double carrierHz, modulatorHz;
    };

    // Modulator free at 1000 Hz, carrier 261.6256 Hz.
    const Case cases[] = {
        { "FM: 200 Hz per volt at fm 1", sineTable, oddTable, 0.5f, 0.0f, 1.0f, 0.0f, 361.6256, 1000.0 },
        { "FM down", sineTable, oddTable, -1.0f, 0.0f, 1.0f, 0.0f, 61.6256, 1000.0 },
        { "mod FM", sineTable, oddTable, 0.0f, 0.25f, 0.0f, 2.0f, 261.6256, 1100.0 },
        { "inputs guarded to 100 V", sineTable, oddTable, 0.1f, 0.0f, 1.0e6f, 0.0f, 2261.6256, 1000.0 },
        { "non-finite reads 0 V", sineTable, oddTable, 1.0f, 1.0f, nan, inf, 261.6256, 1000.0 },
        { "scan A: no FM", memoryC, sineTable, 0.5f, 0.25f, 1.0f, 2.0f, 261.6256, 1000.0 },
        { "scan B: no FM either", sineTable, memoryA, 0.5f, 0.25f, 1.0f, 2.0f, 261.6256, 1000.0 },
    };

    const double sr = 48000.0;

    for (const auto& c : cases)
    {
        Rig rig (sr);
        rig.set (".tableA", (float) c.tableA);
        rig.set (".tableB", (float) c.tableB);
        rig.set (".track", 0.0f);
        rig.set (".modfreq", 1000.0f);
        rig.set (".fm", c.fm);
        rig.set (".modfm", c.modfm);

        const auto out = rig.record (48000, [&] (int port, int) {
            return port == Osc::fmIn ? c.fmVolts : (port == Osc::modFmIn ? c.modFmVolts : 0.0f);
        });

        // Tight tolerances separate a real shift from the memory cases, where both frequencies
        // must stay put.
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 0, 48000), c.carrierHz, 0.1) << c.what;
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::modulatorOut], sr, 0, 48000), c.modulatorHz, 0.2) << c.what;
    }

    // Scan: knob and input add before scaling; 6.4516 V moves the read a whole table further;
    // input 6 does nothing while table B is not a Memory table.
    auto scanned = [&] (float fmKnob, float fmVolts, float modFmVolts) {
        Rig rig (sr);
        rig.set (".tableA", (float) memoryC);
        rig.set (".tableB", (float) sineTable);
        rig.set (".fm", fmKnob);
        return rig.record (4800, [&] (int port, int) {
            return port == Osc::fmIn ? fmVolts : (port == Osc::modFmIn ? modFmVolts : 0.0f);
        })[Osc::finalOut];
    };

    const auto byKnob = scanned (0.5f, 0.0f, 0.0f);
    const auto byInput = scanned (0.0f, 0.5f, 0.0f);
    // 2 / 0.31 V is chosen so that the input's share of the scan, scaled by 0.31, comes to exactly
    // 2.
    const auto wrapped = scanned (0.5f, 2.0f / 0.31f, 0.0f);
    const auto withB = scanned (0.5f, 0.0f, 3.0f);
    const auto unscanned = scanned (0.0f, 0.0f, 0.0f);

    double differenceFromUnscanned = 0.0;
    for (size_t i = 0; i < byKnob.size(); ++i)
    {
        ASSERT_NEAR (byInput[i], byKnob[i], 1.0e-5f) << i;
        ASSERT_NEAR (wrapped[i], byKnob[i], 2.0e-3f) << i;
        // Exact equality: the mod FM input must have no effect at all while table B is the sine.
        ASSERT_EQ (withB[i], byKnob[i]) << i;
        differenceFromUnscanned = std::max (differenceFromUnscanned, (double) std::abs (byKnob[i] - unscanned[i]));
    }
    // Scanning has to change the output by more than 0.5 V somewhere, or the equalities above
    // would prove nothing.
    EXPECT_GT (differenceFromUnscanned, 0.5);
}

TEST (Paradox, FiniteAndWithinFiveVoltsAtExtremes)
{
    struct Setting
    {
        float coarse, transpose, level, warp, morph;
        int tableA, tableB;
        float modfreq;
        int wave, range, track, sync;
        float index;
        bool pitchMod, warpMod, morphMod;
        float fm, modfm;
    };

    const Setting settings[] = {
        { 7040.0f, 36.0f, 10.0f, 10.0f, 10.0f, glassTable, memoryC, 7040.0f, 2, 0, 1, 1, 10.0f, true, true, true, 1.0f,
          1.0f },
        { 27.5f, -36.0f, 10.0f, 0.0f, 0.0f, memoryA, memoryB, 27.0f, 1, 1, 0, 2, 10.0f, true, false, true, -1.0f,
          -1.0f },
        { 1000.0f, 0.0f, 10.0f, 10.0f, 5.0f, reedTable, evenTable, 7040.0f, 0, 0, 0, 2, 10.0f, false, true, false, 1.0f,
          -1.0f },
        { 3000.0f, 12.0f, 10.0f, 10.0f, 0.0f, oddTable, sineTable, 500.0f, 2, 0, 1, 0, 10.0f, true, true, true, 1.0f,
          1.0f },
    };

    // Non-finite, huge, guarded and in-range values in turn.
    const float inputValues[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 100.0f, -100.0f, 10.0f, -10.0f };
    constexpr int numValues = (int) std::size (inputValues);

    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 64, 512 })
            for (const auto& s : settings)
            {
                Rig rig (sr, blockSize);
                rig.set (".coarse", s.coarse);
                rig.set (".transpose", s.transpose);
                rig.set (".level", s.level);
                rig.set (".warp", s.warp);
                rig.set (".morph", s.morph);
                rig.set (".tableA", (float) s.tableA);
                rig.set (".tableB", (float) s.tableB);
                rig.set (".modfreq", s.modfreq);
                rig.set (".modwave", (float) s.wave);
                rig.set (".range", (float) s.range);
                rig.set (".track", (float) s.track);
                rig.set (".sync", (float) s.sync);
                rig.set (".index", s.index);
                rig.set (".pitchMod", s.pitchMod ? 1.0f : 0.0f);
                rig.set (".warpMod", s.warpMod ? 1.0f : 0.0f);
                rig.set (".morphMod", s.morphMod ? 1.0f : 0.0f);
                rig.set (".fm", s.fm);
                rig.set (".modfm", s.modfm);

                // Each input steps through the bad values at its own pace.
                const auto out = rig.record (4096, [&] (int port, int i) {
                    // Port p holds each value for 3 + 5p samples and starts p entries into the
                    // list, so ports meet bad values at different times and in mixed combinations;
                    // port 0 changes every 3 samples, port 1 every 8.
                    return inputValues[(size_t) ((i / (3 + 5 * port) + port) % numValues)];
                });
                // A second recording, with no input function, checks the module has not been left
                // stuck or non-finite.
                const auto after = rig.record (2048);

                for (const auto* recording : { &out, &after })
                    for (size_t k = 0; k < Osc::numOutputIds; ++k)
                        for (const float v : (*recording)[k])
                        {
                            ASSERT_TRUE (std::isfinite (v)) << sr << " block " << blockSize << " output " << k;
                            ASSERT_LE (std::abs (v), 5.0f) << sr << " block " << blockSize << " output " << k;
                        }

                const auto range = std::minmax_element (after[Osc::sineOut].begin(), after[Osc::sineOut].end());
                EXPECT_GT (*range.second - *range.first, 1.0e-3f) << sr; // the carrier still runs
                EXPECT_GE (rig.module.phase, 0.0f);
                EXPECT_LT (rig.module.phase, 1.0f);
                EXPECT_GE (rig.module.modPhase, 0.0f);
                // The modulator phase may reach exactly 1.0, while the carrier phase stays
                // strictly below it.
                EXPECT_LE (rig.module.modPhase, 1.0f);
            }
}

TEST (Paradox, BlockSizeDoesNotChangeTheSignalAndPrepareRestarts)
{
    auto inputFor = [] (int port, int i) {
        switch (port)
        {
            case Osc::pitchIn: return (float) std::sin (i * 0.001) * 2.0f;
            case Osc::warpIn: return (float) std::sin (i * 0.0007) * 6.0f;
            case Osc::fmIn: return (float) std::sin (i * 0.05);
            // The sync input toggles every 700 samples, so edges fall inside blocks of 37 and 512
            // as well as on their boundaries.
            case Osc::syncIn: return (i / 700) % 2 == 0 ? 0.0f : 5.0f;
            default: return 0.0f;
        }
    };

    // Block sizes, length, input function, tolerance, and a setup applied to each rig before
    // rendering.
    test::expectSameAtEveryBlockSize<Rig> ({ 2048, 1, 37, 512 }, 8192, inputFor, 1.0e-5f, [] (Rig& rig) {
        rig.set (".fm", 0.3f);
        rig.set (".index", 5.0f);
        rig.set (".morphMod", 1.0f);
    });

    // prepare starts everything again: the same signal as a new module.
    Rig rig (48000.0, 512);
    // 3000 samples with sync held high leave the module with sync and filter history for prepare
    // to clear.
    rig.record (3000, [] (int port, int) { return port == Osc::syncIn ? 5.0f : 0.0f; });
    rig.module.prepare (48000.0, 512);
    EXPECT_FALSE (rig.module.syncHigh);
    EXPECT_EQ (rig.module.dcBlocker.yPrev, 0.0f);
    // exp(−2π × 4 / 48000): the one-pole coefficient for a 4 Hz corner at this rate.
    EXPECT_NEAR (rig.module.dcBlocker.coef, std::exp (-8.0 * pi / 48000.0), 1.0e-7);

    Rig fresh (48000.0, 512);
    const auto again = rig.record (2048);
    const auto first = fresh.record (2048);
    // Exact equality: after prepare the module must match a newly built one bit for bit.
    for (size_t k = 0; k < Osc::numOutputIds; ++k)
        EXPECT_EQ (again[k], first[k]) << k;
}

} // namespace
} // namespace tulvex
