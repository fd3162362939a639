#pragma once

#include <juce_core/juce_core.h>

class TulvexProcessor;

namespace tulvex
{

// One saved AI version as the library lists it.
struct AiVersionEntry
{
    juce::String folder;
    juce::String name;
    juce::String summary;
    juce::String prompt;
    juce::String created;
};

namespace ai
{

// Archive folder / "AI Versions".
juce::File aiVersionsFolder (const juce::File& archiveFolder);

// Writes a new version folder with "Before.q480q", "After.q480q" and "Revision.xml"; the full path
// of the After file, or empty (and no folder left behind) when any write failed.
juce::String writeAiVersion (const juce::File& archiveFolder, const juce::XmlElement& before,
                             const juce::XmlElement& after, const juce::String& prompt, const juce::String& summary,
                             const juce::String& provider, const juce::String& model);

// The complete versions, most recent first.
std::vector<AiVersionEntry> listAiVersions (const juce::File& archiveFolder);

// Saves the candidate as a version and applies the re-read After file to the live processor as one
// undo step. Message thread. Empty on success, else the text for the user.
juce::String commitAiVersion (TulvexProcessor& live, const juce::XmlElement& before, const juce::XmlElement& after,
                              const juce::String& prompt, const juce::String& summary, const juce::File& archiveFolder,
                              const juce::String& provider, const juce::String& model);

} // namespace ai
} // namespace tulvex
