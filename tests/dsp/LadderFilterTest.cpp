#include "dsp/LadderFilter.h"
#include "dsp/CpuFeatures.h"
#include "dsp/HalfbandDecimator.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
#include <algorithm>
#include <complex>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double pi = 3.14159265358979323846;

// The linear ladder's response at f: four prewarped one-pole lowpasses H = 1 / (1 + j t),
// t = tan (pi f / fo) / tan (pi fc / fo) at the oversampled rate fo, with the resonance k
// fed back from the fourth: u = u0 / (1 + k H^4); then the mode's mix of the stage outputs.
double ladderGain (LadderFilter::Mode mode, double f, double fc, double k, double sampleRate)
{
    const double fo = 2.0 * sampleRate;
    const std::complex<double> h = 1.0 / std::complex<double> (1.0, std::tan (pi * f / fo) / std::tan (pi * fc / fo));
    const std::complex<double> u = 1.0 / (1.0 + k * std::pow (h, 4));

    switch (mode)
    {
        case LadderFilter::bandpass: return std::abs (2.0 * h * (1.0 - h) * u);
        case LadderFilter::highpass: return std::abs (std::pow (1.0 - h, 4) * u);
        case LadderFilter::notch: return std::abs ((1.0 - 2.0 * h + 2.0 * h * h) * u);
        default: return std::abs (std::pow (h, 4) * u);
    }
}

TEST (LadderFilter, SmallSignalsFollowTheLinearLadder)
{
    struct Case
    {
        LadderFilter::Mode mode;
        float resonance;
        double frequency;
    };

    const Case cases[] = {
        { LadderFilter::lowpass, 0.0f, 250.0 },   { LadderFilter::lowpass, 0.0f, 1000.0 }, // -12 dB at the cutoff
        { LadderFilter::lowpass, 0.0f, 2000.0 },  { LadderFilter::lowpass, 9.0f, 1000.0 }, // k 3.6: 2.5 x at the cutoff
        { LadderFilter::highpass, 0.0f, 250.0 },  { LadderFilter::highpass, 0.0f, 2000.0 },
        { LadderFilter::bandpass, 0.0f, 1000.0 }, { LadderFilter::bandpass, 5.0f, 400.0 },
        { LadderFilter::notch, 0.0f, 1000.0 },    { LadderFilter::notch, 0.0f, 250.0 },
    };

    const double sr = 48000.0, fc = 1000.0, amplitude = 0.01; // volts: the tanh stages stay linear
    const int n = 48000, settle = 9600;

    for (const auto& c : cases)
    {
        LadderFilter::Settings settings;
        settings.cutoffHz = (float) fc;
        settings.resonance = c.resonance;
        settings.drive = 0.0f; // gain 1 into the input tanh
        settings.level = 10.0f;
        settings.mode = c.mode;

        LadderFilter filter;
        filter.prepare (sr);

        std::vector<float> in ((size_t) n), out ((size_t) n);
        const std::vector<float> zero ((size_t) n);
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = (float) (amplitude * std::sin (2.0 * pi * c.frequency * i / sr));

        filter.process (settings, in.data(), zero.data(), zero.data(), zero.data(), out.data(), n, sr);

        const double measured = test::toneAmplitude (out, c.frequency, sr, settle, n) / amplitude;
        const double expected = ladderGain (c.mode, c.frequency, fc, 0.4 * c.resonance, sr);
        EXPECT_NEAR (measured, expected, 0.02 * expected + 1.0e-3)
            << "mode " << c.mode << ", resonance " << c.resonance << ", " << c.frequency << " Hz";
    }
}

TEST (LadderFilter, CutoffCvIsScaledByItsAmountAndBadSamplesReadZero)
{
    // +6 V at amount 0.2: 1 octave up, so a lowpass set to 500 Hz is -12 dB at 1 kHz.
    LadderFilter::Settings settings;
    settings.cutoffHz = 500.0f;
    settings.resonance = 0.0f;
    settings.drive = 0.0f;
    settings.level = 10.0f;
    settings.cvAmount = 0.2f;

    const int n = 48000;
    std::vector<float> in ((size_t) n), cutoff ((size_t) n, 6.0f), bad ((size_t) n), out ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        in[(size_t) i] = (float) (0.01 * std::sin (2.0 * pi * 1000.0 * i / 48000.0));
        bad[(size_t) i] =
            i % 2 == 0 ? std::numeric_limits<float>::quiet_NaN() : -std::numeric_limits<float>::infinity();
    }

    LadderFilter filter;
    filter.prepare (48000.0);
    filter.process (settings, in.data(), cutoff.data(), bad.data(), bad.data(), out.data(), n, 48000.0);
    EXPECT_NEAR (test::toneAmplitude (out, 1000.0, 48000.0, 9600, n) / 0.01, 0.25, 0.005);

    // Non-finite audio reads as 0 V: silence, and the filter still runs afterwards.
    filter.process (settings, bad.data(), bad.data(), bad.data(), bad.data(), out.data(), 4800, 48000.0);
    for (int i = 0; i < 4800; ++i)
        ASSERT_TRUE (std::isfinite (out[(size_t) i]));
    EXPECT_LT (std::abs (out[4799]), 1.0e-4f);
}

// The ladder sample by sample as written: change detectors, the two glided steps with their
// feedback solve and four stages, the decimator and the output clip, with the library's tan and
// tanh. CVs are held, so after the glides settle the filter runs on one map per stretch.
struct StepByStepLadder
{
    double sr = 48000.0;
    float s[4] {}, g = 0.1f, gTarget = 0.1f, k = 0.0f, kTarget = 0.0f, drive = 1.0f, makeup = 1.0f;
    float lastCutoff = -1.0f, lastResonance = -1.0f, lastDrive = -1.0f, previous = 0.0f;
    float smoothing = 1.0f - std::exp ((float) (-1.0 / (0.008 * 2.0 * 48000.0)));
    HalfbandDecimator decimator;

    StepByStepLadder() { decimator.reset(); }

    float step (const LadderFilter::Settings& knobs, float input)
    {
        g += (gTarget - g) * smoothing;
        k += (kTarget - k) * smoothing;
        const float u0 = std::tanh (drive * input) * makeup;
        const float sum = g * g * g * s[0] + g * g * s[1] + g * s[2] + s[3];
        const float u = (u0 - sum * (1.0f - g) * k) / (g * g * g * g * k + 1.0f);
        float y[4], v = u;
        for (int i = 0; i < 4; ++i)
        {
            const float t = (v - s[i]) * g;
            y[i] = s[i] + t;
            s[i] = y[i] + t;
            v = y[i];
        }
        switch (knobs.mode)
        {
            case LadderFilter::bandpass: return (y[0] - y[1]) * 2.0f;
            case LadderFilter::highpass: return u - 4.0f * y[0] + 6.0f * y[1] - 4.0f * y[2] + y[3];
            case LadderFilter::notch: return u - 2.0f * y[0] + 2.0f * y[1];
            default: return y[3];
        }
    }

    float sample (const LadderFilter::Settings& knobs, float in, float cutoffCv, float resonanceCv, float driveCv)
    {
        const float e = std::clamp (cutoffCv * knobs.cvAmount / 1.2f, -12.0f, 12.0f);
        const float f = std::exp2 (e) * knobs.cutoffHz;
        const float fc = f < 20.0f ? 20.0f : std::min ((float) (0.42 * sr), f);
        if (fc != lastCutoff)
        {
            lastCutoff = fc;
            const float G = std::tan ((float) ((double) fc * pi / (2.0 * sr)));
            gTarget = G / (G + 1.0f);
        }
        const float r = std::clamp ((resonanceCv + knobs.resonance) * 0.1f, 0.0f, 0.98f);
        if (r != lastResonance)
            lastResonance = r, kTarget = 4.0f * r;
        const float w = std::clamp (driveCv + knobs.drive, 0.0f, 10.0f) * 0.7f + 1.0f;
        if (w != lastDrive)
            lastDrive = drive = w, makeup = 1.0f / std::sqrt (w);

        const float x = std::clamp (in * 0.2f, -4.0f, 4.0f);
        const float first = step (knobs, (x + previous) * 0.5f);
        previous = x;
        const float second = step (knobs, x);
        return 5.0f * std::tanh (decimator.process (first, second) * knobs.level * 0.1f);
    }
};

// Two ladders side by side over n samples of one input, in host blocks of blockSize.
void processPairInBlocks (LadderFilter (&filters)[2], const LadderFilter::Settings (&settings)[2],
                          const std::vector<float>& in, const std::vector<float> (&cutoff)[2],
                          const std::vector<float> (&resonance)[2], const std::vector<float> (&drive)[2],
                          std::vector<float> (&out)[2], int n, int blockSize)
{
    for (int start = 0; start < n; start += blockSize)
    {
        LadderFilter::ChannelBlock blocks[2];
        for (int c = 0; c < 2; ++c)
            blocks[c] = { &filters[c],
                          settings[c],
                          in.data() + start,
                          cutoff[c].data() + start,
                          resonance[c].data() + start,
                          drive[c].data() + start,
                          out[c].data() + start };
        LadderFilter::processChannels (blocks, 2, std::min (blockSize, n - start), 48000.0);
    }
}

TEST (LadderFilter, SettledLaddersFollowTheStepByStepLadder)
{
    struct Case
    {
        LadderFilter::Mode mode;
        float resonance, drive, cutoffCv, resonanceCv, driveCv;
    };

    // Held CVs of either sign, driven hard into the input tanh, every mode; two ladders at once.
    const Case cases[][2] = {
        { { LadderFilter::lowpass, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f },
          { LadderFilter::highpass, 9.0f, 6.0f, 1.5f, -1.0f, 2.0f } },
        { { LadderFilter::bandpass, 5.0f, 3.0f, -3.0f, 2.0f, 0.0f },
          { LadderFilter::notch, 0.0f, 10.0f, 4.0f, 0.0f, -4.0f } },
        { { LadderFilter::lowpass, 9.8f, 8.0f, 2.0f, 0.5f, 1.0f },
          { LadderFilter::lowpass, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f } },
    };

    const int n = 48000, blockSize = 512;
    for (const auto& pair : cases)
    {
        LadderFilter filters[2];
        StepByStepLadder references[2];
        LadderFilter::Settings settings[2];
        std::vector<float> in ((size_t) n), cutoff[2], resonance[2], drive[2], out[2];
        for (int i = 0; i < n; ++i)
            in[(size_t) i] = (float) (4.0 * std::sin (2.0 * pi * 220.0 * i / 48000.0)
                                      + 2.0 * std::sin (2.0 * pi * 3100.0 * i / 48000.0));
        for (int c = 0; c < 2; ++c)
        {
            settings[c].mode = pair[c].mode;
            settings[c].resonance = pair[c].resonance;
            settings[c].drive = pair[c].drive;
            filters[c].prepare (48000.0);
            cutoff[c].assign ((size_t) n, pair[c].cutoffCv);
            resonance[c].assign ((size_t) n, pair[c].resonanceCv);
            drive[c].assign ((size_t) n, pair[c].driveCv);
            out[c].assign ((size_t) n, 0.0f);
        }

        processPairInBlocks (filters, settings, in, cutoff, resonance, drive, out, n, blockSize);

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (testing::Message() << "mode " << pair[c].mode << ", resonance " << pair[c].resonance);
            float worst = 0.0f;
            for (int i = 0; i < n; ++i)
            {
                const float expected = references[c].sample (settings[c], in[(size_t) i], pair[c].cutoffCv,
                                                             pair[c].resonanceCv, pair[c].driveCv);
                worst = std::max (worst, std::abs (out[c][(size_t) i] - expected));
            }
            EXPECT_LT (worst, 2.0e-4f); // volts, of a ±5 V output: the fast tan and tanh
            EXPECT_NEAR (filters[c].g, references[c].g, 1.0e-6f * references[c].g); // settled alike
        }
    }
}

// Settled glides hold still for whole stretches; a CV that then steps in the middle of a stretch
// is followed from that sample on, as the step-by-step ladder follows it.
TEST (LadderFilter, HeldControlsThatStepAreFollowedFromTheirSample)
{
    const int settle = 24000, stepAt = settle + 37, n = settle + 600, blockSize = 512; // 37: mid-stretch
    struct Case
    {
        float cutoffBefore, cutoffAfter, resonanceBefore, resonanceAfter;
    };
    const Case cases[2] = { { 0.0f, 0.0f, 0.0f, 3.0f }, { 1.0f, -2.0f, -1.0f, -1.0f } };

    LadderFilter filters[2];
    StepByStepLadder references[2];
    LadderFilter::Settings settings[2];
    std::vector<float> in ((size_t) n), cutoff[2], resonance[2], drive[2], out[2];
    for (int i = 0; i < n; ++i)
        in[(size_t) i] = (float) (3.0 * std::sin (2.0 * pi * 330.0 * i / 48000.0));
    for (int c = 0; c < 2; ++c)
    {
        settings[c].resonance = 4.0f;
        filters[c].prepare (48000.0);
        for (int i = 0; i < n; ++i)
        {
            cutoff[c].push_back (i < stepAt ? cases[c].cutoffBefore : cases[c].cutoffAfter);
            resonance[c].push_back (i < stepAt ? cases[c].resonanceBefore : cases[c].resonanceAfter);
        }
        drive[c].assign ((size_t) n, 0.0f);
        out[c].assign ((size_t) n, 0.0f);
    }

    processPairInBlocks (filters, settings, in, cutoff, resonance, drive, out, n, blockSize);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            const auto j = (size_t) i;
            const float expected = references[c].sample (settings[c], in[j], cutoff[c][j], resonance[c][j], 0.0f);
            worst = std::max (worst, std::abs (out[c][j] - expected));
        }
        EXPECT_LT (worst, 2.0e-4f);
        EXPECT_NEAR (filters[c].g, references[c].g, 1.0e-6f * references[c].g);
        EXPECT_NEAR (filters[c].k, references[c].k, 1.0e-6f * references[c].k);
    }
}

// Two ladders' settings and moving inputs over several stretches and a partial one, with room for
// their outputs.
struct TwoLadderRig
{
    static constexpr int count = 300;
    LadderFilter::Settings settings[2];
    std::vector<float> in[2], cutoff[2], resonance[2], drive[2], out[2];

    TwoLadderRig()
    {
        settings[0].resonance = 9.0f;
        settings[0].mode = LadderFilter::highpass;
        settings[1].cutoffHz = 300.0f;
        settings[1].drive = 6.0f;
        settings[1].mode = LadderFilter::notch;

        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < count; ++j)
            {
                in[c].push_back ((float) (5.0 * std::sin (0.09 * (c + 1) * j)));
                cutoff[c].push_back ((float) (3.0 * std::sin (0.02 * j + c)));
                resonance[c].push_back (j < 150 ? 0.0f : 2.0f);
                drive[c].push_back ((float) (j % 70) * 0.1f);
                out[c].push_back (0.0f);
            }
    }

    // Both ladders side by side through processChannels, from prepared filters.
    void render (LadderFilter (&filters)[2], LadderFilter::VectorWidth width)
    {
        LadderFilter::ChannelBlock blocks[2];
        for (int c = 0; c < 2; ++c)
        {
            filters[c].prepare (48000.0);
            blocks[c] = { &filters[c],         settings[c],     in[c].data(), cutoff[c].data(),
                          resonance[c].data(), drive[c].data(), out[c].data() };
        }
        LadderFilter::processChannels (blocks, 2, count, 48000.0, width);
    }
};

TEST (LadderFilter, LaddersSideBySideRenderAsEachAlone)
{
    TwoLadderRig rig;
    LadderFilter sideBySide[2];
    rig.render (sideBySide, LadderFilter::VectorWidth::automatic);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        std::vector<float> alone ((size_t) TwoLadderRig::count);
        LadderFilter single;
        single.prepare (48000.0);
        single.process (rig.settings[c], rig.in[c].data(), rig.cutoff[c].data(), rig.resonance[c].data(),
                        rig.drive[c].data(), alone.data(), TwoLadderRig::count, 48000.0);
        EXPECT_EQ (rig.out[c], alone);
        EXPECT_EQ (sideBySide[c].s4, single.s4);
        EXPECT_EQ (sideBySide[c].g, single.g);
    }
}

// A ladder settled on held controls beside one whose cutoff moves (either way round, and both
// settled): each renders as it does alone, one map for the settled one, one per step for the other.
TEST (LadderFilter, SettledAndMovingLaddersSideBySideRenderAsEachAlone)
{
    constexpr int settle = 24000, count = 300;
    const auto input = [] (int c, int j) { return (float) (4.0 * std::sin (0.07 * (c + 1) * j)); };

    for (int moving = -1; moving < 2; ++moving)
    {
        SCOPED_TRACE (moving);
        LadderFilter sideBySide[2], alone[2];
        LadderFilter::Settings settings[2];
        settings[1].mode = LadderFilter::bandpass;
        settings[1].resonance = 7.0f;
        std::vector<float> in[2], cutoff[2], held ((size_t) settle + count, 0.5f), out[2], single[2];
        for (int c = 0; c < 2; ++c)
        {
            for (int j = 0; j < settle + count; ++j)
            {
                in[c].push_back (input (c, j));
                cutoff[c].push_back (c == moving && j >= settle ? (float) (2.0 * std::sin (0.03 * j)) : 0.5f);
            }
            out[c].assign ((size_t) settle + count, 0.0f);
            single[c].assign ((size_t) settle + count, 0.0f);
            sideBySide[c].prepare (48000.0);
            alone[c].prepare (48000.0);
        }

        for (int start = 0; start < settle + count; start += 256)
        {
            const int n = std::min (256, settle + count - start);
            LadderFilter::ChannelBlock blocks[2];
            for (int c = 0; c < 2; ++c)
            {
                blocks[c] = { &sideBySide[c],      settings[c],         in[c].data() + start, cutoff[c].data() + start,
                              held.data() + start, held.data() + start, out[c].data() + start };
                alone[c].process (settings[c], in[c].data() + start, cutoff[c].data() + start, held.data() + start,
                                  held.data() + start, single[c].data() + start, n, 48000.0);
            }
            LadderFilter::processChannels (blocks, 2, n, 48000.0);
        }

        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (c);
            EXPECT_EQ (out[c], single[c]);
            EXPECT_EQ (sideBySide[c].s4, alone[c].s4);
            EXPECT_EQ (sideBySide[c].g, alone[c].g);
        }
    }
}

// A ladder's samples do not depend on how the host cuts its blocks: blocks of 0, 1 and odd
// sizes, shorter and longer than a stretch, render what one long block renders, moving and
// settled controls alike.
TEST (LadderFilter, AnyBlockSizesRenderTheSameSamples)
{
    constexpr int count = 12000; // long enough for held glides to settle
    LadderFilter::Settings settings[2];
    settings[0].resonance = 8.0f;
    settings[1].mode = LadderFilter::highpass;
    std::vector<float> in[2], cutoff[2], resonance[2], drive[2];
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < count; ++j)
        {
            in[c].push_back ((float) (4.0 * std::sin (0.05 * (c + 1) * j)));
            cutoff[c].push_back (j < 700 + 3000 * c ? (float) (3.0 * std::sin (0.01 * j)) : 1.0f);
            resonance[c].push_back (0.5f);
            drive[c].push_back (j < 11000 ? 0.0f : 2.0f);
        }

    const auto render = [&] (const std::vector<int>& sizes) {
        LadderFilter filters[2];
        std::vector<float> out[2];
        for (int c = 0; c < 2; ++c)
        {
            filters[c].prepare (48000.0);
            out[c].assign ((size_t) count, 0.0f);
        }
        int start = 0;
        for (size_t b = 0; start < count; ++b)
        {
            const int n = std::min (sizes[b % sizes.size()], count - start);
            LadderFilter::ChannelBlock blocks[2];
            for (int c = 0; c < 2; ++c)
                blocks[c] = { &filters[c],
                              settings[c],
                              in[c].data() + start,
                              cutoff[c].data() + start,
                              resonance[c].data() + start,
                              drive[c].data() + start,
                              out[c].data() + start };
            LadderFilter::processChannels (blocks, 2, n, 48000.0);
            start += n;
        }
        return std::vector<std::vector<float>> { out[0], out[1] };
    };

    const auto whole = render ({ count });
    for (const auto& sizes :
         { std::vector<int> { 1 }, std::vector<int> { 33, 0, 7, 64, 1, 31 }, std::vector<int> { 32, 96, 5 } })
    {
        SCOPED_TRACE (sizes.size());
        const auto cut = render (sizes);
        EXPECT_EQ (cut[0], whole[0]);
        EXPECT_EQ (cut[1], whole[1]);
    }
}

// No ladders (or a block of none) is nothing to do, whatever the block's length.
TEST (LadderFilter, NoLaddersLeaveEverythingAsItWas)
{
    LadderFilter filter;
    filter.prepare (48000.0);
    const std::vector<float> in (300, 1.0f), cv (300, 0.0f);
    std::vector<float> out (300, 7.0f);
    const LadderFilter::ChannelBlock block { &filter, {}, in.data(), cv.data(), cv.data(), cv.data(), out.data() };

    LadderFilter::processChannels (&block, 0, 300, 48000.0);
    LadderFilter::processChannels (&block, 1, 0, 48000.0);
    EXPECT_EQ (out, std::vector<float> (300, 7.0f));
    EXPECT_EQ (filter.s4, 0.0f);
    EXPECT_EQ (filter.g, 0.1f);
}

// The AVX2 compilation of the loops does the SSE2 one's operations in the same order, so the
// samples agree to the last bit; a machine without AVX2 runs only the SSE2 one.
TEST (LadderFilter, BothVectorWidthsRenderTheSameSamples)
{
    if (! cpuHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";

    TwoLadderRig narrow, wide;
    LadderFilter narrowFilters[2], wideFilters[2];
    narrow.render (narrowFilters, LadderFilter::VectorWidth::sse2);
    wide.render (wideFilters, LadderFilter::VectorWidth::avx2);

    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c);
        EXPECT_EQ (narrow.out[c], wide.out[c]);
        EXPECT_EQ (narrowFilters[c].s1, wideFilters[c].s1);
        EXPECT_EQ (narrowFilters[c].k, wideFilters[c].k);
    }
}

} // namespace
} // namespace tulvex::dsp
