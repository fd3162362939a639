#include "dsp/MorphingFilter.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/FastMath.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

float MorphingFilter::process (TrapezoidalSvf& filter, const float* in, const float* cv, float* out, int count,
                               const Settings& settings, double sampleRate) noexcept
{
    ChannelBlock channel { &filter, in, cv, out, settings };
    processChannels (&channel, 1, count, sampleRate);
    return channel.peak;
}

void MorphingFilter::processChannels (ChannelBlock* channels, int numChannels, int count, double sampleRate) noexcept
{
    constexpr float unclamped = std::numeric_limits<float>::max();
    constexpr int stretch = 64; // samples per pass
    constexpr int lanes = maxChannels;
    const int n = std::clamp (numChannels, 0, maxChannels);

    const auto sr = (float) sampleRate;
    const float cutoffLimit = 0.45f * sr; // Hz

    // The filter pass always runs four lanes, so it unrolls into independent chains held in
    // registers; a lane without a channel filters silence and its results are dropped.
    TrapezoidalSvf filters[lanes];
    float damping[lanes] {};
    for (int c = 0; c < lanes; ++c)
    {
        if (c >= n)
            continue;

        filters[c] = *channels[c].filter;
        const float resonance = std::pow (16.0f, channels[c].settings.q * 0.1f); // Q, 1..16
        damping[c] = 1.0f / (resonance * 0.5f);                                  // R, 2..0.125
        channels[c].peak = 0.0f;
    }

    float x[lanes][stretch] {};
    float a1[lanes][stretch] {};
    float a2[lanes][stretch] {};
    float a3[lanes][stretch] {};
    float band[lanes][stretch];
    float low[lanes][stretch];

    for (int start = 0; start < count; start += stretch)
    {
        const int m = std::min (stretch, count - start);

        for (int c = 0; c < n; ++c)
        {
            const float* in = channels[c].in + start;
            const float* cv = channels[c].cv + start;
            const float cutoff = channels[c].settings.cutoff;

            // A non-finite sample (never from a cable) would stick in the integrators: read it as 0.
            for (int j = 0; j < m; ++j)
                x[c][j] = guardInput (in[j], unclamped) * 0.2f;

            // The CV is not clamped; a NaN cutoff fails both tests below and sits at the limit.
            for (int j = 0; j < m; ++j)
            {
                const float f = fast::exp2 (cv[j] / 1.2f) * cutoff;
                const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
                const auto k = TrapezoidalSvf::Coefficients::make (fast::tanPrewarp (fc * piF / sr), damping[c]);
                a1[c][j] = k.a1;
                a2[c][j] = k.a2;
                a3[c][j] = k.a3;
            }
        }

        for (int j = 0; j < m; ++j)
        {
            for (int c = 0; c < lanes; ++c)
            {
                const TrapezoidalSvf::Coefficients k { a1[c][j], a2[c][j], a3[c][j] };
                const auto outputs = filters[c].process (x[c][j], k);
                band[c][j] = outputs.band;
                low[c][j] = outputs.low;
            }
        }

        for (int c = 0; c < n; ++c)
        {
            const auto& settings = channels[c].settings;
            const float gain = settings.level * 0.1f;
            const bool towardHighpass = settings.morph >= 5.0f;
            const float blend = towardHighpass ? (settings.morph - 5.0f) * 0.2f : settings.morph * 0.2f;
            const float R = damping[c];
            float* out = channels[c].out + start;
            float* e = band[c]; // the soft clip's output, over the band it no longer needs

            if (towardHighpass)
                for (int j = 0; j < m; ++j)
                {
                    const float b = band[c][j], l = low[c][j];
                    e[j] = fast::tanh ((b + (x[c][j] - R * b - l - b) * blend) * gain * 1.4f);
                }
            else
                for (int j = 0; j < m; ++j)
                {
                    const float b = band[c][j], l = low[c][j];
                    e[j] = fast::tanh ((l + (b - l) * blend) * gain * 1.4f);
                }

            // Four running maxima, so the comparisons do not wait on each other.
            float peaks[4] = { channels[c].peak, 0.0f, 0.0f, 0.0f };
            for (int j = 0; j < m; ++j)
            {
                out[j] = 5.0f * e[j];
                peaks[j & 3] = std::max (peaks[j & 3], std::abs (e[j]));
            }

            channels[c].peak = std::max (std::max (peaks[0], peaks[1]), std::max (peaks[2], peaks[3]));
        }
    }

    for (int c = 0; c < n; ++c)
        *channels[c].filter = filters[c];
}

} // namespace tulvex::dsp
