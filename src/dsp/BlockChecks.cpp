#include "dsp/BlockChecks.h"

#include <cstdint>
#include <cstring>

namespace tulvex::dsp
{

bool isSilentBlock (const float* x, int count) noexcept
{
    // The bits of every sample but the sign, ORed together a stretch at a time: 0 only for
    // zeros (a NaN has mantissa bits). A stretch that sounds ends the search.
    constexpr int stretch = 32;
    for (int start = 0; start < count; start += stretch)
    {
        const int n = count - start < stretch ? count - start : stretch;
        uint32_t bits[stretch];
        std::memcpy (bits, x + start, sizeof (float) * (size_t) n);

        uint32_t any = 0;
        for (int j = 0; j < n; ++j)
            any |= bits[j] & 0x7fffffffu;

        if (any != 0)
            return false;
    }
    return true;
}

} // namespace tulvex::dsp
