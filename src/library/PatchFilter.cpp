/*
 * Decides which library rows the browser shows. A row must pass the collection chosen in the box
 * and contain every search word. filterPatchList runs both tests over the list in order, keeping
 * the indices that pass and where the current patch landed.
 */
#include "library/PatchFilter.h"

namespace tulvex
{

bool passesCollection (const vorn::PatchEntry& row, int selectedId, const juce::String& collectionText)
{
    // Favorite and AI version rows appear only under their own three ids. Every other choice,
    // including all patches, id 0 and unlisted ids, shows only the remaining rows.
    const bool ownFile = ! row.favorite && ! row.aiVersion;
    switch (selectedId)
    {
        case collectionIds::favorites: return row.favorite;
        case collectionIds::factoryCandidates: return row.favorite && row.factoryCandidate;
        case collectionIds::aiVersions: return row.aiVersion;
        case collectionIds::allFactory: return row.factoryIndex >= 0 && ownFile;
        case collectionIds::allMine: return row.factoryIndex < 0 && ownFile;
        default: break;
    }
    // A collection id is matched by its text, not its number, e.g. an item reading "Saved / Pads"
    // keeps rows whose collection is exactly that string.
    if (selectedId >= collectionIds::firstCollection)
        return ownFile && row.collection == collectionText;
    return ownFile;
}

juce::StringArray searchWords (const juce::String& searchText)
{
    juce::StringArray words;
    words.addTokens (searchText.trim(), " \t\r\n", {});
    words.removeEmptyStrings();
    return words;
}

bool passesSearch (const vorn::PatchEntry& row, const juce::StringArray& words)
{
    if (words.isEmpty())
        return true;

    // Fields are joined with spaces, and split words never contain a space, so a word cannot match
    // across the boundary of two fields.
    const auto haystack =
        row.name + " " + row.collection + " " + row.description + " " + row.playHint + " " + row.modules;
    for (const auto& word : words)
        if (! haystack.containsIgnoreCase (word))
            return false;
    return true;
}

PatchFilterResult filterPatchList (const std::vector<vorn::PatchEntry>& list, int selectedId,
                                   const juce::String& collectionText, const juce::String& searchText,
                                   const juce::String& currentSourceId)
{
    const auto words = searchWords (searchText);
    PatchFilterResult result;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& row = list[i];
        if (! passesCollection (row, selectedId, collectionText) || ! passesSearch (row, words))
            continue;
        // If several passing rows share the current source id, the last of them is recorded.
        if (row.sourceId() == currentSourceId)
            result.currentPosition = (int) result.rows.size();
        result.rows.push_back ((int) i);
    }
    return result;
}

juce::String patchCountText (int count)
{
    return juce::String (count) + " patches";
}

} // namespace tulvex
