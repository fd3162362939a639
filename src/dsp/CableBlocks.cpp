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
    // A NaN compares false, so it is never the peak; infinity is. Lanes kept side by side so the
    // compare and select become vector maximums (a single running maximum does not vectorise).
    constexpr int lanes = 8;
    float peaks[lanes] {};
    int k = 0;
    for (; k + lanes <= count; k += lanes)
        for (int w = 0; w < lanes; ++w)
        {
            const float v = std::abs (x[k + w]);
            peaks[w] = v > peaks[w] ? v : peaks[w];
        }
    for (; k < count; ++k)
    {
        const float v = std::abs (x[k]);
        peaks[0] = v > peaks[0] ? v : peaks[0];
    }

    float peak = 0.0f;
    for (const float p : peaks)
        peak = p > peak ? p : peak;
    return peak;
}

} // namespace tulvex::dsp
