#include "dsp/FeedbackReverb.h"

#include "dsp/Constants.h"
#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include "dsp/OnePole.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

void FeedbackReverb::prepare (double sampleRate, float size)
{
    // Longest settings: pre-delay 0.25 s of 0.3 s, size 1.5 needs 0.125 s of the 0.25 s lines.
    preDelayLine.allocate (8 + (int) (0.3 * sampleRate));
    for (auto& line : lines)
        line.allocate (8 + (int) (0.25 * sampleRate));

    for (size_t i = 0; i < diffusers.size(); ++i)
    {
        auto& diffuser = diffusers[i];
        diffuser.length = std::max (1, (int) (diffuserMilliseconds[i] * 0.001 * sampleRate));
        if ((int) diffuser.buffer.size() != diffuser.length)
            std::vector<float> ((size_t) diffuser.length, 0.0f).swap (diffuser.buffer);
        else
            std::fill (diffuser.buffer.begin(), diffuser.buffer.end(), 0.0f);
        diffuser.index = 0;
    }

    dampStates.fill (0.0f);
    modPhase = 0.0f;
    smoothedSize = size;
}

float FeedbackReverb::process (const float* inL, const float* inR, float* outL, float* outR, int m,
                               const Settings& settings, double sampleRate) noexcept
{
    // Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
    // non-finite cable sums, this keeps a direct NaN out of the network).
    constexpr float noClamp = std::numeric_limits<float>::max();
    const auto srf = (float) sampleRate;

    const float g = settings.diffusion;
    const float decaySeconds = std::max (settings.decaySeconds, 0.2f);
    const float mod = settings.modulation;
    const float wet = settings.wet;

    const float cD = lowpassCoefficient (settings.dampHz, srf);
    const float preSamples = std::max (settings.preDelaySeconds * srf, 2.0f);

    onePoleStep (smoothedSize, settings.size, 0.05f);

    // Per-line delay in samples and the gain that gives -60 dB after decaySeconds.
    std::array<float, numLines> delays;
    std::array<float, numLines> gains;
    for (size_t k = 0; k < (size_t) numLines; ++k)
    {
        delays[k] = smoothedSize * lineSeconds[k] * srf;
        gains[k] = std::pow (10.0f, -3.0f * smoothedSize * lineSeconds[k] / decaySeconds);
    }

    const float increment = (float) (1.0 / sampleRate) * 0.9f;
    float peak = 0.0f;

    for (int j = 0; j < m; ++j)
    {
        const float xL = guardInput (inL[j], noClamp); // volts
        const float xR = guardInput (inR[j], noClamp);

        // Mono feed; written first, so the 2-sample floor is the shortest pre-delay.
        preDelayLine.write ((xL + xR) * 0.1f);
        float t = preDelayLine.read (preSamples);

        for (auto& diffuser : diffusers)
        {
            float& slot = diffuser.buffer[(size_t) diffuser.index];
            const float u = slot - g * t;
            slot = u * g + t;
            if (++diffuser.index == diffuser.length)
                diffuser.index = 0;
            t = u;
        }

        advanceRatePhase (modPhase, increment);
        const float a = modPhase * twoPiF;

        std::array<float, numLines> y;
        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            float d = delays[k];
            if (k == 0)
                d += std::sin (a) * mod * 14.0f;
            else if (k == 3)
                d += std::cos (a) * mod * 10.0f;
            y[k] = lines[k].read (d);
        }

        // Householder mixing: subtract a quarter of the sum (2 / 8 of it, doubled).
        float sum = 0.0f;
        for (auto v : y)
            sum += v;
        const float c = sum * 0.25f;

        for (size_t k = 0; k < (size_t) numLines; ++k)
        {
            const float z = onePoleStep (dampStates[k], y[k] - c, cD);
            lines[k].write (z * gains[k] + ((k & 1) == 0 ? 0.7f * t : -0.7f * t));
        }

        const float left = (y[0] - y[2] + y[4] - y[6]) * 0.35f;
        const float right = (y[1] - y[3] + y[5] - y[7]) * 0.35f;
        outL[j] = left * 5.0f * wet + (1.0f - wet) * xL;
        outR[j] = right * 5.0f * wet + (1.0f - wet) * xR;

        peak = std::max (peak, std::max (std::abs (left), std::abs (right)));
    }

    return peak;
}

} // namespace tulvex::dsp
