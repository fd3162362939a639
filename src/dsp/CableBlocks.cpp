#include "dsp/CableBlocks.h"

#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

namespace
{
// Partial sums and maxima run this many ways apart, so the loops vectorise.
constexpr int ways = 8;

inline float finiteOr0 (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}
} // namespace

void copyFinite (float* dest, const float* source, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        dest[k] = finiteOr0 (source[k]);
}

void addFinite (float* dest, const float* source, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        dest[k] += finiteOr0 (source[k]);
}

BlockMeasure measureBlock (const float* x, int count, float previous) noexcept
{
    BlockMeasure result;
    result.last = previous;
    if (count <= 0)
        return result;

    float movement[ways] {}, size[ways] {}, peak[ways] {};
    int32_t crossings[ways] {};

    // The first sample against the previous block's last, the rest against their neighbours.
    movement[0] = std::abs (x[0] - previous);
    size[0] = std::abs (x[0]);
    peak[0] = std::abs (x[0]);
    crossings[0] = previous < 5.0f && x[0] >= 5.0f ? 1 : 0;

    int k = 1;
    for (; k + ways <= count; k += ways)
        for (int w = 0; w < ways; ++w)
        {
            const float a = x[k + w - 1], b = x[k + w];
            movement[w] += std::abs (b - a);
            size[w] += std::abs (b);
            peak[w] = std::max (peak[w], std::abs (b)); // a NaN is never taken
            crossings[w] += (int32_t) (a < 5.0f) & (int32_t) (b >= 5.0f);
        }
    for (; k < count; ++k)
    {
        const float a = x[k - 1], b = x[k];
        movement[0] += std::abs (b - a);
        size[0] += std::abs (b);
        peak[0] = std::abs (b) > peak[0] ? std::abs (b) : peak[0];
        crossings[0] += a < 5.0f && b >= 5.0f ? 1 : 0;
    }

    for (int w = 0; w < ways; ++w)
    {
        result.movement += movement[w];
        result.size += size[w];
        result.peak = peak[w] > result.peak ? peak[w] : result.peak;
        result.crossings += crossings[w];
    }
    result.last = x[count - 1];
    return result;
}

float peakOf (const float* x, int count) noexcept
{
    float peak[ways] {};
    int k = 0;
    for (; k + ways <= count; k += ways)
        for (int w = 0; w < ways; ++w)
            peak[w] = std::abs (x[k + w]) > peak[w] ? std::abs (x[k + w]) : peak[w];
    for (; k < count; ++k)
        peak[0] = std::abs (x[k]) > peak[0] ? std::abs (x[k]) : peak[0];

    float result = 0.0f;
    for (int w = 0; w < ways; ++w)
        result = peak[w] > result ? peak[w] : result;
    return result;
}

} // namespace tulvex::dsp
