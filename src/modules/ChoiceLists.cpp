/*
 * Builds the choice lists shared by parameter rows and panel captions, returning a new array on
 * each call. A choice parameter's value is an index into its list, so the position of each item is
 * its value, and inserting or reordering items changes what every later index selects.
 */
#include "modules/ChoiceLists.h"

namespace tulvex
{

juce::StringArray atlasModelNames()
{
    // The index marks every fifth entry check the count: the last entry, "Digital Mod", is index
    // 46, which makes 47 models.
    return {
        "CS Saw", // 0
        "Wave Morph",
        "Saw + Square",
        "Fold",
        "Buzz",
        "Square + Sub", // 5
        "Saw + Sub",
        "Square Sync",
        "Saw Sync",
        "Triple Saw",
        "Triple Square", // 10
        "Triple Triangle",
        "Triple Sine",
        "Ring",
        "Saw Swarm",
        "Comb", // 15
        "Circuit Toy",
        "Digital LP",
        "Digital Peak",
        "Digital BP",
        "Digital HP", // 20
        "VOSIM",
        "Vowel",
        "Vowel FOF",
        "Harmonics",
        "FM", // 25
        "Feedback FM",
        "Chaotic FM",
        "Plucked",
        "Bowed",
        "Blown", // 30
        "Flute",
        "Bell",
        "Metal Drum",
        "Kick",
        "Cymbal", // 35
        "Snare",
        "Wavetable",
        "Wave Map",
        "Wave Line",
        "Chords", // 40
        "Filtered Noise",
        "Twin Peaks",
        "Clocked Noise",
        "Cloud",
        "Particles", // 45
        "Digital Mod",
    };
}

juce::StringArray paradoxTableNames()
{
    // The eight tables take indices 0 to 7 in this order.
    return { "Sine", "Odd", "Even", "Glass", "Reed", "Memory A", "Memory B", "Memory C" };
}

juce::StringArray offOnNames()
{
    // "Off" comes first, so such a switch reads 0 as off and 1 as on.
    return { "Off", "On" };
}

} // namespace tulvex
