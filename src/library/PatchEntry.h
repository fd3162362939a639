#pragma once

#include <juce_core/juce_core.h>

namespace vorn
{

// One row of the library list: a factory patch, a saved file, a favorite snapshot or an AI version.
struct PatchEntry
{
    juce::String name;
    juce::String collection;  // "Factory / <category>", "Saved / <folder>", "Favorites", "AI Versions"
    int factoryIndex = -1;    // index into the factory table; -1 for rows backed by a file
    juce::String file;        // full path; empty for factory rows
    juce::String description; // factory description, favorite note, or AI summary and date
    juce::String playHint;    // factory rows only
    juce::String modules;     // factory rows only: the module summary
    bool favorite = false;
    bool factoryCandidate = false;
    bool aiVersion = false;

    // "factory:<index>" for a factory row, else the file path: names the row across rebuilds.
    juce::String sourceId() const { return factoryIndex >= 0 ? "factory:" + juce::String (factoryIndex) : file; }
};

} // namespace vorn
