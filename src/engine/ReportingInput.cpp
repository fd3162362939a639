/*
 * Finds the normalised input in 0..1 whose reported value equals a target by binary-searching the
 * bit patterns of floats. For non-negative floats these patterns rise with the value.
 */
#include "engine/ReportingInput.h"

#include <cstdint>
#include <cstring>

namespace tulvex
{

float reportingInput (const std::function<float (float)>& reportedFor, float target, float fallback)
{
    const auto floatOf = [] (uint32_t bits) {
        float f;
        std::memcpy (&f, &bits, sizeof f);
        return f;
    };
    constexpr uint32_t bitsOfOne = 0x3f800000;

    // The search ends at the lowest pattern whose report is not below the target.
    uint32_t low = 0, high = bitsOfOne;
    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        if (reportedFor (floatOf (middle)) < target)
            low = middle + 1;
        else
            high = middle;
    }

    constexpr uint32_t neighbours = 64;
    // k = 0 tests the found pattern itself, then up to 64 patterns either side, upward first,
    // never past 1.0 or below 0.
    for (uint32_t k = 0; k <= neighbours; ++k)
    {
        if (low + k <= bitsOfOne && reportedFor (floatOf (low + k)) == target)
            return floatOf (low + k);
        if (k <= low && reportedFor (floatOf (low - k)) == target)
            return floatOf (low - k);
    }
    return fallback;
}

} // namespace tulvex
