#pragma once

#include "engine/Cable.h"

#include <juce_core/juce_core.h>
#include <utility>
#include <vector>

namespace tulvex
{

using IntPair = std::pair<int, int>;

bool pairsDiffer (IntPair a, IntPair b);
bool anyFirstDiffers (const std::vector<IntPair>& pairs, int value); // false for an empty list
bool containsIndex (const std::vector<std::pair<int, juce::String>>& entries, int index);
bool outputZeroPatched (const std::vector<Cable>& cables, int moduleIndex);
bool atlasTriggerPatched (const std::vector<Cable>& cables, int moduleIndex); // Atlas input 5
bool isPercussiveAtlasModel (int model);                                      // 28 and 32..36

// Euclidean rhythm: (pulses x ((step + rotation) mod steps)) mod steps < pulses. False when
// steps is not positive.
bool euclidHit (int step, int steps, int pulses, int rotation);

// A 16-bit pattern stretched over `steps` steps; step 0 reads the most significant bit.
bool patternHit (uint16_t pattern, int step, int steps);

} // namespace tulvex
