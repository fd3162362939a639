#include "dsp/CableBlocks.h"
#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

#if defined(__SSE2__)
// The same loops compiled for AVX2 (eight samples to a vector), for processors that have it.
__attribute__ ((target ("avx2"))) void copyFiniteAvx2 (float* dest, const float* source, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        dest[k] = finiteOr0 (source[k]);
}

__attribute__ ((target ("avx2"))) void addFiniteAvx2 (float* dest, const float* source, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        dest[k] += finiteOr0 (source[k]);
}
#endif
} // namespace

void copyFinite (float* dest, const float* source, int count) noexcept
{
#if defined(__SSE2__)
    if (cpuHasAvx2())
        return copyFiniteAvx2 (dest, source, count);
#endif
    for (int k = 0; k < count; ++k)
        dest[k] = finiteOr0 (source[k]);
}

void addFinite (float* dest, const float* source, int count) noexcept
{
#if defined(__SSE2__)
    if (cpuHasAvx2())
        return addFiniteAvx2 (dest, source, count);
#endif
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
    // A NaN is never the peak; infinity is. maxps (v, p) gives p when v is NaN, which is exactly
    // v > p ? v : p, so the packed maximum keeps the scalar rule; the compiler does not turn that
    // select into maxps by itself.
    int k = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    __m128 p0 = _mm_setzero_ps(), p1 = p0, p2 = p0, p3 = p0;
    for (; k + 16 <= count; k += 16)
    {
        p0 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + k), magnitude), p0);
        p1 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + k + 4), magnitude), p1);
        p2 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + k + 8), magnitude), p2);
        p3 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + k + 12), magnitude), p3);
    }
    for (; k + 4 <= count; k += 4)
        p0 = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (x + k), magnitude), p0);
    // The lanes hold no NaN, so their order does not matter.
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, _mm_max_ps (_mm_max_ps (p0, p1), _mm_max_ps (p2, p3)));
    float peak = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
#else
    float peak = 0.0f;
#endif
    for (; k < count; ++k)
    {
        const float v = std::abs (x[k]);
        peak = v > peak ? v : peak;
    }
    return peak;
}

} // namespace tulvex::dsp
