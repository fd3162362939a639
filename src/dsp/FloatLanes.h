#pragma once

#include <cstring>

namespace tulvex::dsp
{

// Four floats side by side (GCC and Clang vector extension): one value per channel, or one row
// of a small matrix, worked on at once. Loads and stores go through memcpy, so any alignment will
// do; both always inline, so they compile into whatever target the caller is built for.
using Lanes = float __attribute__ ((vector_size (4 * sizeof (float))));

inline __attribute__ ((always_inline)) Lanes loadLanes (const float* p) noexcept
{
    Lanes v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

inline __attribute__ ((always_inline)) void storeLanes (float* p, Lanes v) noexcept
{
    std::memcpy (p, &v, sizeof v);
}

// Rows a, b, c, d become columns: four samples of four lanes turn into four lanes of four
// samples, and back.
inline __attribute__ ((always_inline)) void transpose (Lanes& a, Lanes& b, Lanes& c, Lanes& d) noexcept
{
    const Lanes ab01 = __builtin_shufflevector (a, b, 0, 4, 1, 5);
    const Lanes ab23 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Lanes cd01 = __builtin_shufflevector (c, d, 0, 4, 1, 5);
    const Lanes cd23 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab23, cd23, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab23, cd23, 2, 3, 6, 7);
}

} // namespace tulvex::dsp
