/*
 * Holds small predicates the generator uses on its patch state and patterns. They compare pairs,
 * look up cables by source or destination jack, and test single steps of Euclidean and 16-bit
 * rhythm patterns. The step tests form their products in 64 bits so that large step, pulse or
 * rotation values do not overflow.
 */
#include "generation/PatternTests.h"

#include <algorithm>

namespace tulvex
{

namespace
{
constexpr int atlasTriggerInput = 5;

// A modulo that stays non-negative for negative steps or rotations.
int wrap (int value, int modulus)
{
    // In C++ the sign of % follows the dividend: -3 % 16 is -3, which becomes 13.
    const auto r = value % modulus;
    return r < 0 ? r + modulus : r;
}
} // namespace

bool pairsDiffer (IntPair a, IntPair b)
{
    return a.first != b.first || a.second != b.second;
}

bool anyFirstDiffers (const std::vector<IntPair>& pairs, int value)
{
    return std::any_of (pairs.begin(), pairs.end(), [value] (const IntPair& p) { return p.first != value; });
}

bool containsIndex (const std::vector<std::pair<int, juce::String>>& entries, int index)
{
    return std::any_of (entries.begin(), entries.end(), [index] (const auto& e) { return e.first == index; });
}

bool outputZeroPatched (const std::vector<Cable>& cables, int moduleIndex)
{
    // This is true for any cable that leaves port 0 of the module, whatever its destination.
    return std::any_of (cables.begin(), cables.end(),
                        [moduleIndex] (const Cable& c) { return c.srcModule == moduleIndex && c.srcPort == 0; });
}

bool atlasTriggerPatched (const std::vector<Cable>& cables, int moduleIndex)
{
    return std::any_of (cables.begin(), cables.end(), [moduleIndex] (const Cable& c) {
        return c.dstModule == moduleIndex && c.dstPort == atlasTriggerInput;
    });
}

bool isPercussiveAtlasModel (int model)
{
    return model == 28 || (model >= 32 && model <= 36);
}

bool euclidHit (int step, int steps, int pulses, int rotation)
{
    if (steps <= 0)
        return false;
    // For 8 steps, 3 pulses and rotation 0, positions 0 to 7 give 3p mod 8 = 0,3,6,1,4,7,2,5, so
    // hits fall on steps 0, 3 and 6. A rotation of -1 moves step 0 to position 7.
    const auto position = wrap ((int) (((int64_t) step + rotation) % steps), steps);
    return ((int64_t) pulses * position) % steps < pulses;
}

bool patternHit (uint16_t pattern, int step, int steps)
{
    if (steps <= 0)
        return false;
    // With 8 steps, step 3 reads index 48 / 8 = 6, which is bit 9, so every other bit is used.
    // Step 8 wraps back to bit 15.
    const auto i = wrap ((int) (((int64_t) step * 16 / steps) % 16), 16);
    return (pattern >> (15 - i)) & 1u;
}

} // namespace tulvex
