#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// The user library under the Documents folder (read on every call, so a changed HOME counts).
juce::File productDataFolder();   // Documents / "VORN 480-Q"
juce::File patchesFolder();       // ... / "Patches": each direct sub-folder is a collection
juce::File patchArchiveFolder();  // ... / "Patch Archive", the sibling of "Patches"
juce::File modulePresetsFolder(); // ... / "Module Presets"

// The collection every save without a folder goes to.
inline const char* const defaultCollectionName = "My Patches";
inline const char* const patchFileSuffix = ".q480q";
inline const char* const patchFileWildcard = "*.q480q";

// Creates "Patches" and "My Patches" inside it; failures are ignored (later writes report them).
void ensureLibraryFolders();

// Ensures the folders, then the names of the direct sub-folders of "Patches", sorted ignoring case.
juce::StringArray collectionFolderNames();

// The same list under the name the generator and the panels use.
juce::StringArray libraryRoot();

// The "*.q480q" files directly in "Patches" / collection, by name without extension ignoring
// case; empty when that folder does not exist.
juce::Array<juce::File> listPatchFiles (const juce::String& collection);

} // namespace tulvex
