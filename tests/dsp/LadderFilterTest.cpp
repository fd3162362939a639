#include "dsp/LadderFilter.h"
#include "dsp/CpuFeatures.h"
#include "support/Spectrum.h"

#include <gtest/gtest.h>
#include <cmath>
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
