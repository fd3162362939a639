/*
 * Mixes six channels into the cleared stereo outputs, each scaled by level / 10 (channel 1 also by
 * the preamp) and panned with equal-power gains. The summed pair is then scaled by master / 10,
 * and a one-pole follower of its mean absolute level drives env. reset sets the coefficient for
 * the rate, and envelope carries across blocks.
 */
#include "dsp/StereoMixer.h"
#include "dsp/EqualPowerPan.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

void StereoMixer::reset (double sampleRate) noexcept
{
    envelope = 0.0f;
    // The exponential in double, the subtraction in float.
    envelopeCoefficient = 1.0f - (float) std::exp (-1.0 / (0.02 * sampleRate));
}

StereoMixer::Peaks StereoMixer::render (const float* const* in, const float* const* panCv, float* outL, float* outR,
                                        float* env, int m, const Settings& settings) noexcept
{
    constexpr float noClamp = std::numeric_limits<float>::max();

    Peaks peaks;
    std::fill_n (outL, m, 0.0f);
    std::fill_n (outR, m, 0.0f);

    // preampGain 0 gives 1 and preampGain 10 gives 10.
    const float preamp = settings.preampGain * 0.9f + 1.0f; // 1..10, channel 1 only
    const float masterGain = settings.master * 0.1f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const float gain = settings.level[ch] * 0.1f;
        const float channelPreamp = c == 0 ? preamp : 1.0f;
        const float position = settings.pan[ch];
        const float* x = in[c];
        float peak = 0.0f;

        if (c < numPanCvs)
        {
            // The pan CV is added unclamped, then the sum is clamped.
            const float* cv = panCv[c];
            float lastPan = 2.0f; // out of range: the gains are formed again only when the pan changes
            PanGains gains;

            for (int j = 0; j < m; ++j)
            {
                const float w = gain * guardInput (x[j], noClamp) * channelPreamp;
                peak = std::max (peak, std::abs (w));
                // At 0.2 per volt, 5 V moves the pan by 1; for example, pan 0.5 with 5 V gives
                // 1.5, clamped to 1.
                const float sum = position + guardInput (cv[j], noClamp) * 0.2f;
                const float panNow = sum < -1.0f ? -1.0f : (1.0f < sum ? 1.0f : sum);
                // A clamped pan never equals 2, so the first sample always forms the gains.
                if (panNow != lastPan)
                {
                    lastPan = panNow;
                    gains = equalPowerPan (panNow);
                }
                outL[j] += gains.left * w;
                outR[j] += gains.right * w;
            }
        }
        else
        {
            const auto gains = equalPowerPan (position);

            for (int j = 0; j < m; ++j)
            {
                const float w = gain * guardInput (x[j], noClamp) * channelPreamp;
                peak = std::max (peak, std::abs (w));
                outL[j] += gains.left * w;
                outR[j] += gains.right * w;
            }
        }

        peaks.channel[ch] = peak;
    }

    // Kept in a local for the loop and stored back after it, so the follower runs on across
    // blocks.
    float follower = envelope;

    for (int j = 0; j < m; ++j)
    {
        outL[j] *= masterGain;
        outR[j] *= masterGain;
        const float left = std::abs (outL[j]);
        const float right = std::abs (outR[j]);
        peaks.left = std::max (peaks.left, left);
        peaks.right = std::max (peaks.right, right);
        follower += ((left + right) * 0.5f - follower) * envelopeCoefficient;
        const float doubled = 2.0f * follower;
        // With a steady 3 V on both sides the follower settles at 3 and env reads 6 V.
        env[j] = doubled < 0.0f ? 0.0f : (10.0f < doubled ? 10.0f : doubled);
    }

    envelope = follower;
    return peaks;
}

} // namespace tulvex
