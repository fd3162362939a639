#include "dsp/ModuleRules.h"
#include "dsp/MusicTables.h"
#include <cmath>

namespace tulvex
{

float glideCoefficient (double glideSeconds, double sampleRate) noexcept
{
    // The negated test also sends a NaN time to "no glide".
    if (! (glideSeconds >= 0.001))
        return 1.0f;

    return static_cast<float> (1.0 - std::exp (-1.0 / (glideSeconds * 0.25 * sampleRate)));
}

namespace
{
// Truncates toward zero, then clamps to lo..hi (lo >= 0, so every value below lo, and NaN,
// gives lo). Clamping in float first keeps the conversion defined for any input.
int truncateClamped (float x, int lo, int hi) noexcept
{
    if (! (x >= static_cast<float> (lo)))
        return lo;
    if (x >= static_cast<float> (hi))
        return hi;
    return static_cast<int> (x);
}
} // namespace

float quantizeToScale (float volts, float scale, float root) noexcept
{
    const auto& entry = scaleTable[(size_t) truncateClamped (scale, 0, numScales - 1)];
    const int count = entry.count;

    // Three octaves of `count` notes across 0..10 V; float arithmetic in this order.
    const int note = truncateClamped ((volts * 0.1f) * static_cast<float> (3 * count), 0, 3 * count - 1);

    // The root is a 0..11 choice; the wide clamp only keeps the conversion defined.
    const int rootSemis = std::isfinite (root) ? static_cast<int> (std::fmax (-1000.0f, std::fmin (root, 1000.0f))) : 0;

    const int semis = entry.semitones[(size_t) (note % count)] + 12 * (note / count) + rootSemis - 12;
    return static_cast<float> (semis) * 0.1f;
}

} // namespace tulvex
