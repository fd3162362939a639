#include "modules/atlas/AtlasMath.h"

namespace tulvex
{
namespace
{

constexpr int32_t topPitch = 16384; // note 128, the base of both tables
constexpr int32_t octave = 1536;

// Lowest pitches whose octave count keeps every shift in range: the increment shifts right by
// up to 31 octaves, the period by 12 - octaves, never negative.
constexpr int32_t lowestIncrementPitch = topPitch - 31 * octave;
constexpr int32_t lowestPeriodPitch = topPitch - 12 * octave;

template <typename Table>
int64_t interpolateTop (const Table& table, int32_t r) noexcept
{
    const auto i = (size_t) (r >> 4);
    const int64_t a = table[i];
    const int64_t b = table[i + 1];
    return a + (((b - a) * (r & 15)) >> 4);
}

} // namespace

uint32_t atlasPhaseIncrement (int32_t pitch) noexcept
{
    const int32_t p = std::clamp (pitch, lowestIncrementPitch, topPitch - 1);
    int32_t r = p - topPitch;
    const int32_t n = (-r - 1) / octave + 1;
    r += octave * n;
    return (uint32_t) (interpolateTop (atlasIncrementTable, r) >> n);
}

uint32_t atlasPeriod (int32_t pitch) noexcept
{
    const int32_t p = std::clamp (pitch, lowestPeriodPitch, topPitch);
    int32_t r = p - topPitch;
    int32_t n = 0;
    if (r < 0)
    {
        n = (-r - 1) / octave + 1;
        r += octave * n;
    }
    return (uint32_t) (interpolateTop (atlasPeriodTable, r) >> (12 - n));
}

} // namespace tulvex
