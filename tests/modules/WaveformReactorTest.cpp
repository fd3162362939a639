#include "modules/WaveformReactor.h"
#include "support/ModuleChecks.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

constexpr double pi = 3.141592653589793238;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

using Osc = WaveformReactor; // ports named by its enums

using test::rms;
using test::zeroCrossingFrequency;

// One oscillator on its own parameter state; record () renders whole blocks per output.
struct Rig : test::ModuleRig<WaveformReactor>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("osc1", rate, block) {}
};

// Amplitude of harmonic k (k = 0: the mean) of x[from..to) for fundamental f; the span holds
// whole periods.
double harmonic (const std::vector<float>& x, double f, double sampleRate, int k, int from, int to)
{
    std::complex<double> sum;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * std::polar (1.0, -2.0 * pi * k * f * i / sampleRate);
    return std::abs (sum) / (to - from) * (k == 0 ? 1.0 : 2.0);
}

// The folded wave 5 sin (depth sin (2 pi phi) + bias) over one period, densely sampled.
std::vector<float> idealFold (double depth, double bias)
{
    std::vector<float> wave (4096);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = (float) (5.0 * std::sin (depth * std::sin (2.0 * pi * (double) i / 4096.0) + bias));
    return wave;
}

TEST (WaveformReactor, DefaultsGiveFoldedSineAndFiveHertzModulation)
{
    Rig rig;
    const int n = 96000;
    const auto out = rig.record (n);

    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], 48000.0, 0, n), 261.63, 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::finalOut], 48000.0, 0, n), 261.63, 0.05);
    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::modoscOut], 48000.0, 0, n), 5.0, 0.01);

    EXPECT_NEAR (rms (out[Osc::sineOut], 0, n), 5.0 / std::sqrt (2.0), 0.01);
    EXPECT_NEAR (rms (out[Osc::modoscOut], 0, n), 5.0 / std::sqrt (2.0), 0.01);

    // final is 5 sin (0.75 pi sin): same level as the ideal fold and peaking at 5 V.
    EXPECT_NEAR (rms (out[Osc::finalOut], 4800, n), rms (idealFold (0.75 * pi, 0.0), 0, 4096), 0.01);
    float peak = 0.0f;
    for (int i = 4800; i < n; ++i)
        peak = std::max (peak, std::abs (out[Osc::finalOut][(size_t) i]));
    EXPECT_NEAR (peak, 5.0f, 0.02f);

    // The LED shows the last modulation value mapped to 0..1.
    EXPECT_NEAR (rig.module.modLevel.load(), (out[Osc::modoscOut].back() / 5.0f + 1.0f) * 0.5f, 1.0e-6f);
}

TEST (WaveformReactor, PitchFollowsKnobsAndPitchInput)
{
    struct Case
    {
        float coarse, fine, transpose, pitchVolts, expectedHz;
    };

    const Case cases[] = {
        { 261.63f, 0.0f, 0.0f, 0.0f, 261.63f },   { 261.63f, 0.0f, 0.0f, 1.2f, 523.26f }, // 1.2 V per octave
        { 261.63f, 0.0f, 0.0f, -1.2f, 130.815f }, { 261.63f, 0.0f, 0.0f, 0.1f, 277.19f }, // one semitone
        { 440.0f, 0.0f, 12.0f, 0.0f, 880.0f },                                            // transpose in semitones
        { 440.0f, 0.5f, 0.0f, 0.0f, 452.89f },                                            // fine half a semitone up
        { 440.0f, -1.0f, -24.0f, 0.0f, 103.83f },                                         // 25 semitones down
        { 100.0f, 0.0f, -24.0f, 0.6f, 35.355f }, // two octaves down, half an octave up
        { 3520.0f, 0.0f, 0.0f, -10.8f, 6.875f }, // pitch input is not clamped to -10 V
        { 261.63f, 0.0f, 0.0f, nan, 261.63f },   // a non-finite sample reads as 0 V
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (".coarse", c.coarse);
        rig.set (".fine", c.fine);
        rig.set (".transpose", c.transpose);

        const int n = 96000;
        const auto out = rig.record (n, [&] (int port, int) { return port == Osc::pitchIn ? c.pitchVolts : 0.0f; });

        // The single-precision phase drifts by about 0.002 Hz at the lowest frequency here.
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], 48000.0, 0, n), c.expectedHz,
                     std::max (c.expectedHz * 2.0e-4, 0.005))
            << c.coarse << " Hz, fine " << c.fine << ", transpose " << c.transpose << ", pitch " << c.pitchVolts;
    }
}

TEST (WaveformReactor, FrequencyIsClampedToPointFourFiveOfTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        float pitchVolts, expectedHz;
    };

    const Case cases[] = {
        { 48000.0, 10.0f, 21600.0f }, { 44100.0, 10.0f, 19845.0f },
        { 96000.0, 10.0f, 43200.0f }, { 48000.0, 1.0e30f, 21600.0f }, // any finite value is caught
        { 48000.0, -1.0e30f, 0.01f }, { 48000.0, -200.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.sampleRate);
        rig.set (".coarse", 3520.0f);
        rig.set (".transpose", 24.0f);

        auto pitchOnly = [&] (int port, int) { return port == Osc::pitchIn ? c.pitchVolts : 0.0f; };
        const auto out = rig.record (4096, pitchOnly);
        for (const float v : out[Osc::finalOut])
            ASSERT_TRUE (std::isfinite (v));

        // Cycles per second from the phase advanced over one output sample (the plain sine
        // aliases too close to the Nyquist rate for zero crossings).
        const float before = rig.module.phase;
        rig.record (1, pitchOnly);
        float step = rig.module.phase - before;
        if (step < 0.0f)
            step += 1.0f;

        EXPECT_NEAR (step * c.sampleRate, c.expectedHz, c.expectedHz * 1.0e-3)
            << c.sampleRate << " Hz, pitch " << c.pitchVolts;
    }
}

TEST (WaveformReactor, FoldFollowsTimbreSymmetryAndOrder)
{
    struct Case
    {
        float timbre, timbreVolts, sym, symVolts;
        int order;
        double depthOverPi, bias;
    };

    const Case cases[] = {
        { 0.0f, 0.0f, 5.0f, 0.0f, 0, 0.35, 0.0 },   { 2.5f, 0.0f, 5.0f, 0.0f, 0, 0.75, 0.0 },
        { 10.0f, 0.0f, 5.0f, 0.0f, 0, 1.95, 0.0 },  { 10.0f, 0.0f, 5.0f, 0.0f, 1, 3.35, 0.0 }, // Higher, full timbre
        { 5.0f, 0.0f, 10.0f, 0.0f, 1, 1.85, 1.1 },                                             // symmetry 10: bias +1.1
        { 0.0f, 0.0f, 0.0f, 0.0f, 0, 0.35, -1.1 },                                             // symmetry 0: bias -1.1
        { 0.0f, 5.0f, 5.0f, 0.0f, 0, 1.15, 0.0 },   // timbre input adds to the knob
        { 10.0f, 10.0f, 5.0f, 0.0f, 1, 3.35, 0.0 }, // and is clamped to 10
        { 2.5f, -20.0f, 5.0f, 0.0f, 0, 0.35, 0.0 }, // and to 0
        { 2.5f, 0.0f, 0.0f, 10.0f, 0, 0.75, 1.1 },  // symmetry input adds to the knob
        { 2.5f, 0.0f, 5.0f, 50.0f, 0, 0.75, 1.1 },  // clamped to 10 V first, then 0..10
        { 2.5f, 0.0f, 5.0f, nan, 0, 0.75, 0.0 },    // non-finite reads as 0 V
        { 2.5f, nan, 5.0f, 0.0f, 0, 0.75, 0.0 },
    };

    const double sr = 48000.0, f = 100.0;
    const int from = 4800, to = from + 48000; // 100 whole periods after settling

    for (const auto& c : cases)
    {
        Rig rig (sr);
        rig.set (".coarse", (float) f);
        rig.set (".timbre", c.timbre);
        rig.set (".sym", c.sym);
        rig.set (".order", (float) c.order);

        const auto out = rig.record (to, [&] (int port, int) {
            return port == Osc::timbreIn ? c.timbreVolts : (port == Osc::symmetryIn ? c.symVolts : 0.0f);
        });
        const auto ideal = idealFold (c.depthOverPi * pi, c.bias);

        for (int k = 0; k <= 12; ++k)
            EXPECT_NEAR (harmonic (out[Osc::finalOut], f, sr, k, from, to), harmonic (ideal, 1.0, 4096.0, k, 0, 4096),
                         0.01)
                << "harmonic " << k << ", timbre " << c.timbre << " + " << c.timbreVolts << ", sym " << c.sym << " + "
                << c.symVolts << ", order " << c.order;
    }
}

TEST (WaveformReactor, ModulationWaves)
{
    struct Case
    {
        int wave;
        double rms, risingFraction;
    };

    const Case cases[] = {
        { 0, 5.0 / std::sqrt (2.0), 0.5 }, // Sine
        { 1, 5.0 / std::sqrt (3.0), 0.5 }, // Triangle
        { 2, 5.0 / std::sqrt (3.0), 1.0 }, // Saw rises, then drops once per period
        { 3, 5.0, 0.0 },                   // Square holds
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (".modwave", (float) c.wave);
        rig.set (".modfreq", 10.0f);
        const int n = 48000;
        const auto out = rig.record (n);
        const auto& mod = out[Osc::modoscOut];

        int rising = 0;
        float peak = 0.0f;
        for (int i = 1; i < n; ++i)
        {
            rising += mod[(size_t) i] > mod[(size_t) i - 1] + 1.0e-4f ? 1 : 0;
            peak = std::max (peak, std::abs (mod[(size_t) i]));
        }

        EXPECT_NEAR (rms (mod, 0, n), c.rms, 0.01) << c.wave;
        EXPECT_NEAR ((double) rising / n, c.risingFraction, 0.01) << c.wave;
        EXPECT_NEAR (peak, 5.0f, 0.01f) << c.wave;
        EXPECT_NEAR (zeroCrossingFrequency (mod, 48000.0, 0, n), 10.0, 0.01) << c.wave;
    }

    // The modfreq input is 1.2 V per octave: 0.05 Hz with +10 V is about 16.1 Hz.
    Rig rig;
    rig.set (".modfreq", 0.05f);
    const int n = 96000;
    const auto out = rig.record (n, [] (int port, int) { return port == Osc::modfreqIn ? 10.0f : 0.0f; });
    EXPECT_NEAR (zeroCrossingFrequency (out[Osc::modoscOut], 48000.0, 0, n), 0.05 * std::exp2 (10.0 / 1.2), 0.02);
}

TEST (WaveformReactor, ModulationDestinations)
{
    const double sr = 48000.0;

    // Square at 1 Hz from phase 0: +1 for the first half second, -1 for the second.
    auto squareRig = [] (int dest, float index) {
        auto rig = std::make_unique<Rig>();
        rig->set (".modwave", 3.0f);
        rig->set (".modfreq", 1.0f);
        rig->set (".moddest", (float) dest);
        rig->set (".modindex", index);
        return rig;
    };
    const int firstFrom = 4800, firstTo = 19200, secondFrom = 28800, secondTo = 43200;

    {
        // Pitch, index 10: four times and a quarter of the frequency.
        auto rig = squareRig (1, 10.0f);
        const auto out = rig->record (48000);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, firstFrom, firstTo), 261.63 * 4.0, 0.5);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, secondFrom, secondTo), 261.63 / 4.0, 0.1);
    }
    {
        // Pitch with the index input: 5 V on the index input gives one octave each way.
        auto rig = squareRig (1, 0.0f);
        const auto out = rig->record (48000, [] (int port, int) { return port == Osc::modindexIn ? 5.0f : 0.0f; });
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, firstFrom, firstTo), 261.63 * 2.0, 0.3);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, secondFrom, secondTo), 261.63 / 2.0, 0.1);
    }
    {
        // Amp, index 10: full level, then silence.
        auto rig = squareRig (3, 10.0f);
        const auto out = rig->record (48000);
        EXPECT_NEAR (rms (out[Osc::finalOut], firstFrom, firstTo), rms (idealFold (0.75 * pi, 0.0), 0, 4096), 0.02);
        EXPECT_LT (rms (out[Osc::finalOut], secondFrom, secondTo), 1.0e-3);
        // The plain sine is not scaled by the amplitude.
        EXPECT_NEAR (rms (out[Osc::sineOut], secondFrom, secondTo), 5.0 / std::sqrt (2.0), 0.01);
    }
    {
        // Timbre, index 5, knob 0: timbre 5 (depth 1.15 pi), then -5 clamped to 0 (0.35 pi).
        auto rig = squareRig (2, 5.0f);
        rig->set (".timbre", 0.0f);
        const auto out = rig->record (48000);
        EXPECT_NEAR (rms (out[Osc::finalOut], firstFrom, firstTo), rms (idealFold (1.15 * pi, 0.0), 0, 4096), 0.02);
        EXPECT_NEAR (rms (out[Osc::finalOut], secondFrom, secondTo), rms (idealFold (0.35 * pi, 0.0), 0, 4096), 0.02);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 0, 48000), 261.63, 0.05); // pitch untouched
    }
    {
        // Off: a full index changes nothing.
        auto rig = squareRig (0, 10.0f);
        const auto out = rig->record (48000);
        EXPECT_NEAR (rms (out[Osc::finalOut], secondFrom, secondTo), rms (idealFold (0.75 * pi, 0.0), 0, 4096), 0.02);
        EXPECT_NEAR (zeroCrossingFrequency (out[Osc::sineOut], sr, 0, 48000), 261.63, 0.05);
    }
}

TEST (WaveformReactor, BlockSizeDoesNotChangeTheSignal)
{
    // Moving CVs on every input, rendered in one block and in small odd ones.
    auto inputFor = [] (int port, int i) {
        switch (port)
        {
            case Osc::pitchIn: return (float) std::sin (i * 0.001) * 2.0f;
            case Osc::timbreIn: return (float) std::sin (i * 0.0007) * 6.0f;
            case Osc::symmetryIn: return (i / 100) % 3 == 0 ? 3.0f : -2.0f;
            case Osc::modfreqIn: return (i / 333) % 2 == 0 ? 0.0f : 4.0f;
            default: return (float) (i % 500) * 0.01f;
        }
    };

    test::expectSameAtEveryBlockSize<Rig> ({ 2048, 1, 37, 512 }, 2048 * 4, inputFor, 1.0e-5f, [] (Rig& rig) {
        rig.set (".moddest", 1.0f);
        rig.set (".modwave", 2.0f);
    });
}

TEST (WaveformReactor, FiniteAndBoundedAtExtremes)
{
    struct Setting
    {
        float coarse, transpose, timbre, sym;
        int order;
        float modfreq;
        int wave, dest;
        float index;
    };

    const Setting settings[] = {
        { 3520.0f, 24.0f, 10.0f, 10.0f, 1, 1000.0f, 3, 1, 10.0f },
        { 27.5f, -24.0f, 0.0f, 0.0f, 0, 0.05f, 2, 2, 10.0f },
        { 3520.0f, 24.0f, 10.0f, 0.0f, 1, 1000.0f, 1, 3, 10.0f },
        { 1000.0f, 0.0f, 5.0f, 5.0f, 1, 1000.0f, 0, 1, 10.0f },
    };

    const float inputValues[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 10.0f, -10.0f };

    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 64, 512 })
            for (const auto& s : settings)
            {
                Rig rig (sr, blockSize);
                rig.set (".coarse", s.coarse);
                rig.set (".transpose", s.transpose);
                rig.set (".timbre", s.timbre);
                rig.set (".sym", s.sym);
                rig.set (".order", (float) s.order);
                rig.set (".modfreq", s.modfreq);
                rig.set (".modwave", (float) s.wave);
                rig.set (".moddest", (float) s.dest);
                rig.set (".modindex", s.index);

                // Each input cycles through the bad values, each at its own pace.
                const auto out = rig.record (
                    4096, [&] (int port, int i) { return inputValues[(size_t) ((i / (7 + 13 * port) + port) % 7)]; });

                // Then plain signals again: the oscillator must still run.
                const auto after = rig.record (2048);

                for (const auto* recording : { &out, &after })
                    for (size_t k = 0; k < Osc::numOutputIds; ++k)
                        for (const float v : (*recording)[k])
                        {
                            ASSERT_TRUE (std::isfinite (v)) << sr << " block " << blockSize << " output " << k;
                            // The decimator's impulse response sums to 2.46 in magnitude, so its
                            // ringing can at most scale the 5 V fold by that much.
                            ASSERT_LE (std::abs (v), k == Osc::finalOut ? 12.5f : 5.5f) << sr << " output " << k;
                        }

                EXPECT_GT (rms (after[Osc::sineOut], 0, 2048), 1.0) << sr;
                EXPECT_GE (rig.module.phase, 0.0f);
                EXPECT_LT (rig.module.phase, 1.0f);
                EXPECT_GE (rig.module.modLevel.load(), 0.0f);
                EXPECT_LE (rig.module.modLevel.load(), 1.0f);
            }
}

TEST (WaveformReactor, EmptyBlockWritesNothingAndCentresTheLed)
{
    Rig rig;
    rig.record (100);
    ASSERT_NE (rig.module.modLevel.load(), 0.5f);

    for (auto& port : rig.module.outputs)
        std::fill (port.buffer.begin(), port.buffer.end(), 123.0f);

    const float phase = rig.module.phase;
    rig.module.process (0);

    EXPECT_EQ (rig.module.modLevel.load(), 0.5f);
    EXPECT_EQ (rig.module.phase, phase);
    for (const auto& port : rig.module.outputs)
        EXPECT_EQ (port.buffer[0], 123.0f);

    // prepare resets the decimator but the phases run on.
    rig.module.prepare (96000.0, 64);
    EXPECT_EQ (rig.module.phase, phase);
    EXPECT_EQ (rig.module.decimator.delayB, 0.0f);
}

} // namespace
} // namespace tulvex
