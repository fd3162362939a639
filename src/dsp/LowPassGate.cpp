#include "dsp/LowPassGate.h"

#include "dsp/BlockChecks.h"

#include "dsp/Constants.h"
#include "dsp/OnePole.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>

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

void LowPassGate::processChannels (ChannelBlock* channels, int numChannels, const Coefficients& k, int count,
                                   double sampleRate) noexcept
{
    constexpr int stretch = 64; // samples per pass
    constexpr int lanes = maxChannels;
    const int n = std::clamp (numChannels, 0, maxChannels);
    const auto sr = (float) sampleRate;
    const auto cutoffLimit = (float) (0.45 * sampleRate); // Hz
    const float piOverSr = piF / sr;

    // The serial passes always run four lanes, so they unroll into independent chains held in
    // registers; a lane without a channel reads silence and its results are dropped.
    static constexpr float silence[stretch] {};
    Channel state[lanes];
    const float* cv[lanes];
    const float* in[lanes];
    float knob[lanes];
    bool filtering[lanes]; // a gate's filter state stays as it is

    for (int c = 0; c < lanes; ++c)
    {
        state[c] = c < n ? *channels[c].state : Channel {};
        knob[c] = c < n ? channels[c].knob : 0.0f;
        filtering[c] = c < n && channels[c].mode != gate;
        if (c < n)
            channels[c].d = 0.0f;
    }

    float d[lanes][stretch];
    float G[lanes][stretch];
    float x[lanes][stretch];
    float filtered[lanes][stretch];

    const auto gainFor = [cutoffLimit, piOverSr] (float response) {
        const float fc = std::min (18.0f * fast::exp2 (9.3f * response), cutoffLimit);
        return fast::prewarpedOnePoleGain (fc * piOverSr);
    };

    for (int start = 0; start < count; start += stretch)
    {
        const int m = std::min (stretch, count - start);

        for (int c = 0; c < lanes; ++c)
        {
            cv[c] = c < n ? channels[c].cv + start : silence;
            in[c] = c < n ? channels[c].in + start : silence;
        }

        // The two response stages: a short chain per channel, the channels side by side.
        for (int j = 0; j < m; ++j)
        {
            for (int c = 0; c < lanes; ++c)
            {
                // Only the sum is clamped, not the CV; a NaN CV (never from a cable) counts as 0 V.
                const float cvVolts = cv[c][j];
                const float u = std::clamp ((std::isnan (cvVolts) ? 0.0f : cvVolts * 0.1f) + knob[c], 0.0f, 1.0f);

                // Each stage closes more slowly the darker it already is: fall x2.0 open .. x0.3 closed.
                auto& s = state[c];
                const float rate1 = u > s.stage1 ? k.stage1Rise : (s.stage1 * 1.7f + 0.3f) * k.stage1Fall;
                onePoleStep (s.stage1, u, rate1);

                const float rate2 = s.stage1 > s.stage2 ? k.stage2Rise : (s.stage2 * 1.7f + 0.3f) * k.stage2Fall;
                onePoleStep (s.stage2, s.stage1, rate2);

                d[c][j] = 0.35f * s.stage2 + 0.65f * s.stage1;
            }
        }

        // A response that holds still over the stretch (at rest, or settled on a steady
        // control) gives one cutoff and one level for all of it.
        bool steady[lanes];
        for (int c = 0; c < lanes; ++c)
            steady[c] = c < n && isSteadyBlock (d[c], m);

        for (int c = 0; c < lanes; ++c)
        {
            // Volts, unscaled. A non-finite sample (never from a cable) would stick in the filter
            // state for good, so it reads as 0 V.
            for (int j = 0; j < m; ++j)
                x[c][j] = std::isfinite (in[c][j]) ? in[c][j] : 0.0f;

            // 18 Hz closed, about 11.3 kHz open. G = 0 holds a lane's filter state exactly.
            if (filtering[c] && steady[c])
            {
                std::fill_n (G[c], m, gainFor (d[c][0]));
            }
            else if (filtering[c])
            {
                for (int j = 0; j < m; ++j)
                    G[c][j] = gainFor (d[c][j]);
            }
            else
            {
                std::fill_n (G[c], m, 0.0f);
            }
        }

        // Two zero-delay one-pole lowpasses in series, the channels side by side.
        for (int j = 0; j < m; ++j)
        {
            for (int c = 0; c < lanes; ++c)
            {
                const float y1 = zdfLowpassStep (state[c].z1, x[c][j], G[c][j]);
                filtered[c][j] = zdfLowpassStep (state[c].z2, y1, G[c][j]);
            }
        }

        for (int c = 0; c < n; ++c)
        {
            float* out = channels[c].out + start;

            if (channels[c].mode == gate)
                for (int j = 0; j < m; ++j)
                    out[j] = 6.0f * fast::tanh (x[c][j] * d[c][j] * d[c][j] * 0.16666667f);
            else if (channels[c].mode == filter)
                for (int j = 0; j < m; ++j)
                    out[j] = 6.0f * fast::tanh (filtered[c][j] * 0.16666667f);
            else if (steady[c] && fast::pow (d[c][0], 1.6f) == 0.0f)
                std::fill_n (out, m, 0.0f); // closed: the level is exactly 0
            else if (steady[c])
            {
                const float level = fast::pow (d[c][0], 1.6f);
                for (int j = 0; j < m; ++j)
                    out[j] = 6.0f * fast::tanh (filtered[c][j] * level * 0.16666667f);
            }
            else
                for (int j = 0; j < m; ++j)
                    out[j] = 6.0f * fast::tanh (filtered[c][j] * fast::pow (d[c][j], 1.6f) * 0.16666667f);

            channels[c].d = d[c][m - 1];
        }
    }

    for (int c = 0; c < n; ++c)
        *channels[c].state = state[c];
}

} // namespace tulvex::dsp
