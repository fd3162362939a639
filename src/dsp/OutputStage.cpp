#include "dsp/OutputStage.h"

#include "dsp/BlockChecks.h"
#include "dsp/CpuFeatures.h"
#include "dsp/EqualPowerPan.h"
#include "dsp/FastMath.h"
#include "dsp/ModuleRules.h"
#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

namespace
{
// addChannel with moving CVs: the pan law's sine and cosine per sample, as polynomials (within
// 3e-7 of the library's) in a loop that vectorises. Out of line: inlined into addChannel, GCC 12
// no longer vectorises the loop.
__attribute__ ((noinline)) void addMovingChannel (const float* audio, const float* levelCv, const float* panCv, float k,
                                                  float panKnob, float* left, float* right, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const auto level = std::clamp (k + readCv (levelCv[j]) * 0.1f, 0.0f, 1.0f);
        const auto position = std::clamp (panKnob + readCv (panCv[j]) * 0.2f, -1.0f, 1.0f);

        // The pan angle (position + 1) pi / 4 in cycles.
        const float cycles = (position + 1.0f) * 0.125f;
        const float gainL = fast::cos2Pi (cycles) * level;
        const float gainR = fast::sin2Pi (cycles) * level;

        // Audio is not clamped; only a non-finite sample is dropped, so the output stays finite.
        const auto x = finiteOrZero (audio[j]) * 0.2f;
        left[j] += x * gainL;
        right[j] += x * gainR;
    }
}
} // namespace

void OutputStage::addChannel (const float* audio, const float* levelCv, const float* panCv, float k, float panKnob,
                              float* left, float* right, int count) noexcept
{
    // Silent audio adds exactly 0 whatever the gains are.
    if (isSilentBlock (audio, count))
        return;

    if (count > 0 && isSteadyBlock (levelCv, count) && isSteadyBlock (panCv, count))
    {
        // Steady CVs (unpatched ones are all 0 V): one gain pair for the block, a loop that vectorises.
        const auto level = std::clamp (k + readCv (levelCv[0]) * 0.1f, 0.0f, 1.0f);
        const auto position = std::clamp (panKnob + readCv (panCv[0]) * 0.2f, -1.0f, 1.0f);
        const auto gains = equalPowerPan (position);
        const float gainL = gains.left * level * 0.2f;
        const float gainR = gains.right * level * 0.2f;

        for (int j = 0; j < count; ++j)
        {
            const auto x = std::isfinite (audio[j]) ? audio[j] : 0.0f;
            left[j] += x * gainL;
            right[j] += x * gainR;
        }

        return;
    }

    addMovingChannel (audio, levelCv, panCv, k, panKnob, left, right, count);
}

namespace
{
// left and right replaced by tanh (g x): within 2e-7 of std::tanh and vectorised (the library
// call was most of an empty rack's cost).
void clipChannels (float* left, float* right, int count, float g) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        left[j] = fast::tanh (g * left[j]);
        right[j] = fast::tanh (g * right[j]);
    }
}

#if defined(__SSE2__)
// The same loop compiled for AVX2, eight samples to a vector: the same samples.
__attribute__ ((target ("avx2"))) void clipChannelsAvx2 (float* left, float* right, int count, float g) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        left[j] = fast::tanh (g * left[j]);
        right[j] = fast::tanh (g * right[j]);
    }
}
#endif
} // namespace

OutputStage::Meters OutputStage::finish (float* left, float* right, int count, float master) noexcept
{
    const auto g = master * master * 1.4f;

#if defined(__SSE2__)
    if (cpuHasAvx2())
        clipChannelsAvx2 (left, right, count, g);
    else
#endif
        clipChannels (left, right, count, g);

    if (count <= 0)
        return {};

    // The power in interleaved partial sums, so the additions do not wait on each other.
    constexpr int ways = 4;
    double partL[ways] {}, partR[ways] {};
    int j = 0;
    for (; j + ways <= count; j += ways)
        for (int w = 0; w < ways; ++w)
        {
            partL[w] += (double) left[j + w] * left[j + w];
            partR[w] += (double) right[j + w] * right[j + w];
        }
    for (; j < count; ++j)
    {
        partL[0] += (double) left[j] * left[j];
        partR[0] += (double) right[j] * right[j];
    }
    const double sumL = (partL[0] + partL[1]) + (partL[2] + partL[3]);
    const double sumR = (partR[0] + partR[1]) + (partR[2] + partR[3]);

    return { std::min (3.0f * (float) std::sqrt (sumL / count), 1.0f),
             std::min (3.0f * (float) std::sqrt (sumR / count), 1.0f) };
}

} // namespace tulvex::dsp
