#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tulvex
{

// "Explore", "Melodic", "Rhythmic", "Melodic + Rhythmic", "Any" (0..4).
const juce::StringArray& soundDirections();

// The setting "soundDirection", 0..4.
int soundDirection (const juce::ValueTree& root);

// The direction a generation works in, 0..3: for "Any" the last direction actually used.
int effectiveSoundDirection (const juce::ValueTree& root);

// The RANDOM button's caption: the direction's name in capitals ("MELODY + RHYTHM" for 3).
juce::String soundDirectionCaption (const juce::ValueTree& root);

// A tempo in BPM between "soundTempoMin" and "soundTempoMax" (clamped to 40..220, either order)
// that is never the previous "generationTempo" rounded, when the range allows another.
int pickTempo (const juce::ValueTree& root, juce::Random& rng);

} // namespace tulvex
