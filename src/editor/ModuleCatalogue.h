#pragma once

#include <juce_core/juce_core.h>
#include <array>

namespace tulvex
{

// One module type that can sit in the rack, in catalogue order (the order of the editor's
// records, the drawer tiles and the add-module menu).
struct CatalogueType
{
    const char* type;
    const char* title;
    const char* subtitle;
    int instances;
    int width; // rack spaces
};

constexpr int numCatalogueTypes = 23;
extern const std::array<CatalogueType, numCatalogueTypes> moduleCatalogue;

// The instance key of instance `instance` (0-based) of a catalogue type: "midi" and "out" alone,
// "osc1".."osc24", "kbd" then "kbd2".."kbd12", "seq" then "seq2".."seq12", else type + letter.
juce::String catalogueInstanceKey (const CatalogueType& type, int instance);

// "A" for instance 0, "B" for 1, ...
juce::String catalogueLetter (int instance);

} // namespace tulvex
