#pragma once

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The read of the Atlas engine's resampler: one host sample from the 32 newest internal ones and
// a row of the sinc table. Internal to the engine; any thread, no state.

namespace tulvex::atlas
{

constexpr int resamplerTaps = 32;
constexpr int resamplerPhases = 256;

// Tap k is the sample k steps older than the newest. Four running sums rather than one, so the
// products do not wait on each other; written out in SSE because the compiler leaves the loop
// scalar once it is inlined into a run. A row held here stays in registers across a run.
#if defined(__SSE2__)
struct Coefficients
{
    explicit Coefficients (const float* row) noexcept
    {
        for (int q = 0; q < resamplerTaps / 4; ++q)
            quads[q] = _mm_loadu_ps (row + 4 * q);
    }
    __m128 quads[resamplerTaps / 4];
};

inline __attribute__ ((always_inline)) float sumTaps (const float* history, const Coefficients& c) noexcept
{
    __m128 sums = _mm_setzero_ps();
    for (int q = 0; q < resamplerTaps / 4; ++q)
        sums = _mm_add_ps (sums, _mm_mul_ps (_mm_loadu_ps (history + 4 * q), c.quads[q]));
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, sums);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
}

// Four reads at once, results in the lanes of the return value: the four sums of each read as
// sumTaps makes them, then the same closing additions lane by lane after a transpose, so each
// result is the same to the bit while the closing work is shared.
inline __attribute__ ((always_inline)) __m128 sumTapsFour (const float* const (&history)[4],
                                                           const Coefficients& c) noexcept
{
    __m128 sums[4];
    for (int r = 0; r < 4; ++r)
    {
        sums[r] = _mm_setzero_ps();
        for (int q = 0; q < resamplerTaps / 4; ++q)
            sums[r] = _mm_add_ps (sums[r], _mm_mul_ps (_mm_loadu_ps (history[r] + 4 * q), c.quads[q]));
    }
    _MM_TRANSPOSE4_PS (sums[0], sums[1], sums[2], sums[3]); // sums[lane] now holds lane `lane` of each read
    return _mm_add_ps (_mm_add_ps (sums[0], sums[1]), _mm_add_ps (sums[2], sums[3]));
}
#else
struct Coefficients
{
    explicit Coefficients (const float* row) noexcept : taps (row) {}
    const float* taps;
};

inline float sumTaps (const float* history, const Coefficients& c) noexcept
{
    std::array<float, 4> sums {};
    for (int k = 0; k < resamplerTaps; k += 4)
        for (int lane = 0; lane < 4; ++lane)
            sums[(size_t) lane] += history[k + lane] * c.taps[k + lane];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}
#endif

// The sinc table row for a position 0..1 between internal samples.
inline int phaseOf (double readPos) noexcept
{
    return std::clamp ((int) (readPos * 256.0), 0, resamplerPhases - 1);
}

} // namespace tulvex::atlas
