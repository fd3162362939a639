#include "dsp/RandomSource.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex::dsp
{
namespace
{

// The xorshift* generator written out again: draw d (1-based) after a restart.
std::vector<float> draws (int count)
{
    uint64_t s = RandomSource::seed;
    std::vector<float> r (1, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        r.push_back ((float) ((s * 0x2545F4914F6CDD1Dull) >> 40) / 16777216.0f);
    }
    return r;
}

// Plain arrays for the five inputs and eight outputs of n samples.
struct Blocks
{
    explicit Blocks (int count) : n (count) {}

    void process (RandomSource& source, const RandomSource::Settings& settings, double sampleRate = 48000.0)
    {
        source.process (settings, { { rate1.data(), rate2.data() }, qrv.data(), srv1.data(), srv2.data() },
                        { white.data(),
                          pink.data(),
                          red.data(),
                          { fluct1.data(), fluct2.data() },
                          qrvOut.data(),
                          srv1Out.data(),
                          srv2Out.data() },
                        n, sampleRate);
    }

    int n;
    std::vector<float> rate1 = std::vector<float> ((size_t) n), rate2 = rate1, qrv = rate1, srv1 = rate1, srv2 = rate1;
    std::vector<float> white = rate1, pink = rate1, red = rate1, fluct1 = rate1, fluct2 = rate1, qrvOut = rate1,
                       srv1Out = rate1, srv2Out = rate1;
};

TEST (RandomSource, DrawsComeInTheirFixedOrder)
{
    // Rates high enough that fluct 1 ticks on the first sample (50 Hz at 50 Hz sampling), and
    // all three triggers rising at sample 1: draws 1, 2 (fluct 1), then 3 noise, 4 qrv, 5 srv1,
    // 6 srv2 at sample 1.
    RandomSource source;
    source.restart();
    RandomSource::Settings settings;
    settings.rates = { 25.0f, 0.05f };
    settings.n = 2.0f;     // 4 levels
    settings.skew = 10.0f; // r^4

    Blocks blocks (2);
    blocks.rate1 = { 10.0f, 0.0f }; // doubled to 50 Hz: a whole period in one sample
    blocks.qrv[1] = blocks.srv1[1] = blocks.srv2[1] = 5.0f;
    blocks.process (source, settings, 50.0);

    const auto r = draws (8);
    EXPECT_FLOAT_EQ (blocks.white[0], 5.0f * (2.0f * r[1] - 1.0f));
    EXPECT_FLOAT_EQ (blocks.fluct1[0], 5.0f); // from 0.5 to the new target, at its start
    EXPECT_FLOAT_EQ (source.flucts[0].to, r[2]);
    EXPECT_FLOAT_EQ (blocks.white[1], 5.0f * (2.0f * r[3] - 1.0f));
    EXPECT_FLOAT_EQ (blocks.qrvOut[1], (float) ((int) (r[4] * 4.0f) % 4) / 3.0f * 10.0f);
    EXPECT_FLOAT_EQ (blocks.srv1Out[1], std::pow (r[5], 4.0f) * 10.0f);
    EXPECT_FLOAT_EQ (blocks.srv2Out[1], std::pow (r[6], 4.0f) * 10.0f);
    EXPECT_EQ (blocks.qrvOut[0], 0.0f);

    // A steady high draws nothing more; clearHeld zeroes the held values.
    Blocks held (3);
    held.qrv = held.srv1 = held.srv2 = { 5.0f, 5.0f, 5.0f };
    held.process (source, settings, 50.0);
    EXPECT_EQ (held.qrvOut[2], blocks.qrvOut[1]);
    EXPECT_EQ (held.srv1Out[2], blocks.srv1Out[1]);

    source.clearHeld();
    EXPECT_EQ (source.qrvValue, 0.0f);
    EXPECT_EQ (source.srv2Value, 0.0f);
    EXPECT_FALSE (source.qrvWasHigh);

    // restart replays the same draws.
    source.restart();
    Blocks again (2);
    again.process (source, settings, 50.0);
    EXPECT_EQ (again.white[0], blocks.white[0]);
}

TEST (RandomSource, NoiseAndSmoothRandomsStayInRange)
{
    RandomSource source;
    source.restart();
    RandomSource::Settings settings;
    settings.rates = { 25.0f, 0.05f };

    Blocks blocks (48000);
    for (int i = 0; i < blocks.n; ++i)
        blocks.rate2[(size_t) i] = i % 3 == 0 ? std::nanf ("") : 10.0f; // NaN reads 0 V
    blocks.process (source, settings);

    double whiteSquares = 0.0;
    for (int i = 0; i < blocks.n; ++i)
    {
        const auto at = (size_t) i;
        ASSERT_LE (std::abs (blocks.white[at]), 5.0f);
        ASSERT_LE (std::abs (blocks.pink[at]), 5.0f);
        ASSERT_LE (std::abs (blocks.red[at]), 5.0f);
        ASSERT_TRUE (blocks.fluct1[at] >= 0.0f && blocks.fluct1[at] <= 10.0f);
        ASSERT_TRUE (std::isfinite (blocks.fluct2[at]));
        whiteSquares += (double) blocks.white[at] * blocks.white[at];
    }
    EXPECT_NEAR (std::sqrt (whiteSquares / blocks.n), 5.0 / std::sqrt (3.0), 0.02); // uniform over ±5 V

    // Fluct 1 at 25 Hz over one second: 25 new targets; straight lines between them.
    const double step = blocks.fluct1[101] - blocks.fluct1[100];
    EXPECT_NEAR (blocks.fluct1[102] - blocks.fluct1[101], step, 1.0e-4);
    EXPECT_NEAR (source.fluctLevel (0) * 10.0f, blocks.fluct1.back(), 1.0e-5);

    // Fluct 2: 0.05 Hz, two thirds of the time doubled by +10 V: a third of a period
    // in a second, at 1/48000 of a period per sample on average.
    EXPECT_NEAR (source.flucts[1].phase, (0.05 + 2.0 * 0.1) / 3.0, 1.0e-3);
}

} // namespace
} // namespace tulvex::dsp
