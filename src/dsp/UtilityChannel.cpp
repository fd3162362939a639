#include "dsp/UtilityChannel.h"

#include "dsp/CpuFeatures.h"
#include "dsp/FastMath.h"
#include "dsp/ModuleRules.h"
#include "dsp/OnePole.h"
#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

void UtilityChannel::clear (State& state) noexcept
{
    state.level = 0.0f;
    state.phase = 0.0f;
    state.envelope = 0.0f;
}

namespace
{
#define TULVEX_UTILITY_INLINE inline __attribute__ ((always_inline))

// The block is compiled twice, for plain SSE2 and for AVX2 (chosen at run time): the same
// operations in the same order (no fused multiply-adds), so both give the same samples.
TULVEX_UTILITY_INLINE void processBlock (UtilityChannel::State& channel, int type, float a, float b, bool unipolarLfo,
                                         const float* in, const float* mod, float* out, int m,
                                         double sampleRate) noexcept
{
    using fast::finiteOrZero;

    // Inputs are used unclamped (volts). Cables already turn non-finite sums into 0 V; a
    // non-finite sample that reaches a buffer any other way reads as 0 V too (a mask, not a
    // branch, so the loops vectorise), so it cannot stick in a slew, VCA or LFO state.
    const auto T = (float) (1.0 / sampleRate); // seconds per sample

    if (type != channel.lastType)
    {
        UtilityChannel::clear (channel);
        channel.lastType = type;
    }

    // The per-sample exponentials depend only on the knobs, so each is formed once per block.
    switch (type)
    {
        case UtilityChannel::atten:
        {
            const float offset = (b - 0.5f) * 10.0f; // -5..+5 V

            for (int j = 0; j < m; ++j)
                out[j] = finiteOrZero (in[j]) * a + offset;
            break;
        }

        case UtilityChannel::slew:
        {
            // Time constants up to 0.25 s; below 0.1 on the knob the slew follows at once.
            const float rise = a < 0.01f ? 1.0f : 1.0f - std::exp (-T / (a * 0.25f));
            const float fall = b < 0.01f ? 1.0f : 1.0f - std::exp (-T / (b * 0.25f));
            float state = channel.level;

            // The guarded input first (vectorised), then the running level.
            for (int j = 0; j < m; ++j)
                out[j] = finiteOrZero (in[j]);

            for (int j = 0; j < m; ++j)
            {
                const float x = out[j];
                out[j] = onePoleStep (state, x, fast::select (x > state, rise, fall));
            }

            channel.level = state;
            break;
        }

        case UtilityChannel::attackRelease:
        {
            // Attack up to 0.5 s, release up to 1 s.
            const float rise = 1.0f - std::exp (-T / std::max (a * 0.5f, 0.001f));
            const float fall = 1.0f - std::exp (-T / std::max (b, 0.002f));
            float state = channel.envelope;

            for (int j = 0; j < m; ++j)
            {
                const bool gate = isGateHigh (in[j]);
                out[j] = onePoleStep (state, gate ? 1.0f : 0.0f, gate ? rise : fall) * 10.0f;
            }

            channel.envelope = state;
            break;
        }

        case UtilityChannel::vca:
        {
            // The gain follows mod (0..10 V) with smoothing up to 0.1 s; K1 sets 0.2..1.5.
            const float smoothing = 1.0f - std::exp (-T / std::max (b * 0.1f, 0.0005f));
            const float gain = a * 1.3f + 0.2f;
            float state = channel.level;

            // In stretches of three passes, only the middle one running sample by sample: the
            // targets, the smoothed gains, then the gain applied (out may be in or mod).
            constexpr int stretch = 64;
            for (int start = 0; start < m; start += stretch)
            {
                const int n = std::min (stretch, m - start);
                float gains[stretch];

                for (int i = 0; i < n; ++i)
                    gains[i] = std::clamp (finiteOrZero (mod[start + i]) * 0.1f, 0.0f, 1.0f);

                for (int i = 0; i < n; ++i)
                    gains[i] = onePoleStep (state, gains[i], smoothing);

                for (int i = 0; i < n; ++i)
                    out[start + i] = gain * (gains[i] * finiteOrZero (in[start + i]));
            }

            channel.level = state;
            break;
        }

        default:
        {
            // LFO, 0.02 Hz to 25 Hz: 0..10 V unipolar, +-5 V otherwise. In three passes over
            // the block, each simple enough to vectorise but the running phase: the step of each
            // sample into out, the phase, then the wave.
            const float offset = unipolarLfo ? b * 5.0f : 0.0f;
            constexpr float log2Of1250 = 10.2877123795f;
            float state = channel.phase;

            for (int j = 0; j < m; ++j)
            {
                const float v = finiteOrZero (mod[j]) * 0.02f + a;
                const float r = fast::select (v < 0.0f, 0.0f, fast::select (1.0f < v, 1.0f, v)); // clamped 0..1
                out[j] = fast::exp2 (r * log2Of1250) * 0.02f * T;
            }

            for (int j = 0; j < m; ++j)
            {
                advanceRatePhase (state, out[j]);
                out[j] = state;
            }

            for (int j = 0; j < m; ++j)
                out[j] = fast::sin2Pi (out[j]) * 5.0f * b + offset;

            channel.phase = state;
            break;
        }
    }
}

__attribute__ ((target ("avx2"))) void processBlockAvx2 (UtilityChannel::State& channel, int type, float a, float b,
                                                         bool unipolarLfo, const float* in, const float* mod,
                                                         float* out, int m, double sampleRate) noexcept
{
    processBlock (channel, type, a, b, unipolarLfo, in, mod, out, m, sampleRate);
}

void processBlockSse2 (UtilityChannel::State& channel, int type, float a, float b, bool unipolarLfo, const float* in,
                       const float* mod, float* out, int m, double sampleRate) noexcept
{
    processBlock (channel, type, a, b, unipolarLfo, in, mod, out, m, sampleRate);
}

#undef TULVEX_UTILITY_INLINE
} // namespace

void UtilityChannel::process (State& channel, int type, float a, float b, bool unipolarLfo, const float* in,
                              const float* mod, float* out, int m, double sampleRate, bool wideVectors) noexcept
{
    if (wideVectors && cpuHasAvx2())
        processBlockAvx2 (channel, type, a, b, unipolarLfo, in, mod, out, m, sampleRate);
    else
        processBlockSse2 (channel, type, a, b, unipolarLfo, in, mod, out, m, sampleRate);
}

} // namespace tulvex::dsp
