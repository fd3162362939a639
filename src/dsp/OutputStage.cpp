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
inline void addSteadyBody (const float* audio, float gainL, float gainR, float* left, float* right, int count) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        const auto x = std::isfinite (audio[j]) ? audio[j] : 0.0f;
        left[j] += x * gainL;
        right[j] += x * gainR;
    }
}

void addSteadyChannel (const float* audio, float gainL, float gainR, float* left, float* right, int count) noexcept
{
    addSteadyBody (audio, gainL, gainR, left, right, count);
}

#if defined(__SSE2__)
// The same loop compiled for AVX2 (no fused multiply-adds): the same sums.
__attribute__ ((target ("avx2"))) void addSteadyChannelAvx2 (const float* audio, float gainL, float gainR, float* left,
                                                             float* right, int count) noexcept
{
    addSteadyBody (audio, gainL, gainR, left, right, count);
}
#endif
} // namespace

void OutputStage::addChannel (const float* audio, const float* levelCv, const float* panCv, float k, float panKnob,
                              float* left, float* right, int count) noexcept
{
    // Silent audio adds exactly 0 whatever the gains are.
    if (isSilentBlock (audio, count))
        return;

    const bool steadyLevel = levelCv == nullptr || isSteadyBlock (levelCv, count);
    const bool steadyPan = panCv == nullptr || isSteadyBlock (panCv, count);
    if (count > 0 && steadyLevel && steadyPan)
    {
        // Steady CVs (unpatched ones are all 0 V): one gain pair for the block, a loop that vectorises.
        const auto level = std::clamp (k + readCv (levelCv != nullptr ? levelCv[0] : 0.0f) * 0.1f, 0.0f, 1.0f);
        const auto position = std::clamp (panKnob + readCv (panCv != nullptr ? panCv[0] : 0.0f) * 0.2f, -1.0f, 1.0f);
        const auto gains = equalPowerPan (position);
        const float gainL = gains.left * level * 0.2f;
        const float gainR = gains.right * level * 0.2f;

#if defined(__SSE2__)
        if (cpuHasAvx2())
            addSteadyChannelAvx2 (audio, gainL, gainR, left, right, count);
        else
#endif
            addSteadyChannel (audio, gainL, gainR, left, right, count);
        return;
    }

    if (levelCv != nullptr && panCv != nullptr)
    {
        addMovingChannel (audio, levelCv, panCv, k, panKnob, left, right, count);
        return;
    }

    // One CV moves and the other is absent: the absent one reads from a stretch of 0 V.
    constexpr int stretch = 64;
    static constexpr float silence[stretch] {};
    for (int start = 0; start < count; start += stretch)
    {
        const int n = std::min (stretch, count - start);
        addMovingChannel (audio + start, levelCv != nullptr ? levelCv + start : silence,
                          panCv != nullptr ? panCv + start : silence, k, panKnob, left + start, right + start, n);
    }
}

namespace
{
// Sums of squares of left and right, in interleaved partial sums so the additions do not wait on
// each other.
struct Powers
{
    double left, right;
};

// left and right replaced by tanh (g x), within 2e-7 of std::tanh and vectorised (the library
// call was most of an empty rack's cost); returns their powers.
inline Powers clipBody (float* left, float* right, int count, float g) noexcept
{
    for (int j = 0; j < count; ++j)
    {
        left[j] = fast::tanh (g * left[j]);
        right[j] = fast::tanh (g * right[j]);
    }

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
    return { (partL[0] + partL[1]) + (partL[2] + partL[3]), (partR[0] + partR[1]) + (partR[2] + partR[3]) };
}

Powers clip (float* left, float* right, int count, float g) noexcept
{
    return clipBody (left, right, count, g);
}

#if defined(__SSE2__)
// The same loops compiled for AVX2 (no fused multiply-adds): the same samples and sums.
__attribute__ ((target ("avx2"))) Powers clipAvx2 (float* left, float* right, int count, float g) noexcept
{
    return clipBody (left, right, count, g);
}
#endif
} // namespace

OutputStage::Meters OutputStage::finish (float* left, float* right, int count, float master) noexcept
{
    const auto g = master * master * 1.4f;

#if defined(__SSE2__)
    const auto powers = cpuHasAvx2() ? clipAvx2 (left, right, count, g) : clip (left, right, count, g);
#else
    const auto powers = clip (left, right, count, g);
#endif

    if (count <= 0)
        return {};

    return { std::min (3.0f * (float) std::sqrt (powers.left / count), 1.0f),
             std::min (3.0f * (float) std::sqrt (powers.right / count), 1.0f) };
}

} // namespace tulvex::dsp
