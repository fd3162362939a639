#include "dsp/ModuleRules.h"
#include "modules/UncertaintyDrive.h"
#include "support/ModuleChecks.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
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

using Drive = UncertaintyDrive; // ports named by its enums

using Recording = std::vector<std::vector<float>>; // one per output
using test::InputFn;
using test::mean;
using test::rms;

// One UncertaintyDrive on its own parameter state; record () renders whole blocks per output.
struct Rig : test::ModuleRig<UncertaintyDrive>
{
    explicit Rig (double rate = 48000.0, int block = 256) : ModuleRig ("souA", rate, block) {}
};

// The module's generator replayed on its own: draw d (1-based) after a prepare.
std::vector<float> draws (int count)
{
    uint64_t state = UncertaintyDrive::seed;
    std::vector<float> values (1); // index 0 unused
    for (int i = 0; i < count; ++i)
        values.push_back (xorshiftStar (state));
    return values;
}

// A trigger every `period` samples, high for the first half of each period.
InputFn pulsesOn (int port, int period)
{
    return [port, period] (int p, int i) { return p == port && i % period < period / 2 ? 5.0f : 0.0f; };
}

void fft (std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap (a[i], a[j]);
    }

    for (size_t length = 2; length <= n; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * pi / (double) length);
        for (size_t i = 0; i < n; i += length)
        {
            std::complex<double> w (1.0);
            for (size_t k = 0; k < length / 2; ++k)
            {
                const auto u = a[i + k], v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
                w *= step;
            }
        }
    }
}

// Average power spectral density of x (Hann-windowed segments of 8192), per bin.
std::vector<double> spectrum (const std::vector<float>& x)
{
    constexpr size_t size = 8192;
    std::vector<double> power (size / 2, 0.0);
    std::vector<std::complex<double>> segment (size);
    int segments = 0;

    for (size_t start = 0; start + size <= x.size(); start += size, ++segments)
    {
        for (size_t i = 0; i < size; ++i)
            segment[i] = (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / size)) * (double) x[start + i];
        fft (segment);
        for (size_t k = 0; k < size / 2; ++k)
            power[k] += std::norm (segment[k]);
    }

    for (auto& p : power)
        p /= segments;
    return power;
}

// Mean power of the octave band around centre Hz, in dB.
double bandLevel (const std::vector<double>& power, double centre, double sampleRate)
{
    const double binHz = sampleRate / (2.0 * (double) power.size());
    const auto lo = (size_t) std::ceil (centre / std::sqrt (2.0) / binHz);
    const auto hi = (size_t) std::floor (centre * std::sqrt (2.0) / binHz);

    double sum = 0.0;
    for (size_t k = lo; k <= hi; ++k)
        sum += power[k];
    return 10.0 * std::log10 (sum / (double) (hi - lo + 1));
}

TEST (UncertaintyDrive, FirstWhiteSamplesAfterPrepare)
{
    Rig rig;

    // 5 (2r - 1) for the first draws from the seed 0x9E3779B97F4A7C15.
    const float expected[] = { -4.472092f, -1.688797f, 1.573173f, -0.100396f,
                               0.658087f,  1.168031f,  3.335915f, -0.964967f };

    const auto first = rig.record (8)[Drive::whiteOut];
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_NEAR (first[i], expected[i], 2.0e-6f) << i;

    // A new prepare replays the same stream, at any rate.
    rig.record (5000);
    rig.module.prepare (96000.0, 64);
    EXPECT_EQ (rig.module.rngState, UncertaintyDrive::seed);

    const auto again = rig.record (8)[Drive::whiteOut];
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_NEAR (again[i], expected[i], 2.0e-6f) << i;

    // Before any prepare the state is the constructor's 1.
    test::BareState bare;
    const UncertaintyDrive unprepared (bare.state, "souA");
    EXPECT_EQ (unprepared.rngState, 1u);
}

TEST (UncertaintyDrive, NoiseRangesAndLevels)
{
    Rig rig;
    const auto out = rig.record (1 << 19);

    struct Case
    {
        Drive::OutputId output;
        double rms, tolerance;
    };

    const Case cases[] = {
        { Drive::whiteOut, 5.0 / std::sqrt (3.0), 0.01 }, // uniform over +-5 V
        { Drive::pinkOut, 0.675, 0.03 },                  // the filter's gain, x 0.11 x 5
        { Drive::redOut, 1.034, 0.06 },                   // 40 x the one-pole's level
    };

    for (const auto& c : cases)
    {
        const auto& x = out[(size_t) c.output];
        const auto range = std::minmax_element (x.begin(), x.end());

        EXPECT_GE (*range.first, -5.0f) << c.output;
        EXPECT_LE (*range.second, 5.0f) << c.output;
        EXPECT_NEAR (rms (x), c.rms, c.tolerance) << c.output;
        EXPECT_NEAR (mean (x), 0.0, c.output == Drive::whiteOut ? 0.01 : 0.1) << c.output;
    }

    // White spans its whole range.
    const auto white = std::minmax_element (out[Drive::whiteOut].begin(), out[Drive::whiteOut].end());
    EXPECT_LT (*white.first, -4.999f);
    EXPECT_GT (*white.second, 4.999f);

    // Pink is hardly ever clipped at this gain.
    int clipped = 0;
    for (const float v : out[Drive::pinkOut])
        clipped += std::abs (v) >= 5.0f ? 1 : 0;
    EXPECT_LT (clipped, 5);
}

TEST (UncertaintyDrive, NoiseSpectralSlopes)
{
    const double sr = 48000.0;
    Rig rig (sr);
    const auto out = rig.record (8192 * 96);

    struct Case
    {
        Drive::OutputId output;
        double fromHz, toHz; // octave-band centres, 2^k apart
        double dbPerOctave, tolerance;
    };

    const Case cases[] = {
        { Drive::whiteOut, 80.0, 10240.0, 0.0, 0.2 },
        { Drive::redOut, 320.0, 2560.0, -6.0, 0.4 }, // above the one-pole's 31 Hz corner
        { Drive::pinkOut, 40.0, 640.0, -4.1, 0.4 },  // between white and red
        { Drive::pinkOut, 80.0, 1280.0, -4.6, 0.4 },
    };

    for (const auto& c : cases)
    {
        const auto power = spectrum (out[(size_t) c.output]);
        const double octaves = std::log2 (c.toHz / c.fromHz);
        const double slope = (bandLevel (power, c.toHz, sr) - bandLevel (power, c.fromHz, sr)) / octaves;
        EXPECT_NEAR (slope, c.dbPerOctave, c.tolerance) << c.output << " from " << c.fromHz << " to " << c.toHz;
    }
}

// Renders until "fluct1" leaves its starting 5 V; returns that sample's index (or -1).
int firstMove (Rig& rig, float rateVolts, int limit)
{
    const InputFn cv = [rateVolts] (int port, int) { return port == Drive::rateCv1In ? rateVolts : 0.0f; };

    for (int start = 0; start < limit; start += rig.blockSize)
    {
        const auto fluct = rig.record (rig.blockSize, cv, start)[Drive::fluct1Out];
        for (size_t i = 0; i < fluct.size(); ++i)
            if (fluct[i] != 5.0f)
                return start + (int) i;
    }

    return -1;
}

TEST (UncertaintyDrive, SmoothRandomHoldsForItsFirstPeriod)
{
    struct Case
    {
        double sampleRate;
        float rate, rateVolts;
        double periodSamples, tolerance;
    };

    const Case cases[] = {
        // Single-precision phase steps round the same way every sample: a 0.2 % error at 1 Hz.
        { 48000.0, 1.0f, 0.0f, 48000.0, 2.0e-3 },
        { 48000.0, 1.0f, 10.0f, 24000.0, 2.0e-3 }, // +10 V doubles the rate
        { 44100.0, 2.0f, -5.0f, 44100.0, 2.0e-3 }, // -5 V halves it
        { 96000.0, 25.0f, 10.0f, 1920.0, 2.0e-3 }, // 50 Hz ceiling
        { 96000.0, 25.0f, 100.0f, 1920.0, 2.0e-3 },
        { 192000.0, 20.0f, nan, 9600.0, 2.0e-3 }, // non-finite reads as 0 V
        // Stopped at the 0.01 Hz floor: 100 s. A step of 2e-7 is 3.5 units in the last place
        // of a float phase above 0.5, and rounds to 3: the period comes out 8 % long.
        { 48000.0, 0.05f, -10.0f, 4.8e6, 0.1 },
    };

    for (const auto& c : cases)
    {
        Rig rig (c.sampleRate, 4096);
        rig.set (".rate1", c.rate);

        const int moved = firstMove (rig, c.rateVolts, (int) (c.periodSamples * 1.2));
        EXPECT_NEAR (moved, c.periodSamples, c.periodSamples * c.tolerance) << c.rate << " Hz, " << c.rateVolts << " V";
    }

    // Both smooth randoms sit at 5 V, and the LEDs at 0.5, until their periods end.
    Rig rig;
    const auto out = rig.record (15000);
    for (const auto output : { Drive::fluct1Out, Drive::fluct2Out })
        for (const float v : out[output])
            ASSERT_EQ (v, 5.0f);
    EXPECT_EQ (rig.module.fluctLeds[0].load(), 0.5f);
    EXPECT_EQ (rig.module.fluctLeds[1].load(), 0.5f);

    // Then "fluct2" (3 Hz) moves in a straight line towards its new target.
    const auto later = rig.record (8000)[Drive::fluct2Out];
    int moved = 0;
    while (later[(size_t) moved] == 5.0f)
        ++moved;
    const double slope = later[(size_t) moved + 1000] - later[(size_t) moved + 999];
    for (int i = moved + 1; i < moved + 4000; ++i)
        ASSERT_NEAR (later[(size_t) i] - later[(size_t) i - 1], slope, 1.0e-4);
    EXPECT_NEAR (rig.module.fluctLeds[1].load(), later.back() / 10.0f, 1.0e-6f);
}

TEST (UncertaintyDrive, DrawsComeInAFixedOrder)
{
    // Per sample: the noise, then new fluct targets, then qrv, srv1 and srv2 on their edges.
    const auto r = draws (2000);
    const double sr = 48000.0;

    Rig rig (sr);
    rig.set (".n", 6.0f);
    rig.set (".skew", 5.0f); // srv = r x 10
    rig.set (".rate1", 25.0f);

    // All three triggers rise at sample 10; fluct1 runs at 50 Hz (960 samples).
    const InputFn inputs = [] (int port, int i) {
        if (port == Drive::rateCv1In)
            return 10.0f;
        return port >= Drive::qrvPulseIn && i >= 10 ? 5.0f : 0.0f;
    };
    const auto out = rig.record (2000, inputs);

    // Samples 0..10 take draws 1..11 for noise; qrv takes 12, srv1 13, srv2 14; sample 11's
    // noise is draw 15.
    EXPECT_NEAR (out[Drive::whiteOut][10], 5.0f * (2.0f * r[11] - 1.0f), 1.0e-5f);
    EXPECT_NEAR (out[Drive::qrvOut][10], (float) ((int) (r[12] * 64.0f) % 64) / 63.0f * 10.0f, 1.0e-5f);
    EXPECT_NEAR (out[Drive::srv1Out][10], r[13] * 10.0f, 1.0e-5f);
    EXPECT_NEAR (out[Drive::srv2Out][10], r[14] * 10.0f, 1.0e-5f);
    EXPECT_NEAR (out[Drive::whiteOut][11], 5.0f * (2.0f * r[15] - 1.0f), 1.0e-5f);
    EXPECT_EQ (out[Drive::qrvOut][9], 0.0f);

    // fluct1's first tick (about sample 959) takes the draw after that sample's noise.
    int tick = 0;
    while (out[Drive::fluct1Out][(size_t) tick] == 5.0f)
        ++tick;
    ASSERT_NEAR (tick, 959, 2);

    const int noiseDrawsSoFar = 3 + tick + 1; // three held-value draws at sample 10
    const double target = r[(size_t) noiseDrawsSoFar + 1];
    const double increment = 50.0 / sr;
    const double step = out[Drive::fluct1Out][(size_t) tick + 1] - out[Drive::fluct1Out][(size_t) tick];
    EXPECT_NEAR (0.5 + step / (10.0 * increment), target, 2.0e-3); // the line's slope gives its target
    EXPECT_NEAR (out[Drive::whiteOut][(size_t) tick + 1], 5.0f * (2.0f * r[(size_t) noiseDrawsSoFar + 2] - 1.0f),
                 1.0e-5f);
}

TEST (UncertaintyDrive, QuantisedRandomTakesTwoToTheNLevels)
{
    for (const int levelsExponent : { 1, 3, 6 })
    {
        Rig rig;
        rig.set (".n", (float) levelsExponent);
        const int levels = 1 << levelsExponent;
        const double step = 10.0 / (levels - 1);

        const auto out = rig.record (4 * 4000, pulsesOn (Drive::qrvPulseIn, 4));
        const auto& qrv = out[Drive::qrvOut];

        std::set<long> seen;
        for (size_t i = 0; i < qrv.size(); ++i)
        {
            const double k = qrv[i] / step;
            ASSERT_NEAR (k, std::round (k), 1.0e-4) << "N " << levelsExponent << " at " << i;
            ASSERT_GE (qrv[i], 0.0f);
            ASSERT_LE (qrv[i], 10.0f);
            seen.insert (std::lround (k));

            // A new value only on a rising edge (every fourth sample from 0).
            if (i % 4 != 0 && i > 0)
            {
                ASSERT_EQ (qrv[i], qrv[i - 1]) << i;
            }
        }

        EXPECT_EQ ((int) seen.size(), levels) << "N " << levelsExponent;
    }

    // A trigger sitting at exactly 2.5 V is low.
    Rig rig;
    const auto out =
        rig.record (100, [] (int port, int i) { return port == Drive::qrvPulseIn && i % 4 < 2 ? 2.5f : 0.0f; });
    for (const float v : out[Drive::qrvOut])
        ASSERT_EQ (v, 0.0f);
}

TEST (UncertaintyDrive, SkewShapesTheHeldRandoms)
{
    struct Case
    {
        float skew;
        double mean, fractionBelowQuarter; // of 10 V
    };

    const Case cases[] = {
        { 10.0f, 2.0, std::pow (0.25, 0.25) }, // r^4: clusters near 0 V
        { 5.0f, 5.0, 0.25 },                   // uniform
        { 0.0f, 8.0, std::pow (0.25, 4.0) },   // r^0.25: clusters near 10 V
    };

    for (const auto& c : cases)
    {
        Rig rig;
        rig.set (".skew", c.skew);

        // Both trigger inputs, at different paces.
        const auto out = rig.record (4 * 4000, [] (int port, int i) {
            if (port == Drive::srvPulse1In)
                return i % 4 < 2 ? 5.0f : 0.0f;
            return port == Drive::srvPulse2In && i % 6 < 3 ? 5.0f : 0.0f;
        });

        for (const auto output : { Drive::srv1Out, Drive::srv2Out })
        {
            const int period = output == Drive::srv1Out ? 4 : 6;
            std::vector<float> held;
            for (size_t i = 0; i < out[output].size(); i += (size_t) period)
                held.push_back (out[output][i]);

            const auto below = std::count_if (held.begin(), held.end(), [] (float v) { return v < 2.5f; });
            EXPECT_NEAR (mean (held), c.mean, 0.2) << "skew " << c.skew << " output " << output;
            EXPECT_NEAR ((double) below / (double) held.size(), c.fractionBelowQuarter, 0.03) << "skew " << c.skew;

            const auto range = std::minmax_element (held.begin(), held.end());
            EXPECT_GE (*range.first, 0.0f);
            EXPECT_LT (*range.second, 10.0f);
        }
    }
}

TEST (UncertaintyDrive, HeldValuesSurvivePrepareAndClearOnReset)
{
    Rig rig;
    const auto triggered =
        rig.record (4, [] (int port, int i) { return port >= Drive::qrvPulseIn && i == 1 ? 5.0f : 0.0f; });
    const float qrv = triggered[Drive::qrvOut].back(), srv1 = triggered[Drive::srv1Out].back(),
                srv2 = triggered[Drive::srv2Out].back();
    ASSERT_GT (qrv + srv1 + srv2, 0.0f);

    // prepare keeps the held values but starts the noise and smooth randoms again.
    rig.record (30000);
    rig.module.prepare (48000.0, 256);
    EXPECT_EQ (rig.module.fluctLeds[0].load(), 0.0f);
    const auto kept = rig.record (16);
    EXPECT_EQ (kept[Drive::qrvOut][0], qrv);
    EXPECT_EQ (kept[Drive::srv1Out][15], srv1);
    EXPECT_EQ (kept[Drive::srv2Out][15], srv2);
    EXPECT_EQ (kept[Drive::fluct1Out][15], 5.0f);
    EXPECT_NEAR (kept[Drive::whiteOut][0], -4.472092f, 2.0e-6f);

    // The level "qrv" takes for a draw r with the default N = 3.
    const auto qrvFor = [] (float r) { return (float) ((int) (r * 8.0f) % 8) / 7.0f * 10.0f; };

    // A gate held high gives one value only...
    const InputFn highQrv = [] (int port, int) { return port == Drive::qrvPulseIn ? 5.0f : 0.0f; };
    rig.record (2, highQrv);
    const float heldHigh = rig.module.qrvValue;
    rig.record (10, highQrv);
    EXPECT_EQ (rig.module.qrvValue, heldHigh);

    // ...until prepare restarts the edge detectors: then it triggers again, with the second draw
    // of the new stream (the first is the sample's noise).
    rig.module.prepare (48000.0, 256);
    const auto afterPrepare = rig.record (1, highQrv);
    EXPECT_EQ (afterPrepare[Drive::qrvOut][0], qrvFor (draws (2)[2]));

    // A reset request clears the held values and the edge flags at the start of the next block:
    // srv1 and srv2 read 0 V, and the qrv gate that is still high triggers once more.
    auto state = rig.module.rngState;
    xorshiftStar (state); // this sample's noise
    const float nextQrv = qrvFor (xorshiftStar (state));

    rig.module.resetRequest.store (true);
    const auto cleared = rig.record (3, highQrv);
    EXPECT_FALSE (rig.module.resetRequest.load());
    EXPECT_EQ (cleared[Drive::srv1Out][0], 0.0f);
    EXPECT_EQ (cleared[Drive::srv2Out][0], 0.0f);
    EXPECT_EQ (cleared[Drive::qrvOut][0], nextQrv);
    EXPECT_EQ (cleared[Drive::qrvOut][2], nextQrv);
}

// Inputs that exercise everything: moving rate CVs and three trigger streams.
float busyInput (int port, int i)
{
    switch (port)
    {
        case Drive::rateCv1In: return (float) std::sin (i * 0.0003) * 10.0f;
        case Drive::rateCv2In: return (i / 5000) % 2 == 0 ? 8.0f : -3.0f;
        case Drive::qrvPulseIn: return i % 37 < 5 ? 5.0f : 0.0f;
        case Drive::srvPulse1In: return i % 101 < 50 ? 10.0f : 0.0f;
        default: return i % 13 == 0 ? 3.0f : 0.0f;
    }
}

TEST (UncertaintyDrive, InstancesAndBlockSizesGiveIdenticalOutput)
{
    // The first two sizes are the same: two separate instances.
    test::expectSameAtEveryBlockSize<Rig> ({ 512, 512, 1, 37, 4096 }, 60000, busyInput, 0.0f, [] (Rig& rig) {
        rig.set (".rate1", 20.0f);
        rig.set (".rate2", 25.0f);
        rig.set (".n", 4.0f);
        rig.set (".skew", 7.0f);
    });
}

TEST (UncertaintyDrive, FiniteAndInRangeAtExtremes)
{
    const float inputValues[] = { nan, inf, -inf, 1.0e30f, -1.0e30f, 100.0f, -100.0f, 10.0f, -10.0f, 2.6f };
    constexpr int numValues = (int) std::size (inputValues);

    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const int blockSize : { 1, 64, 512 })
            for (const float rate : { 0.05f, 25.0f })
            {
                Rig rig (sr, blockSize);
                rig.set (".rate1", rate);
                rig.set (".rate2", rate);
                rig.set (".n", rate > 1.0f ? 6.0f : 1.0f);
                rig.set (".skew", rate > 1.0f ? 10.0f : 0.0f);

                const auto out = rig.record (8192, [&] (int port, int i) {
                    return inputValues[(size_t) ((i / (3 + 7 * port) + port) % numValues)];
                });

                for (size_t k = 0; k < Drive::numOutputIds; ++k)
                    for (const float v : out[k])
                    {
                        ASSERT_TRUE (std::isfinite (v)) << sr << " block " << blockSize << " output " << k;
                        if (k <= Drive::redOut)
                            ASSERT_LE (std::abs (v), 5.0f) << sr << " output " << k;
                        else
                        {
                            ASSERT_GE (v, 0.0f) << sr << " output " << k;
                            ASSERT_LE (v, 10.0f) << sr << " output " << k;
                        }
                    }

                for (const auto& fluct : rig.module.flucts)
                {
                    EXPECT_GE (fluct.phase, 0.0f);
                    EXPECT_LT (fluct.phase, 1.0f);
                }
                for (const auto& led : rig.module.fluctLeds)
                {
                    EXPECT_GE (led.load(), 0.0f);
                    EXPECT_LE (led.load(), 1.0f);
                }
            }
}

} // namespace
} // namespace tulvex
