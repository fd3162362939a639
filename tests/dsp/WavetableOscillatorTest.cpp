#include "dsp/WavetableOscillator.h"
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

} // namespace
} // namespace tulvex::dsp
