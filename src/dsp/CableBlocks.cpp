#include "dsp/CableBlocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

    // The sums in partial sums that run side by side; the first sample is measured against the
    // previous block's last.
    float movement[ways] {}, size[ways] {};
    movement[0] = std::abs (x[0] - previous);
    size[0] = std::abs (x[0]);
    int k = 1;
    for (; k + ways <= count; k += ways)
        for (int w = 0; w < ways; ++w)
        {
            movement[w] += std::abs (x[k + w] - x[k + w - 1]);
            size[w] += std::abs (x[k + w]);
        }
    for (; k < count; ++k)
    {
        movement[0] += std::abs (x[k] - x[k - 1]);
        size[0] += std::abs (x[k]);
    }
    for (int w = 0; w < ways; ++w)
    {
        result.movement += movement[w];
        result.size += size[w];
    }

    int32_t crossings = previous < 5.0f && x[0] >= 5.0f ? 1 : 0;
    for (int j = 1; j < count; ++j)
        crossings += (int32_t) (x[j - 1] < 5.0f) & (int32_t) (x[j] >= 5.0f);

    result.crossings = crossings;
    result.peak = peakOf (x, count);
    result.last = x[count - 1];
    return result;
}

float peakOf (const float* x, int count) noexcept
{
    // Magnitudes compared as bit patterns: without the sign, finite and infinite values order
    // like their bits; a NaN (above infinity's bits) counts as 0, so it is never the peak.
    constexpr uint32_t infinityBits = 0x7f800000u;
    uint32_t peak = 0;
    for (int j = 0; j < count; ++j)
    {
        uint32_t bits;
        std::memcpy (&bits, x + j, sizeof bits);
        bits &= 0x7fffffffu;
        bits = bits > infinityBits ? 0u : bits;
        peak = bits > peak ? bits : peak;
    }

    float result;
    std::memcpy (&result, &peak, sizeof result);
    return result;
}

} // namespace tulvex::dsp
