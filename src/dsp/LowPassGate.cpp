#include "dsp/LowPassGate.h"

#include "dsp/CpuFeatures.h"
#include "dsp/FloatLanes.h"

#include "dsp/BlockChecks.h"

#include "dsp/Constants.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tulvex::dsp
{

LowPassGate::Coefficients LowPassGate::Coefficients::make (double sampleRate) noexcept
{
    Coefficients c;
    c.stage1Rise = smoothingCoefficient (0.0015, sampleRate);
    c.stage1Fall = smoothingCoefficient (0.045, sampleRate);
    c.stage2Rise = smoothingCoefficient (0.005, sampleRate);
    c.stage2Fall = smoothingCoefficient (0.18, sampleRate);
    return c;
}

float LowPassGate::process (Channel& state, const Coefficients& k, const float* in, const float* cv, float* out,
                            int count, float knob, int mode, double sampleRate) noexcept
{
    ChannelBlock channel { &state, in, cv, out, knob, mode };
    processChannels (&channel, 1, k, count, sampleRate);
    return channel.d;
}

namespace
{
#define TULVEX_LPG_INLINE inline __attribute__ ((always_inline))

using LaneMask = int32_t __attribute__ ((vector_size (4 * sizeof (int32_t))));

TULVEX_LPG_INLINE Lanes splat (float value) noexcept
{
    return Lanes { value, value, value, value };
}

// Four samples from j of each lane's buffer, stored interleaved at to + j * 4.
TULVEX_LPG_INLINE void interleave (const float* const* from, int j, float* to) noexcept
{
    Lanes a = loadLanes (from[0] + j), b = loadLanes (from[1] + j), c = loadLanes (from[2] + j),
          d = loadLanes (from[3] + j);
    transpose (a, b, c, d);
    storeLanes (to + j * 4, a);
    storeLanes (to + j * 4 + 4, b);
    storeLanes (to + j * 4 + 8, c);
    storeLanes (to + j * 4 + 12, d);
}

// The block is compiled twice, for plain SSE2 and for AVX2 (chosen at run time): the same
// operations in the same order, so both give the same samples; the wider vectors speed up the
// loops over a stretch.
TULVEX_LPG_INLINE void processBlock (LowPassGate::ChannelBlock* channels, int n, const LowPassGate::Coefficients& k,
                                     int count, double sampleRate) noexcept
{
    constexpr int stretch = 64; // samples per pass
    constexpr int lanes = LowPassGate::maxChannels;
    static_assert (lanes == 4, "one Lanes vector holds every channel");
    const auto sr = (float) sampleRate;
    const auto cutoffLimit = (float) (0.45 * sampleRate); // Hz
    const float piOverSr = piF / sr;

    // Every pass runs four lanes, the samples interleaved (sample j of lane c at j * 4 + c), so the
    // serial steps are one vector operation per sample and the maths between them runs over the
    // whole stretch at once. A lane without a channel reads silence and its results are dropped.
    static constexpr float silence[stretch] {};
    Lanes stage1 {}, stage2 {}, z1 {}, z2 {}, knob {};
    LaneMask isGate {}, isCombo {};
    Lanes filtering {}; // 1 or 0: a gate's filter state stays as it is
    const float* cv[lanes];
    const float* in[lanes];

    for (int c = 0; c < n; ++c)
    {
        const auto& s = *channels[c].state;
        stage1[c] = s.stage1;
        stage2[c] = s.stage2;
        z1[c] = s.z1;
        z2[c] = s.z2;
        knob[c] = channels[c].knob;
        const int mode = channels[c].mode;
        isGate[c] = mode == LowPassGate::gate ? -1 : 0;
        isCombo[c] = mode != LowPassGate::gate && mode != LowPassGate::filter ? -1 : 0;
        filtering[c] = mode != LowPassGate::gate ? 1.0f : 0.0f;
        channels[c].d = 0.0f;
    }

    bool anyCombo = false, anyFilter = false;
    for (int c = 0; c < n; ++c)
    {
        anyCombo = anyCombo || isCombo[c] != 0;
        anyFilter = anyFilter || isGate[c] == 0;
    }

    alignas (16) float cvs[stretch * lanes];
    alignas (16) float x[stretch * lanes];
    alignas (16) float d[stretch * lanes];
    alignas (16) float G[stretch * lanes];
    alignas (16) float level[stretch * lanes];
    alignas (16) float shaped[stretch * lanes];

    const auto gainFor = [cutoffLimit, piOverSr] (float response) {
        const float fc = std::min (18.0f * fast::exp2 (9.3f * response), cutoffLimit);
        return fast::prewarpedOnePoleGain (fc * piOverSr);
    };

    for (int start = 0; start < count; start += stretch)
    {
        const int m = std::min (stretch, count - start);
        const int size = m * lanes;

        for (int c = 0; c < lanes; ++c)
        {
            cv[c] = c < n ? channels[c].cv + start : silence;
            in[c] = c < n ? channels[c].in + start : silence;
        }

        // Volts, unscaled. A non-finite sample (never from a cable) would stick in the filter
        // state for good, so it reads as 0 V.
        int j4 = 0;
        for (; j4 + 4 <= m; j4 += 4)
        {
            interleave (cv, j4, cvs);
            interleave (in, j4, x);
        }
        for (int j = j4; j < m; ++j)
            for (int c = 0; c < lanes; ++c)
            {
                cvs[j * lanes + c] = cv[c][j];
                x[j * lanes + c] = in[c][j];
            }
        for (int j = 0; j < m; ++j)
        {
            const Lanes v = loadLanes (x + j * lanes);
            storeLanes (x + j * lanes, v - v == 0.0f ? v : splat (0.0f)); // false for inf and NaN
        }

        // The two response stages.
        for (int j = 0; j < m; ++j)
        {
            // Only the sum is clamped, not the CV; a NaN CV (never from a cable) counts as 0 V.
            const Lanes cvVolts = loadLanes (cvs + j * lanes);
            const Lanes sum = (cvVolts == cvVolts ? cvVolts * 0.1f : splat (0.0f)) + knob;
            const Lanes u = sum < 0.0f ? splat (0.0f) : (sum > 1.0f ? splat (1.0f) : sum);

            // Each stage closes more slowly the darker it already is: fall x2.0 open .. x0.3 closed.
            const Lanes rate1 = u > stage1 ? splat (k.stage1Rise) : (stage1 * 1.7f + 0.3f) * k.stage1Fall;
            stage1 += (u - stage1) * rate1;

            const Lanes rate2 = stage1 > stage2 ? splat (k.stage2Rise) : (stage2 * 1.7f + 0.3f) * k.stage2Fall;
            stage2 += (stage1 - stage2) * rate2;

            storeLanes (d + j * lanes, 0.35f * stage2 + 0.65f * stage1);
        }

        // Gates only: no cutoff and no filter pass, which G = 0 would leave as they are; the
        // gated samples as the full pass computes them.
        if (! anyFilter)
            for (int j = 0; j < m; ++j)
            {
                const Lanes response = loadLanes (d + j * lanes);
                storeLanes (shaped + j * lanes, loadLanes (x + j * lanes) * response * response * 0.16666667f);
            }
        else
        {
            // A response that holds still over the stretch in every lane (at rest, or settled on
            // steady controls) gives one cutoff and one level per lane for all of it.
            const Lanes first = loadLanes (d);
            LaneMask same = first == first;
            for (int j = 1; j < m; ++j)
                same &= loadLanes (d + j * lanes) == first;
            const bool steady = (same[0] & same[1] & same[2] & same[3]) != 0;

            // 18 Hz closed, about 11.3 kHz open. G = 0 holds a gate lane's filter state exactly.
            if (steady)
            {
                Lanes gain {}, levelOnce {};
                for (int c = 0; c < lanes; ++c)
                {
                    gain[c] = gainFor (first[c]);
                    levelOnce[c] = fast::pow (first[c], 1.6f);
                }
                gain *= filtering;
                for (int j = 0; j < m; ++j)
                {
                    storeLanes (G + j * lanes, gain);
                    storeLanes (level + j * lanes, levelOnce);
                }
            }
            else
            {
                for (int i = 0; i < size; ++i)
                    G[i] = gainFor (d[i]);
                for (int j = 0; j < m; ++j)
                    storeLanes (G + j * lanes, loadLanes (G + j * lanes) * filtering);
                if (anyCombo)
                    for (int i = 0; i < size; ++i)
                        level[i] = fast::pow (d[i], 1.6f);
                else
                    std::fill_n (level, size, 0.0f);
            }

            // Two zero-delay one-pole lowpasses in series, then each lane's mode picks what the
            // soft clip sees.
            for (int j = 0; j < m; ++j)
            {
                const Lanes g = loadLanes (G + j * lanes);
                const Lanes input = loadLanes (x + j * lanes);
                const Lanes t1 = (input - z1) * g;
                const Lanes y1 = z1 + t1;
                z1 = y1 + t1;
                const Lanes t2 = (y1 - z2) * g;
                const Lanes filtered = z2 + t2;
                z2 = filtered + t2;

                const Lanes response = loadLanes (d + j * lanes);
                const Lanes gated = input * response * response;
                const Lanes combined = isCombo ? filtered * loadLanes (level + j * lanes) : filtered;
                storeLanes (shaped + j * lanes, (isGate ? gated : combined) * 0.16666667f);
            }
        }

        for (int i = 0; i < size; ++i)
            shaped[i] = 6.0f * fast::tanh (shaped[i]);

        for (int j = 0; j + 4 <= m; j += 4)
        {
            Lanes a = loadLanes (shaped + j * lanes), b = loadLanes (shaped + j * lanes + 4),
                  c = loadLanes (shaped + j * lanes + 8), e = loadLanes (shaped + j * lanes + 12);
            transpose (a, b, c, e);
            const Lanes rows[lanes] { a, b, c, e };
            for (int lane = 0; lane < n; ++lane)
                storeLanes (channels[lane].out + start + j, rows[lane]);
        }
        for (int c = 0; c < n; ++c)
        {
            float* out = channels[c].out + start;
            for (int j = j4; j < m; ++j)
                out[j] = shaped[j * lanes + c];
            channels[c].d = d[(m - 1) * lanes + c];
        }
    }

    for (int c = 0; c < n; ++c)
        *channels[c].state = { stage1[c], stage2[c], z1[c], z2[c] };
}

__attribute__ ((target ("avx2"))) void processBlockAvx2 (LowPassGate::ChannelBlock* channels, int n,
                                                         const LowPassGate::Coefficients& k, int count,
                                                         double sampleRate) noexcept
{
    processBlock (channels, n, k, count, sampleRate);
}

void processBlockSse2 (LowPassGate::ChannelBlock* channels, int n, const LowPassGate::Coefficients& k, int count,
                       double sampleRate) noexcept
{
    processBlock (channels, n, k, count, sampleRate);
}

#undef TULVEX_LPG_INLINE
} // namespace

void LowPassGate::processChannels (ChannelBlock* channels, int numChannels, const Coefficients& k, int count,
                                   double sampleRate, bool wideVectors) noexcept
{
    const int n = std::clamp (numChannels, 0, maxChannels);
    if (cpuHasAvx2() && wideVectors)
        processBlockAvx2 (channels, n, k, count, sampleRate);
    else
        processBlockSse2 (channels, n, k, count, sampleRate);
}

} // namespace tulvex::dsp
