#pragma once

#include "library/PatchEntry.h"

#include <vector>

namespace tulvex
{

// Item ids of the browser's collection box: 1 all patches, 2 all factory patches, 3 all my
// patches, 4 and above one collection (by its text), 1001 favorites, 1002 factory candidates,
// 1003 AI versions; 0 when nothing is selected.
namespace collectionIds
{
constexpr int allPatches = 1;
constexpr int allFactory = 2;
constexpr int allMine = 3;
constexpr int firstCollection = 4;
constexpr int favorites = 1001;
constexpr int factoryCandidates = 1002;
constexpr int aiVersions = 1003;
} // namespace collectionIds

struct PatchFilterResult
{
    std::vector<int> rows;    // indices into the list, in list order
    int currentPosition = -1; // position in `rows` of the current row, -1 when it did not pass
};

// True when the row belongs to the collection the box selects.
bool passesCollection (const vorn::PatchEntry& row, int selectedId, const juce::String& collectionText);

// The search words: the trimmed text split at spaces, tabs, CR and LF (quotes mean nothing).
juce::StringArray searchWords (const juce::String& searchText);

// True when every word occurs, ignoring case, in the row's name, collection, description, play
// hint or modules. No words pass every row.
bool passesSearch (const vorn::PatchEntry& row, const juce::StringArray& words);

// The browser's filtering pass over the whole list.
PatchFilterResult filterPatchList (const std::vector<vorn::PatchEntry>& list, int selectedId,
                                   const juce::String& collectionText, const juce::String& searchText,
                                   const juce::String& currentSourceId);

// The count label under the list ("1 patches" too) and the status line when nothing passed.
juce::String patchCountText (int count);
inline const char* const noPatchesFoundText = "No patches found. Try another search or collection.";

} // namespace tulvex
