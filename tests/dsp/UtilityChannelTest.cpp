#include "dsp/UtilityChannel.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tulvex::dsp
{
namespace
{

constexpr double sampleRate = 48000.0;

std::vector<float> run (UtilityChannel::State& state, int type, float a, float b, bool unipolar,
                        const std::vector<float>& in, const std::vector<float>& mod)
{
    std::vector<float> out (in.size());
    UtilityChannel::process (state, type, a, b, unipolar, in.data(), mod.data(), out.data(), (int) in.size(),
                             sampleRate);
    return out;
}

TEST (UtilityChannel, AttenuverterScalesAndOffsets)
{
    // out = in x a + (b - 0.5) x 10.
    UtilityChannel::State state;
    const auto out = run (state, UtilityChannel::atten, 0.5f, 0.8f, true, { 4.0f, -2.0f, 30.0f }, { 0, 0, 0 });
    EXPECT_NEAR (out[0], 5.0f, 1.0e-5f);
    EXPECT_NEAR (out[1], 2.0f, 1.0e-5f);
    EXPECT_NEAR (out[2], 18.0f, 1.0e-5f); // unclamped
}

TEST (UtilityChannel, SlewRisesWithItsTimeConstantAndAChangedTypeStartsClear)
{
    // a = 0.4: a rise time constant of 0.1 s; after 0.1 s of a 10 V step, 10 (1 - 1/e).
    UtilityChannel::State state;
    const std::vector<float> step (4800, 10.0f), zeros (4800, 0.0f);
    const auto rise = run (state, UtilityChannel::slew, 0.4f, 0.0f, true, step, zeros);
    EXPECT_NEAR (rise.back(), 10.0 * (1.0 - std::exp (-1.0)), 0.01);

    // b below 0.01: the fall follows at once.
    EXPECT_EQ (run (state, UtilityChannel::slew, 0.4f, 0.0f, true, { 0.0f }, { 0.0f })[0], 0.0f);

    // Back to a slew after a VCA: the level starts from 0 again.
    run (state, UtilityChannel::slew, 0.4f, 0.0f, true, step, zeros);
    run (state, UtilityChannel::vca, 0.5f, 0.5f, true, { 0.0f }, { 0.0f });
    const auto again = run (state, UtilityChannel::slew, 0.4f, 0.0f, true, { 10.0f }, { 0.0f });
    EXPECT_NEAR (again[0], 10.0 * (1.0 - std::exp (-1.0 / 4800.0)), 1.0e-4);
}

TEST (UtilityChannel, EnvelopeFollowsTheGateAndVcaScalesByMod)
{
    // AR, a = 0.2: attack 0.1 s; gate high (above 2.5 V) for 0.1 s reaches 10 (1 - 1/e) V.
    UtilityChannel::State ar;
    const auto env = run (ar, UtilityChannel::attackRelease, 0.2f, 0.5f, true, std::vector<float> (4800, 5.0f),
                          std::vector<float> (4800, 0.0f));
    EXPECT_NEAR (env.back(), 10.0 * (1.0 - std::exp (-1.0)), 0.01);

    // VCA, a = 1 (gain 1.5), smoothing 0.5 ms at b = 0: 4 V on mod settles on 1.5 x 0.4 x in.
    UtilityChannel::State vca;
    const auto out = run (vca, UtilityChannel::vca, 1.0f, 0.0f, false, std::vector<float> (4800, 2.0f),
                          std::vector<float> (4800, 4.0f));
    EXPECT_NEAR (out.back(), 1.2f, 1.0e-4f);
}

TEST (UtilityChannel, LfoRunsAtItsRateOnEitherRange)
{
    // a = 1: 0.02 x 1250 = 25 Hz, a cycle every 1920 samples; b = 1: full swing.
    for (bool unipolar : { true, false })
    {
        SCOPED_TRACE (unipolar);
        UtilityChannel::State state;
        const auto out = run (state, UtilityChannel::lfo, 1.0f, 1.0f, unipolar, std::vector<float> (19200, 0.0f),
                              std::vector<float> (19200, 0.0f));
        const auto [low, high] = std::minmax_element (out.begin(), out.end());
        EXPECT_NEAR (*high, unipolar ? 10.0f : 5.0f, 1.0e-3f);
        EXPECT_NEAR (*low, unipolar ? 0.0f : -5.0f, 1.0e-3f);

        int upwardCrossings = 0;
        const float mid = unipolar ? 5.0f : 0.0f;
        for (size_t i = 1; i < out.size(); ++i)
            upwardCrossings += out[i - 1] < mid && out[i] >= mid;
        EXPECT_NEAR (upwardCrossings, 10, 1);
    }
}

TEST (UtilityChannel, NonFiniteInputsNeverStick)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type = UtilityChannel::atten; type <= UtilityChannel::lfo + 1; ++type)
    {
        SCOPED_TRACE (type);
        UtilityChannel::State state;
        for (auto v : run (state, type, 0.7f, 0.3f, false, { nan, inf, -inf, 1.0f }, { inf, nan, -inf, 1.0f }))
            EXPECT_TRUE (std::isfinite (v));
        EXPECT_TRUE (std::isfinite (state.level) && std::isfinite (state.phase) && std::isfinite (state.envelope));
    }
}

// The AVX2 compilation does the SSE2 one's operations in the same order, so every type agrees to
// the last bit, over block lengths that leave vector tails and across blocks (on a processor
// without AVX2 both calls run SSE2). Writing over the in or mod block gives the same samples too.
TEST (UtilityChannel, WideVectorsAndInPlaceBlocksGiveTheSameSamples)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> in (300), mod (300);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = 6.0f * std::sin (0.05f * (float) i) + (i % 37 == 0 ? 3.0f : 0.0f);
        mod[i] = 5.0f + 6.0f * std::sin (0.013f * (float) i);
    }
    in[101] = nan;
    mod[202] = std::numeric_limits<float>::infinity();

    const auto bits = [] (float x) {
        uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };

    for (int type = UtilityChannel::atten; type <= UtilityChannel::lfo; ++type)
    {
        SCOPED_TRACE (type);
        UtilityChannel::State sse2, avx2, overIn, overMod;
        int start = 0;
        for (int length : { 1, 67, 3, 64, 165 })
        {
            std::vector<float> a (length), b (length);
            const float* x = in.data() + start;
            const float* y = mod.data() + start;
            UtilityChannel::process (sse2, type, 0.3f, 0.6f, true, x, y, a.data(), length, sampleRate, false);
            UtilityChannel::process (avx2, type, 0.3f, 0.6f, true, x, y, b.data(), length, sampleRate, true);

            std::vector<float> c (x, x + length);
            UtilityChannel::process (overIn, type, 0.3f, 0.6f, true, c.data(), y, c.data(), length, sampleRate);
            std::vector<float> e (y, y + length);
            UtilityChannel::process (overMod, type, 0.3f, 0.6f, true, x, e.data(), e.data(), length, sampleRate);

            for (int i = 0; i < length; ++i)
            {
                ASSERT_EQ (bits (a[(size_t) i]), bits (b[(size_t) i])) << "sample " << start + i;
                ASSERT_EQ (bits (b[(size_t) i]), bits (c[(size_t) i])) << "in place over in, sample " << start + i;
                ASSERT_EQ (bits (b[(size_t) i]), bits (e[(size_t) i])) << "in place over mod, sample " << start + i;
            }
            start += length;
        }
    }
}

} // namespace
} // namespace tulvex::dsp
