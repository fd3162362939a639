#include "dsp/LadderFilter.h"
#include "dsp/Constants.h"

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

void LadderFilter::beginBlock (const Settings& settings, double sampleRate) noexcept
{
    knobs = settings;
    cutoffLimit = (float) (0.42 * sampleRate);
    gain = settings.level * 0.1f;
    radiansPerHz = pi / oversampledRate;

    if (settings.mode != lastMode)
        mode = lastMode = settings.mode;
}

void LadderFilter::process (const Settings& settings, const float* in, const float* cutoffCv, const float* resonanceCv,
                            const float* driveCv, float* out, int numSamples, double sampleRate) noexcept
{
    beginBlock (settings, sampleRate);

    for (int j = 0; j < numSamples; ++j)
        out[j] = tick (in[j], cutoffCv[j], resonanceCv[j], driveCv[j]);
}

} // namespace tulvex::dsp
