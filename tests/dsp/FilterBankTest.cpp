#include "dsp/FilterBank.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

struct Render
{
    std::vector<float> odd, even, all;
    std::array<float, FilterBank::numBands> peaks {};
};

Render render (FilterBank& bank, const std::vector<float>& in, const std::vector<float>& mod,
               const FilterBank::Settings& settings)
{
    Render r;
    r.odd.resize (in.size());
    r.even.resize (in.size());
    r.all.resize (in.size());
    const std::vector<float> tiltCv (in.size(), 0.0f);
    bank.process (in.data(), mod.data(), tiltCv.data(), r.odd.data(), r.even.data(), r.all.data(), (int) in.size(),
                  settings, sampleRate, r.peaks);
    return r;
}

std::vector<float> sine (double amplitude, double frequency, int count)
{
    std::vector<float> s ((size_t) count);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (float) (amplitude * std::sin (2.0 * M_PI * frequency * (double) i / sampleRate));
    return s;
}

double amplitudeFrom (const std::vector<float>& x, size_t first)
{
    double sum = 0.0;
    for (size_t i = first; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (2.0 * sum / (double) (x.size() - first));
}

// A small sine at a band's centre, only that band open: the normalised bandpass passes 1 there,
// so the output is 0.2 (input scale) x 1.5 (before tanh) x 5 = 1.5 V per volt, times the tilt
// factor 1 + 1.8 w (j / 15 - 0.5).
TEST (FilterBank, SoloBandPassesItsCentreOnItsOwnOutput)
{
    struct Case
    {
        int band; // 1..16
        float tilt;
        double gain;
    };

    for (const auto& c :
         { Case { 10, 5.0f, 1.5 }, Case { 7, 5.0f, 1.5 }, Case { 16, 10.0f, 1.5 * 1.9 }, Case { 16, 0.0f, 1.5 * 0.1 } })
    {
        SCOPED_TRACE (c.band);
        FilterBank bank;
        bank.prepare (sampleRate);
        FilterBank::Settings settings;
        settings.bandLevels[(size_t) c.band - 1] = 10.0f;
        settings.level = 10.0f;
        settings.tilt = c.tilt;

        const double a = 0.01;
        const auto r = render (bank, sine (a, FilterBank::bandCentres[(size_t) c.band - 1], 48000),
                               std::vector<float> (48000, 0.0f), settings);
        const auto& own = c.band % 2 == 1 ? r.odd : r.even;
        const auto& other = c.band % 2 == 1 ? r.even : r.odd;
        EXPECT_NEAR (amplitudeFrom (own, 24000) / a, c.gain, 0.02 * c.gain);
        EXPECT_EQ (amplitudeFrom (other, 24000), 0.0);
        EXPECT_NEAR (amplitudeFrom (r.all, 24000) / a, 0.5 * c.gain, 0.01 * c.gain);
    }
}

TEST (FilterBank, VocoderOpensOnlyTheBandsTheModulatorFills)
{
    // Response 10: knobs no longer count; band 10 (1100 Hz) opens when the modulator carries
    // 1100 Hz strongly enough (envelope x 4 reaches 1) and stays shut for a silent modulator.
    FilterBank::Settings settings;
    settings.response = 10.0f;
    settings.level = 10.0f;
    const double a = 0.01;

    FilterBank quiet;
    quiet.prepare (sampleRate);
    const auto shut = render (quiet, sine (a, 1100.0, 48000), std::vector<float> (48000, 0.0f), settings);
    EXPECT_LT (amplitudeFrom (shut.even, 24000), 1.0e-6);

    FilterBank open;
    open.prepare (sampleRate);
    const auto voiced = render (open, sine (a, 1100.0, 48000), sine (8.0, 1100.0, 48000), settings);
    EXPECT_NEAR (amplitudeFrom (voiced.even, 24000) / a, 1.5, 0.05);
}

TEST (FilterBank, SilenceGivesExactZerosAndDarkPeaks)
{
    FilterBank bank;
    bank.prepare (sampleRate);
    FilterBank::Settings settings;
    settings.bandLevels.fill (10.0f);

    // Below 1 uV both inputs count as silent: nothing is filtered.
    const auto r = render (bank, std::vector<float> (512, 5.0e-7f), std::vector<float> (512, -5.0e-7f), settings);
    for (const auto* out : { &r.odd, &r.even, &r.all })
        for (auto v : *out)
            ASSERT_EQ (v, 0.0f);
    for (auto p : r.peaks)
        EXPECT_EQ (p, 0.0f);
}

} // namespace
} // namespace tulvex::dsp
