#pragma once

#include "library/Favorites.h"
#include "library/PatchEntry.h"

#include <vector>

namespace tulvex
{
struct FactoryPatch;

// The library list, read from disk on every call: the factory rows in table order, then every
// "*.q480q" below `patches` (natural order of the relative path, ignoring case), then the active
// favorites of the "Patch Archive" beside it, then the saved AI versions. The favorites it read go
// to `favoritesRead` when given (the browser's star cache, without parsing them twice).
std::vector<vorn::PatchEntry> buildPatchList (const juce::File& patches,
                                              std::vector<FavoriteEntry>* favoritesRead = nullptr);

// The row of the patch that is loaded: by its "libraryFile", else by its "patchName" among the
// file rows, else by the host's program; built on the spot when the list has none.
vorn::PatchEntry findPatchEntryForFile (const std::vector<vorn::PatchEntry>& list, const juce::String& file,
                                        const juce::String& name, int programIndex);

// The index of the row to open when stepping by `direction` through one collection (wrapping), or
// -1 when the collection has no rows.
int stepInCollection (const std::vector<vorn::PatchEntry>& list, const juce::String& currentSourceId,
                      const juce::String& collection, int direction);

// The module types a factory patch is built from, for the browser's row text.
juce::String factoryModuleSummary (const FactoryPatch& patch);

} // namespace tulvex
