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

} // namespace tulvex::dsp
