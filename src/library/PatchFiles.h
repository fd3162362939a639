#pragma once

#include <juce_core/juce_core.h>

class TulvexProcessor;

namespace tulvex
{

// The file name a patch or preset name becomes: illegal characters removed, cut to 128. Empty
// when nothing is left, and callers then refuse the save (no hidden ".q480q" files).
juce::String legalPatchFileName (const juce::String& name);

// A child of `folder` named after the legal name and ".q480q" that does not exist yet: the plain
// name, else the name followed by 2, 3, ... (an underscore first when the name ends in a digit).
juce::File freePatchFile (const juce::File& folder, const juce::String& legalName);

// Writes the state into "My Patches" of `patches` under a free name, with "patchName" set to the
// file's name; the full path, or empty on failure (folder, empty name, write or replacement).
juce::String writeUserPatchFile (const juce::File& patches, const juce::String& name, juce::XmlElement& stateXml);

// The quick save's work: takes the processor's state, draws a name with randomPatchName, writes it
// with writeUserPatchFile and on success sets the live "patchName". The path, or empty on failure
// (no name is drawn when the state yields nothing).
juce::String saveUserPatch (TulvexProcessor& processor, juce::Random& rng, const juce::File& patches);

// The browser's save: the trimmed name into "Patches" / collection (created when missing) under a
// free name. On success sets "patchName", "libraryFile" and "libraryCollection" on the live state
// and returns the file; on failure returns an empty File and leaves the state alone.
juce::File savePatchToCollection (TulvexProcessor& processor, const juce::String& collection, const juce::String& name);

// A patch file's tree, or null when it does not parse or its root is not "PARAMS" (any case).
std::unique_ptr<juce::XmlElement> readPatchFile (const juce::File& file);

} // namespace tulvex
