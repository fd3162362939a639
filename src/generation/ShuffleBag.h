#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tulvex
{

// Draws one value of 0..count-1 from the shuffle bag kept in `root` under `bagKey` (the values
// not yet drawn, joined by ",") and `lastKey` (the last value drawn). Each round hands out every
// value once in random order and never repeats the last value across a refill, except from a
// one-element bag. Writes both properties back without an undo step. One draw from `rng`.
int drawFromBag (juce::ValueTree root, juce::Random& rng, const juce::Identifier& bagKey,
                 const juce::Identifier& lastKey, int count);

// The bag as it is read: in order of first appearance, each distinct value in 0..count-1 (a
// piece without digits reads 0).
std::vector<int> readBag (const juce::String& text, int count);

} // namespace tulvex
