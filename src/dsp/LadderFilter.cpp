#include "dsp/LadderFilter.h"
#include "dsp/Constants.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

void LadderFilter::prepare (double sampleRate) noexcept
{
    oversampledRate = 2.0 * sampleRate;

    // An 8 ms one-pole at the oversampled rate: the exponent in double, the exponential in float.
    smoothing = 1.0f - std::exp ((float) (-1.0 / (0.008 * 2.0 * sampleRate)));

    s1 = s2 = s3 = s4 = 0.0f;
    g = gTarget = 0.1f;
    k = kTarget = 0.0f;
    lastCutoff = lastResonance = lastDrive = -1.0f;
    lastMode = -1;
    previousInput = 0.0f;
    decimator.reset();
}

float LadderFilter::step (float x) noexcept
{
    g += (gTarget - g) * smoothing;
    k += (kTarget - k) * smoothing;

    const float u0 = std::tanh (drive * x) * makeup;

    // Solve the feedback through all four stages at once (zero-delay feedback).
    const float g2 = g * g;
    const float g3 = g2 * g;
    const float g4 = g3 * g;
    const float sum = g3 * s1 + g2 * s2 + g * s3 + s4;
    const float u = (u0 - sum * (1.0f - g) * k) / (g4 * k + 1.0f);

    const auto stage = [this] (float v, float& s)
    {
        const float t = (v - s) * g;
        const float y = s + t;
        s = y + t;
        return y;
    };

    const float y1 = stage (u, s1);
    const float y2 = stage (y1, s2);
    const float y3 = stage (y2, s3);
    const float y4 = stage (y3, s4);

    switch (mode)
    {
    case bandpass:
        return (y1 - y2) * 2.0f;
    case highpass:
        return u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4;
    case notch:
        return u - 2.0f * y1 + 2.0f * y2;
    default:
        return y4;
    }
}

void LadderFilter::process (const Settings& settings, const float* in, const float* cutoffCv, const float* resonanceCv,
                            const float* driveCv, float* out, int numSamples, double sampleRate) noexcept
{
    const auto guard = [] (float volts) { return guardInput (volts, 100.0f); };
    const auto cutoffLimit = (float) (0.42 * sampleRate); // Hz
    const float gain = settings.level * 0.1f;

    if (settings.mode != lastMode)
        mode = lastMode = settings.mode;

    for (int j = 0; j < numSamples; ++j)
    {
        const float octaves = std::clamp (guard (cutoffCv[j]) * settings.cvAmount / 1.2f, -12.0f, 12.0f);
        const float f = std::exp2 (octaves) * settings.cutoffHz;
        const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
        const float r = std::clamp ((guard (resonanceCv[j]) + settings.resonance) * 0.1f, 0.0f, 0.98f);
        const float w = std::clamp (guard (driveCv[j]) + settings.drive, 0.0f, 10.0f) * 0.7f + 1.0f;

        // The tangent and the square root only when their value really changes.
        if (fc != lastCutoff)
        {
            lastCutoff = fc;
            const float G = std::tan ((float) ((double) fc * pi / oversampledRate));
            gTarget = G / (G + 1.0f);
        }

        if (r != lastResonance)
        {
            lastResonance = r;
            kTarget = 4.0f * r;
        }

        if (w != lastDrive)
        {
            lastDrive = w;
            drive = w;
            makeup = 1.0f / std::sqrt (w);
        }

        // Twice per input sample: first the midpoint with the previous input, then the input.
        const float x = std::clamp (guard (in[j]) * 0.2f, -4.0f, 4.0f);
        const float midpoint = (x + previousInput) * 0.5f;
        previousInput = x;

        const float first = step (midpoint);
        const float second = step (x);
        out[j] = 5.0f * std::tanh (decimator.process (first, second) * gain);
    }
}

} // namespace tulvex::dsp
