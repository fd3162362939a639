/*
 * Builds random patch names from two fixed word lists. Each list is a function-local static, built
 * once and returned by reference. The adjective takes its draw from the random stream before the
 * noun does, so the same stream state always gives the same name, out of 40 x 36 = 1440
 * combinations.
 */
#include "generation/PatchNames.h"

#include "generation/RandomDraw.h"

namespace tulvex
{

const juce::StringArray& patchNameAdjectives()
{
    static const juce::StringArray words { "Velvet",   "Copper", "Glass",  "Hollow", "Distant", "Amber",    "Cobalt",
                                           "Salt",     "Iron",   "Paper",  "Quiet",  "Silver",  "Static",   "Tidal",
                                           "Woven",    "Lucid",  "Feral",  "Humid",  "Marbled", "Opal",     "Pale",
                                           "Slow",     "Bright", "Bitter", "Cinder", "Dusty",   "Electric", "Frayed",
                                           "Granite",  "Idle",   "Lunar",  "Mossy",  "Nervous", "Ochre",    "Patient",
                                           "Restless", "Sodium", "Tender", "Vacant", "Warm" };
    return words;
}

const juce::StringArray& patchNameNouns()
{
    static const juce::StringArray words { "Pendulum", "Drift",   "Bloom",    "Lattice",  "Cascade", "Engine",
                                           "Chorus",   "Circuit", "Orbit",    "Ritual",   "Weather", "Chamber",
                                           "Garden",   "Harbour", "Mantra",   "Beacon",   "Tide",    "Ladder",
                                           "Rain",     "Bell",    "Motor",    "Thread",   "Spiral",  "Field",
                                           "Hymn",     "Lantern", "Meridian", "Nocturne", "Parade",  "Quarry",
                                           "Signal",   "Terrace", "Undertow", "Verge",    "Window",  "Anchor" };
    return words;
}

juce::String randomPatchName (juce::Random& rng)
{
    // The two draws sit in separate statements so their order is fixed. If both were arguments of
    // one expression, the order of evaluation would be unspecified and the same seed could give a
    // different name.
    const auto& adjective = patchNameAdjectives()[drawBelow (rng, patchNameAdjectives().size())];
    const auto& noun = patchNameNouns()[drawBelow (rng, patchNameNouns().size())];
    return adjective + " " + noun;
}

} // namespace tulvex
