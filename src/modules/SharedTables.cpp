/*
 * Turns the music tables into choice lists in table order, so a choice index names the matching
 * table entry; roots run chromatically from C.
 */
#include "modules/SharedTables.h"

namespace tulvex
{

juce::StringArray scaleNames()
{
    juce::StringArray names;

    for (const auto& scale : scaleTable)
        names.add (scale.name);

    return names;
}

juce::StringArray noteDivisionNames()
{
    juce::StringArray names;

    for (const auto& division : noteDivisions)
        names.add (division.name);

    return names;
}

juce::StringArray rootNames()
{
    return { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
}

} // namespace tulvex
