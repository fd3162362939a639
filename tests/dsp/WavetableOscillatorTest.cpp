#include "dsp/DcBlocker.h"
#include "dsp/HalfbandDecimator.h"
#include "dsp/WavetableOscillator.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double pi = 3.141592653589793238;

// Plain arrays for the eight inputs and three outputs of n samples.
struct Blocks
{
    explicit Blocks (int count) : n (count) {}

    void process (WavetableOscillator& osc, const WavetableOscillator::Settings& settings, double sampleRate = 48000.0)
    {
        osc.process (settings,
                     { pitch.data(), warp.data(), morph.data(), modPitch.data(), index.data(), fm.data(), modFm.data(),
                       sync.data() },
                     { final.data(), sine.data(), modulator.data() }, n, sampleRate);
    }

    int n;
    std::vector<float> pitch = std::vector<float> ((size_t) n), warp = pitch, morph = pitch, modPitch = pitch,
                       index = pitch, fm = pitch, modFm = pitch, sync = pitch;
    std::vector<float> final = pitch, sine = pitch, modulator = pitch;
};

TEST (WavetableOscillator, TablesHoldOneCycleEach)
{
    const WavetableOscillator osc;
    constexpr int size = WavetableOscillator::tableSize;

    for (int i = 0; i < size; i += 17)
    {
        const double x = (double) i / size * 2.0 - 1.0;
        ASSERT_NEAR (osc.tables[0][(size_t) i], std::sin (pi * x), 2.0e-6) << i;
        ASSERT_NEAR (osc.tables[4][(size_t) i], 0.9 * std::tanh (2.5 * std::sin (pi * x)), 2.0e-6) << i;
    }

    // Memory A, B, C: steps of 8, 3 and 1 samples within ±0.8.
    const int stepLengths[] = { 8, 3, 1 };
    for (int k = WavetableOscillator::firstMemoryTable; k < WavetableOscillator::numTables; ++k)
    {
        const auto& t = osc.tables[(size_t) k];
        const int length = stepLengths[k - WavetableOscillator::firstMemoryTable];
        int changes = 0;
        for (int i = 1; i < size; ++i)
        {
            ASSERT_LE (std::abs (t[(size_t) i]), 0.8f);
            if (i % length != 0)
                ASSERT_EQ (t[(size_t) i], t[(size_t) i - 1]) << k << " at " << i;
            else
                changes += t[(size_t) i] != t[(size_t) i - 1] ? 1 : 0;
        }
        EXPECT_GT (changes, size / length / 2) << k;
    }
}

TEST (WavetableOscillator, CarrierAndModulatorFrequencies)
{
    struct Case
    {
        bool lowRange, tracking;
        float modFreq, coarse, pitchVolts;
        double carrierHz, modulatorHz;
    };

    const Case cases[] = {
        { false, true, 440.0f, 261.6256f, 0.0f, 261.6256, 261.6256 }, // defaults: at the carrier
        { false, true, 880.0f, 100.0f, 1.2f, 200.0, 400.0 },          // tracking follows the pitch input
        { true, false, 2700.0f, 100.0f, 0.0f, 100.0, 25.0 },          // Low: knob / 108
        { false, false, 1000.0f, 100.0f, 30.0f, 409600.0, 1000.0 },   // carrier held to 0.4 sr below
    };

    for (const auto& c : cases)
    {
        WavetableOscillator osc;
        osc.reset (48000.0);
        WavetableOscillator::Settings settings;
        settings.lowRange = c.lowRange;
        settings.tracking = c.tracking;
        settings.modFreqHz = c.modFreq;
        settings.tuning.coarseHz = c.coarse;

        Blocks blocks (48000);
        std::fill (blocks.pitch.begin(), blocks.pitch.end(), c.pitchVolts);
        blocks.process (osc, settings);

        if (c.carrierHz < 19200.0)
            EXPECT_NEAR (test::zeroCrossingFrequency (blocks.sine, 48000.0, 0, blocks.n), c.carrierHz,
                         c.carrierHz * 5.0e-4);
        else
        {
            // Clamped to 0.4 x 48 kHz: one sample moves the phase 0.4 of a cycle.
            const float before = osc.core.phase;
            Blocks one (1);
            one.pitch[0] = c.pitchVolts;
            one.process (osc, settings);
            EXPECT_NEAR (osc.core.phase - before + (osc.core.phase < before ? 1.0 : 0.0), 0.4, 1.0e-4);
        }
        EXPECT_NEAR (test::zeroCrossingFrequency (blocks.modulator, 48000.0, 0, blocks.n), c.modulatorHz,
                     c.modulatorHz * 5.0e-4);
    }
}

// The oscillator as written, in double precision with the library's sin, tanh and exp2: one
// output sample of the final signal per call, with the second half's carrier sine and modulator.
// The tables, the decimator and the DC blocker are the shared, separately tested ones.
class ReferenceOscillator
{
public:
    ReferenceOscillator (const WavetableOscillator& source, const WavetableOscillator::Settings& knobs, double rate) :
        tables (source.tables), s (knobs), sampleRate (rate)
    {
        decimator.reset();
        dcBlocker.reset (rate);
    }

    // Inputs in volts, all 0 V but the sync.
    void step (float syncVolts, float& finalOut, float& sineOut, float& modulatorOut)
    {
        const bool high = syncVolts > 1.0f;
        if (high && ! syncHigh)
            phase = modPhase = 0.0;
        syncHigh = high;

        const double carrierHz =
            std::exp2 ((s.tuning.fineSemitones + s.tuning.transposeSemitones) / 12.0) * s.tuning.coarseHz;
        const double maxF = 0.4 * sampleRate, halfInvSr = 0.5 / sampleRate;
        double mf = s.modFreqHz * (s.lowRange ? 1.0 / 108.0 : 1.0);
        if (s.tracking)
            mf *= carrierHz / 440.0;
        mf = std::clamp (mf, 0.01, maxF);
        const int tA = s.tableA, tB = s.tableB;
        const double depth = std::clamp (s.index * 0.1, 0.0, 1.0);

        double x[2], sine = 0.0, h = 0.0;
        for (double& value : x)
        {
            modPhase += mf * halfInvSr;
            modPhase -= std::floor (modPhase);
            const double p = 2.0 * pi * modPhase;
            h = s.modWave < 0.5
                    ? std::sin (p)
                    : (s.modWave < 1.5 ? 1.0 - std::abs (modPhase - 0.5) * 4.0 : std::tanh (8.0 * std::sin (p)));
            const double mod = h * depth;

            double u = carrierHz * (s.pitchMod ? std::exp2 (2.0 * mod) : 1.0);
            u = std::clamp (u, 0.01, maxF);
            phase += u * halfInvSr;
            if (phase >= 1.0)
            {
                phase -= 1.0;
                if (s.syncMode == WavetableOscillator::syncHard)
                    modPhase = 0.0;
            }
            if (s.syncMode == WavetableOscillator::syncSoft)
            {
                const double d = phase - modPhase;
                const double pulled = (d - std::round (d)) * 0.003 + modPhase;
                modPhase = pulled - std::floor (pulled);
            }

            sine = std::sin (2.0 * pi * phase);
            const double w = std::clamp (s.warp + (s.warpMod ? 5.0 * mod : 0.0), 0.0, 10.0);
            const double mo = std::clamp ((s.morph + (s.morphMod ? 5.0 * mod : 0.0)) * 0.1, 0.0, 1.0);
            const double drive = (w * 0.65 + 1.0) * sine;
            const double a = read (tA, drive), b = read (tB, drive);
            value = (b - a) * mo + a;
        }

        const double y = dcBlocker.process (decimator.process ((float) x[0], (float) x[1]));
        finalOut = (float) std::clamp (s.level * y * 0.5, -5.0, 5.0);
        sineOut = (float) (5.0 * sine);
        modulatorOut = (float) (5.0 * h);
    }

private:
    double read (int table, double drive) const
    {
        double pos = (drive * 0.5 + 0.5) * WavetableOscillator::tableSize;
        pos -= std::floor (pos / WavetableOscillator::tableSize) * WavetableOscillator::tableSize;
        const int i0 = std::min ((int) pos, WavetableOscillator::tableSize - 1);
        const auto& t = tables[(size_t) table];
        const double here = t[(size_t) i0], next = t[(size_t) ((i0 + 1) % WavetableOscillator::tableSize)];
        return here + (next - here) * (pos - i0);
    }

    const std::array<WavetableOscillator::Table, WavetableOscillator::numTables>& tables;
    WavetableOscillator::Settings s;
    double sampleRate, phase = 0.0, modPhase = 0.0;
    bool syncHigh = false;
    HalfbandDecimator decimator;
    DcBlocker dcBlocker;
};

// The square root of the power spectrum's second moment, from the signal's slope: a measure of
// brightness that needs no transform.
double rmsFrequency (const std::vector<float>& x, double sampleRate, int from, int to)
{
    double slope = 0.0, level = 0.0;
    for (int i = from + 1; i < to; ++i)
    {
        const double d = (double) x[(size_t) i] - x[(size_t) i - 1];
        slope += d * d;
        level += (double) x[(size_t) i] * x[(size_t) i];
    }
    return std::sqrt (slope / level) * sampleRate / (2.0 * pi);
}

// The oscillator uses fast approximations of the modulator's wave, the exponential and the sine;
// with pitch modulation they feed back into the phases, whose samples then drift away from the
// exact maths over seconds while the sound stays the same. Measured over two seconds against the
// exact maths in double precision: level, brightness, the carrier's mean frequency and the
// modulator's level.
TEST (WavetableOscillator, BehavesAsTheExactMathsWithAndWithoutPitchModulation)
{
    struct Case
    {
        const char* what;
        int tableA, tableB, wave, sync;
        bool lowRange, tracking;
        float modFreqHz, coarse, index, warp, morph;
        bool pitchMod, warpMod, morphMod;
    };

    using Osc = WavetableOscillator;
    const Case cases[] = {
        { "vibrato: sine at 5 Hz", 0, 1, 0, Osc::syncOff, true, false, 540.0f, 220.0f, 3.0f, 1.0f, 3.0f, true, false,
          false },
        { "tracked sine at 2x: FM-like", 3, 1, 0, Osc::syncOff, false, true, 880.0f, 150.0f, 4.0f, 2.0f, 3.0f, true,
          false, false },
        { "square, hard sync, all destinations", 1, 4, 2, Osc::syncHard, false, false, 700.0f, 180.0f, 5.0f, 3.0f, 5.0f,
          true, true, true },
        { "triangle, soft sync", 0, 2, 1, Osc::syncSoft, false, false, 250.0f, 200.0f, 7.0f, 1.0f, 3.0f, true, false,
          false },
        { "square, soft sync, all destinations", 3, 4, 2, Osc::syncSoft, false, true, 440.0f, 261.6256f, 5.0f, 1.0f,
          3.0f, true, true, true },
        { "memory tables, square, soft sync, full depth", 5, 6, 2, Osc::syncSoft, false, true, 440.0f, 261.6256f, 10.0f,
          1.0f, 3.0f, true, true, true },
        { "no pitch modulation: soft sync, warp by a square", 0, 3, 2, Osc::syncSoft, false, false, 310.0f, 200.0f,
          5.0f, 2.0f, 5.0f, false, true, false },
        { "no pitch modulation: defaults", 0, 1, 0, Osc::syncOff, false, true, 440.0f, 261.6256f, 0.0f, 1.0f, 3.0f,
          false, false, false },
    };

    const double sr = 48000.0;
    const int n = 96000, from = 9600;

    for (const auto& c : cases)
    {
        Osc::Settings settings;
        settings.tableA = c.tableA;
        settings.tableB = c.tableB;
        settings.modWave = (float) c.wave;
        settings.syncMode = c.sync;
        settings.lowRange = c.lowRange;
        settings.tracking = c.tracking;
        settings.modFreqHz = c.modFreqHz;
        settings.tuning.coarseHz = c.coarse;
        settings.index = c.index;
        settings.warp = c.warp;
        settings.morph = c.morph;
        settings.pitchMod = c.pitchMod;
        settings.warpMod = c.warpMod;
        settings.morphMod = c.morphMod;

        Osc osc;
        osc.reset (sr);
        Blocks blocks (n);
        blocks.process (osc, settings, sr);

        ReferenceOscillator exact (osc, settings, sr);
        std::vector<float> final ((size_t) n), sine ((size_t) n), modulator ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
            exact.step (0.0f, final[i], sine[i], modulator[i]);

        // Level and brightness of the final output (the stepped Memory tables make brightness
        // the most sensitive), the carrier's mean frequency (within 0.2 cent) and the
        // modulator's level.
        EXPECT_NEAR (test::rms (blocks.final, from, n), test::rms (final, from, n), 0.01 * test::rms (final, from, n))
            << c.what;
        EXPECT_NEAR (rmsFrequency (blocks.final, sr, from, n), rmsFrequency (final, sr, from, n),
                     0.02 * rmsFrequency (final, sr, from, n))
            << c.what;
        const double carrierHz = test::zeroCrossingFrequency (sine, sr, from, n);
        EXPECT_NEAR (test::zeroCrossingFrequency (blocks.sine, sr, from, n), carrierHz, 1.0e-4 * carrierHz) << c.what;
        EXPECT_NEAR (test::rms (blocks.modulator, from, n), test::rms (modulator, from, n), 5.0e-3) << c.what;
    }
}

TEST (WavetableOscillator, SyncEdgeRestartsAndOutputStaysWithinFiveVolts)
{
    WavetableOscillator::Settings settings;
    settings.tracking = false;
    settings.modFreqHz = 700.0f;

    // A rising edge above 1 V at sample 300: from there the outputs repeat a fresh start.
    WavetableOscillator fresh, synced;
    fresh.reset (48000.0);
    synced.reset (48000.0);
    Blocks reference (400), edge (700);
    reference.process (fresh, settings);
    for (int i = 300; i < 700; ++i)
        edge.sync[(size_t) i] = 1.5f;
    edge.process (synced, settings);

    for (int j = 0; j < 400; ++j)
    {
        ASSERT_EQ (edge.sine[(size_t) (300 + j)], reference.sine[(size_t) j]) << j;
        ASSERT_EQ (edge.modulator[(size_t) (300 + j)], reference.modulator[(size_t) j]) << j;
    }

    // High from 60 up to the end of a 64-sample stretch, a whole stretch low, high again from 192:
    // one restart at 60 (none where a high sync carries on) and another at 192.
    WavetableOscillator again, twice;
    again.reset (48000.0);
    twice.reset (48000.0);
    Blocks longer (508), edges (700);
    longer.process (again, settings);
    for (int i = 0; i < 700; ++i)
        edges.sync[(size_t) i] = (i >= 60 && i < 128) || i >= 192 ? 2.0f : 0.5f;
    edges.process (twice, settings);

    for (const auto& [from, to] : { std::pair { 60, 192 }, std::pair { 192, 700 } })
        for (int j = 0; j < to - from; ++j)
        {
            ASSERT_EQ (edges.sine[(size_t) (from + j)], longer.sine[(size_t) j]) << from << " + " << j;
            ASSERT_EQ (edges.modulator[(size_t) (from + j)], longer.modulator[(size_t) j]) << from << " + " << j;
        }

    // Extreme knobs and hostile inputs: finite and within ±5 V, and reset starts everything again.
    settings.level = 10.0f;
    settings.warp = 10.0f;
    settings.pitchMod = settings.warpMod = settings.morphMod = true;
    settings.index = 10.0f;
    settings.fm = 1.0f;
    settings.syncMode = WavetableOscillator::syncSoft;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1.0e30f,
                          100.0f, -10.0f };
    Blocks hostile (4096);
    for (int i = 0; i < hostile.n; ++i)
        for (auto* input : { &hostile.pitch, &hostile.warp, &hostile.morph, &hostile.modPitch, &hostile.index,
                             &hostile.fm, &hostile.modFm, &hostile.sync })
            (*input)[(size_t) i] = bad[(size_t) ((i / 5) % 5)];
    hostile.process (synced, settings, 192000.0);

    for (const auto* out : { &hostile.final, &hostile.sine, &hostile.modulator })
        for (const float v : *out)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 5.0f) << v;

    synced.reset (44100.0);
    EXPECT_EQ (synced.core.phase, 0.0f);
    EXPECT_EQ (synced.core.modPhase, 0.0f);
    EXPECT_FALSE (synced.syncHigh);
    EXPECT_EQ (synced.dcBlocker.yPrev, 0.0f);
    EXPECT_EQ (synced.core.decimator.delayB, 0.0f);
}

// The AVX2 compilation does the SSE2 one's operations in the same order, so the samples agree to
// the last bit (on a processor without AVX2 both calls run SSE2). Every phase loop (pitch
// modulation and soft sync on and off), hard sync, each modulator wave and a scanning Memory
// table, with every input moving, a non-finite reading and blocks ending in a partial stretch.
TEST (WavetableOscillator, BothVectorWidthsRenderTheSameSamples)
{
    struct Case
    {
        bool pitchMod;
        int syncMode;
        float modWave;
        int tableA, tableB;
    };
    const Case cases[] = {
        { false, WavetableOscillator::syncOff, 0.0f, 0, 3 },  { true, WavetableOscillator::syncOff, 1.0f, 1, 4 },
        { false, WavetableOscillator::syncSoft, 2.0f, 2, 0 }, { true, WavetableOscillator::syncSoft, 0.0f, 3, 1 },
        { true, WavetableOscillator::syncHard, 2.0f, 4, 2 },  { false, WavetableOscillator::syncOff, 1.0f, 6, 7 },
    };
    constexpr int count = 203;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (&c - cases);
        WavetableOscillator::Settings settings;
        settings.pitchMod = c.pitchMod;
        settings.syncMode = c.syncMode;
        settings.modWave = c.modWave;
        settings.tableA = c.tableA;
        settings.tableB = c.tableB;
        settings.index = 6.0f;
        settings.warpMod = settings.morphMod = true;
        settings.fm = 0.4f;
        settings.modFm = -0.3f;

        Blocks blocks[2] { Blocks (count), Blocks (count) };
        WavetableOscillator osc[2];
        for (int w = 0; w < 2; ++w)
        {
            osc[w].reset (48000.0);
            Blocks& b = blocks[w];
            for (int i = 0; i < count; ++i)
            {
                b.pitch[(size_t) i] = (float) std::sin (0.011 * i);
                b.warp[(size_t) i] = (float) (5.0 * std::sin (0.02 * i));
                b.morph[(size_t) i] = (float) (4.0 * std::sin (0.013 * i + 1.0));
                b.modPitch[(size_t) i] = (float) (1.5 * std::sin (0.017 * i));
                b.index[(size_t) i] = (float) (3.0 * std::sin (0.007 * i));
                b.fm[(size_t) i] = (float) (5.0 * std::sin (0.3 * i));
                b.modFm[(size_t) i] = (float) (5.0 * std::sin (0.21 * i));
                b.sync[(size_t) i] = (i / 37) % 2 == 0 ? 5.0f : 0.0f;
            }
            b.fm[100] = std::numeric_limits<float>::quiet_NaN();
        }

        for (int round = 0; round < 3; ++round)
        {
            for (int w = 0; w < 2; ++w)
            {
                Blocks& b = blocks[w];
                osc[w].process (settings,
                                { b.pitch.data(), b.warp.data(), b.morph.data(), b.modPitch.data(), b.index.data(),
                                  b.fm.data(), b.modFm.data(), b.sync.data() },
                                { b.final.data(), b.sine.data(), b.modulator.data() }, count, 48000.0, w == 1);
            }
            EXPECT_EQ (blocks[0].final, blocks[1].final);
            EXPECT_EQ (blocks[0].sine, blocks[1].sine);
            EXPECT_EQ (blocks[0].modulator, blocks[1].modulator);
        }
        EXPECT_EQ (osc[0].core.phase, osc[1].core.phase);
        EXPECT_EQ (osc[0].core.modPhase, osc[1].core.modPhase);
    }
}

} // namespace
} // namespace tulvex::dsp
