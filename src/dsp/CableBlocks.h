#pragma once

#include <cstdint>

namespace tulvex::dsp
{

// The graph's per-cable block work: summing cables into an input and measuring a cable for its
// meter. Audio thread; no allocation; the loops vectorise.

// dest = source, a non-finite sample becoming 0 (the first cable into an input).
void copyFinite (float* dest, const float* source, int count) noexcept;

// dest += source, a non-finite sample adding 0 (every further cable into the same input).
void addFinite (float* dest, const float* source, int count) noexcept;

// What a meter shows of one block of a signal that ended at `previous` the block before.
struct BlockMeasure
{
    int32_t crossings = 0; // rising crossings through 5 V, the previous sample included
    float movement = 0.0f; // sum of |x[k] - x[k - 1]|
    float size = 0.0f;     // sum of |x|
    float peak = 0.0f;     // largest |x|
    float last = 0.0f;     // the last sample (previous when count is 0)
};

BlockMeasure measureBlock (const float* x, int count, float previous) noexcept;

// Largest |x| of the block, 0 when count is 0.
float peakOf (const float* x, int count) noexcept;

} // namespace tulvex::dsp
