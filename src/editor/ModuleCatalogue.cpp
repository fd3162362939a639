/*
 * Holds the fixed list of module types in catalogue order, each with its type key, title,
 * subtitle, instance count and width in rack spaces, and turns a type and a 0-based instance
 * number into that instance's key. The key's form is picked by the type key alone: bare, 1-based
 * number, bare-then-number, or a letter from catalogueLetter.
 */
#include "editor/ModuleCatalogue.h"

namespace tulvex
{

// clang-format off
const std::array<CatalogueType, numCatalogueTypes> moduleCatalogue { {
    { "midi", "TRANSLATOR",        "MIDI + OSC / CONTROL VOLTAGE",    1,  1 },
    { "kbd",  "CONTACT PLATE",     "CAPACITIVE TOUCH KEYS",           12, 2 },
    { "osc",  "WAVEFORM REACTOR",  "DUAL FOLDING OSCILLATOR",         24, 1 },
    { "env",  "THRUSTER ARRAY",    "FOUR INDEPENDENT ENVELOPES",      24, 1 },
    { "lpg",  "IRIS GATE",         "FOUR OPTOCOUPLER GATES",          24, 1 },
    { "flt",  "PRISM",             "TRIPLE MORPHING FILTER",          24, 1 },
    { "seq",  "FLIGHT PATH",       "16-STAGE SEQUENCER",              12, 2 },
    { "rot",  "ORBIT",             "TWELVE-STAGE CIRCULAR SEQUENCER", 12, 2 },
    { "spc",  "SPECTRA",           "SIXTEEN-BAND FILTER BANK",        12, 2 },
    { "dly",  "TIME RIFT",         "DELAY",                           24, 1 },
    { "rev",  "VOID CHAMBER",      "REVERB",                          24, 1 },
    { "sou",  "UNCERTAINTY DRIVE", "NOISE + RANDOM VOLTAGES",         24, 1 },
    { "pen",  "PULSAR",            "CLOCK + RATCHET",                 24, 1 },
    { "mm",   "UTILITY BAY",       "FOUR SWAPPABLE BAYS",             24, 1 },
    { "mix",  "CONFLUX",           "MIXER + PREAMP",                  24, 1 },
    { "rtr",  "VECTOR FIELD",      "QUAD SPATIAL ROUTER",             12, 2 },
    { "loop", "MEMORY CORE",       "LOOP RECORDER",                   12, 2 },
    { "tws",  "WARP CORE",         "WAVEFOLDING OSCILLATOR",          24, 1 },
    { "shf",  "DOPPLER",           "FREQUENCY SHIFTER",               24, 1 },
    { "atl",  "ATLAS",             "MACRO OSCILLATOR",                24, 1 },
    { "pdx",  "PARADOX",           "TWISTED DUAL OSCILLATOR",         12, 2 },
    { "cas",  "CASCADE",           "DUAL LADDER FILTER",              24, 1 },
    { "out",  "THE BRIDGE",        "OUTPUT + MASTER",                 1,  1 },
} };
// clang-format on

juce::String catalogueLetter (int instance)
{
    // Counts up from 'A', so instance 2 gives "C"; the largest instance count in the catalogue,
    // 24, ends at instance 23, "X".
    return juce::String::charToString ((juce::juce_wchar) ('A' + instance));
}

juce::String catalogueInstanceKey (const CatalogueType& type, int instance)
{
    const juce::String key (type.type);
    // These two types have a single instance each, so the type key is the instance key.
    if (key == "midi" || key == "out")
        return key;
    // Numbers start at 1: instance 0 gives "osc1", instance 23 gives "osc24".
    if (key == "osc")
        return key + juce::String (instance + 1);
    // Instance 0 keeps the bare key and instance 1 becomes "kbd2", so no "kbd1" or "seq1" ever
    // exists.
    if (key == "kbd" || key == "seq")
        return instance == 0 ? key : key + juce::String (instance + 1);
    // Every other type takes a letter, e.g. instance 2 of "flt" gives "fltC".
    return key + catalogueLetter (instance);
}

} // namespace tulvex
