/*
 * Gives the sound-direction setting its names, a button caption and the direction a generation
 * really uses, with "Any" (4) resolved to the last direction used, and draws a generation tempo
 * from the stored range.
 */
#include "generation/SoundDirection.h"

#include "generation/GenerationSettings.h"
#include "generation/RandomDraw.h"

#include <cmath>

namespace tulvex
{

const juce::StringArray& soundDirections()
{
    static const juce::StringArray names { "Explore", "Melodic", "Rhythmic", "Melodic + Rhythmic", "Any" };
    return names;
}

int soundDirection (const juce::ValueTree& root)
{
    return settings::readSetting (root, settings::soundDirection);
}

int effectiveSoundDirection (const juce::ValueTree& root)
{
    const auto direction = soundDirection (root);
    return direction == 4 ? settings::readSetting (root, settings::lastSoundDirection) : direction;
}

juce::String soundDirectionCaption (const juce::ValueTree& root)
{
    const auto direction = soundDirection (root);
    return direction == 3 ? juce::String ("MELODY + RHYTHM") : soundDirections()[direction].toUpperCase();
}

int pickTempo (const juce::ValueTree& root, juce::Random& rng)
{
    auto lo = settings::readSetting (root, settings::soundTempoMin);
    auto hi = settings::readSetting (root, settings::soundTempoMax);
    if (lo > hi)
        std::swap (lo, hi);
    if (lo == hi)
        return lo;

    // Halves round to even, as the stored tempo is a double.
    const auto stored = settings::readSetting (root, settings::generationTempo);
    const auto prev = std::nearbyint (juce::jlimit (-1.0e6, 1.0e6, stored));

    // When the previous tempo lies outside the range, any of the hi - lo + 1 values may be drawn.
    if (prev < lo || prev > hi)
        return lo + drawBelow (rng, hi - lo + 1);

    // Draws from one fewer value and steps past the previous tempo. With lo 100, hi 102 and prev
    // 101, r is 100 or 101, and 101 becomes 102, so the result is 100 or 102.
    const auto r = lo + drawBelow (rng, hi - lo);
    return r >= (int) prev ? r + 1 : r;
}

} // namespace tulvex
