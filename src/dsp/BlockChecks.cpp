#include "dsp/BlockChecks.h"

#include <cstdint>
#include <cstring>

namespace tulvex::dsp
{

namespace
{
// The bits of n samples but their signs, ORed: 0 only for zeros (a NaN has mantissa bits).
inline uint32_t soundingBits (const float* x, int n) noexcept
{
    uint32_t any = 0;
    for (int j = 0; j < n; ++j)
    {
        uint32_t bits;
        std::memcpy (&bits, x + j, sizeof bits);
        any |= bits << 1;
    }
    return any;
}
} // namespace

bool isSilentBlock (const float* x, int count) noexcept
{
    // A stretch at a time, so a block that sounds ends the search early.
    constexpr int stretch = 64;
    int start = 0;
    for (; start + stretch <= count; start += stretch)
        if (soundingBits (x + start, stretch) != 0)
            return false;

    return start >= count || soundingBits (x + start, count - start) == 0;
}

bool isSteadyBlock (const float* x, int count) noexcept
{
    if (count <= 0)
        return true;

    const float first = x[0];
    uint32_t differ = 0;
    for (int j = 0; j < count; ++j)
        differ |= x[j] == first ? 0u : 1u;

    return differ == 0;
}

} // namespace tulvex::dsp
