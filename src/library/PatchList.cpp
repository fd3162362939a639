/*
 * Builds the library list from four sources, always in the same order. Factory rows come first,
 * then the patch files under the patches folder, then the favorite snapshots and the AI versions
 * from the sibling "Patch Archive" folder. findPatchEntryForFile maps a state's saved file, name
 * and program back to a row. stepInCollection moves to a neighbour within one collection, wrapping
 * at the ends. factoryModuleSummary gives factory rows their searchable module text.
 */
#include "library/PatchList.h"
#include "ai/AiVersions.h"

#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryFolders.h"

namespace tulvex
{
namespace
{
void addFactoryRows (std::vector<vorn::PatchEntry>& list)
{
    const auto& table = factoryPatches();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& patch = table[i];
        vorn::PatchEntry row;
        row.name = patch.name;
        row.collection = "Factory / " + patch.category;
        row.factoryIndex = (int) i;
        row.description = patch.description;
        // This text is part of the search haystack, so searching "Self-playing" finds the patches
        // that need no player.
        row.playHint = patch.needsPlayer() ? "Play MIDI or the Contact Plate" : "Self-playing";
        row.modules = factoryModuleSummary (patch);
        list.push_back (row);
    }
}

void addSavedRows (std::vector<vorn::PatchEntry>& list, const juce::File& patches)
{
    // The scan is recursive, so files in nested folders become rows too, labelled with their
    // relative folder path.
    auto files =
        patches.findChildFiles (juce::File::findFiles, true, patchFileWildcard, juce::File::FollowSymlinks::noCycles);

    struct Saved
    {
        juce::File file;
        juce::String relativePath;
    };
    std::vector<Saved> saved;
    saved.reserve ((size_t) files.size());
    for (const auto& file : files)
        saved.push_back ({ file, file.getRelativePathFrom (patches) });

    // Natural, case-insensitive order on the relative path groups files by folder and puts "Pad 2"
    // before "Pad 10". stable_sort keeps the scan order for paths that compare equal.
    std::stable_sort (saved.begin(), saved.end(), [] (const Saved& a, const Saved& b) {
        return a.relativePath.compareNatural (b.relativePath, false) < 0;
    });

    for (const auto& [file, relativePath] : saved)
    {
        const auto folder = file.getParentDirectory();
        // Files lying directly in the patches folder get the default collection's label, the same
        // label the quick save's subfolder gets, so both show as one collection. The comparison
        // ignores case.
        const bool atRoot = folder.getFullPathName().equalsIgnoreCase (patches.getFullPathName());

        vorn::PatchEntry row;
        row.name = file.getFileNameWithoutExtension();
        row.collection =
            "Saved / " + (atRoot ? juce::String (defaultCollectionName) : folder.getRelativePathFrom (patches));
        row.file = file.getFullPathName();
        list.push_back (row);
    }
}

void addFavoriteRows (std::vector<vorn::PatchEntry>& list, const std::vector<FavoriteEntry>& favorites)
{
    for (const auto& favorite : favorites)
    {
        vorn::PatchEntry row;
        row.name = favorite.name;
        row.collection = "Favorites";
        // Favorite rows keep factoryIndex at -1, so even a starred factory patch is identified and
        // opened by its snapshot file.
        row.file = favorite.file;
        row.description = favorite.note;
        row.favorite = true;
        row.factoryCandidate = favorite.factoryCandidate;
        list.push_back (row);
    }
}

void addAiVersionRows (std::vector<vorn::PatchEntry>& list, const juce::File& archive)
{
    for (const auto& version : tulvex::ai::listAiVersions (archive))
    {
        vorn::PatchEntry row;
        row.name = version.name;
        row.collection = "AI Versions";
        row.file = juce::File (version.folder).getChildFile ("After.q480q").getFullPathName();
        // Summary and creation text share the description on two lines, so both are searchable.
        row.description = version.summary + "\n" + version.created;
        row.aiVersion = true;
        list.push_back (row);
    }
}
} // namespace

std::vector<vorn::PatchEntry> buildPatchList (const juce::File& patches, std::vector<FavoriteEntry>* favoritesRead)
{
    // The archive sits beside the patches folder, not inside it, so the recursive file scan never
    // lists snapshots or AI versions as saved rows.
    const auto archive = patches.getSiblingFile ("Patch Archive");
    const auto favorites = listFavorites (archive);
    std::vector<vorn::PatchEntry> list;
    // The extra 64 is only a reservation for non-factory rows; the vector grows past it as needed.
    list.reserve ((size_t) numFactoryPatches + 64);
    addFactoryRows (list);
    addSavedRows (list, patches);
    addFavoriteRows (list, favorites);
    addAiVersionRows (list, archive);
    // Handing back the favorites already read lets the caller's cache match this list without
    // reading the archive again.
    if (favoritesRead != nullptr)
        *favoritesRead = favorites;
    return list;
}

vorn::PatchEntry findPatchEntryForFile (const std::vector<vorn::PatchEntry>& list, const juce::String& file,
                                        const juce::String& name, int programIndex)
{
    if (file.isNotEmpty())
    {
        // An exact path match returns the listed row, with its favorite or AI flags intact.
        for (const auto& row : list)
            if (row.file == file)
                return row;

        // A relative path is resolved against the working directory only to inspect its folders;
        // the row keeps the original text.
        const auto path = juce::File::isAbsolutePath (file)
                              ? juce::File (file)
                              : juce::File::getCurrentWorkingDirectory().getChildFile (file);
        vorn::PatchEntry row;
        row.file = file;
        if (path.getParentDirectory().getParentDirectory().getFileName() == "AI Versions")
        {
            row.name = name.isNotEmpty() ? name : juce::String ("Before AI edit");
            row.collection = "AI Versions";
        }
        else
        {
            row.name = path.getFileNameWithoutExtension();
            // Here the collection uses only the parent folder's name, so for a nested folder it
            // differs from the relative-path label of the listed rows.
            row.collection = "Saved / " + path.getParentDirectory().getFileName();
        }
        return row;
    }

    // Without a file the name decides only when exactly one non-factory row carries it. namedFiles
    // counts every match and byName keeps the first, so two same-named files fall through to the
    // program index.
    const vorn::PatchEntry* byName = nullptr;
    int namedFiles = 0;
    for (const auto& row : list)
        if (row.factoryIndex < 0 && row.name == name && ++namedFiles == 1)
            byName = &row;
    if (namedFiles == 1)
        return *byName;

    for (const auto& row : list)
        if (row.factoryIndex == programIndex)
            return row;

    // A default row, with an empty name and factoryIndex -1, means nothing matched.
    return {};
}

int stepInCollection (const std::vector<vorn::PatchEntry>& list, const juce::String& currentSourceId,
                      const juce::String& collection, int direction)
{
    std::vector<int> members;
    int position = -1;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Membership is exact collection text, so a folder's collection does not include rows of
        // its subfolders.
        if (list[i].collection != collection)
            continue;
        if (list[i].sourceId() == currentSourceId)
            position = (int) members.size();
        members.push_back ((int) i);
    }

    if (members.empty())
        return -1;

    const auto n = (int) members.size();
    // When the current patch is not in the collection, stepping back starts at the last member and
    // any other direction at the first.
    if (position < 0)
        return direction < 0 ? members.back() : members.front();

    // Adding n keeps the index non-negative, e.g. with 5 members, position 0 stepping back gives
    // (0+5-1)%5 = 4, the last member, and position 4 stepping forward gives 9%5 = 0.
    return members[(size_t) ((position + n + (direction < 0 ? -1 : 1)) % n)];
}

juce::String factoryModuleSummary (const FactoryPatch& patch)
{
    if (patch.modules.empty())
    {
        // The starter rack of the template: its voice is always there, the rest by type.
        const auto type = patch.templateType;
        // Template types are matched by number; a type not listed below gets only this base text.
        juce::String text ("Waveform Reactor Thruster Array Iris Gate Bridge Void Chamber reverb ");
        if (type == 1 || type == 6)
            text << "Flight Path Time Rift delay ";
        if (type == 4)
            text << "Orbit Time Rift delay ";
        if (type == 6)
            text << "Pulsar ";
        if (type == 5)
            text << "Spectra Uncertainty Drive ";
        if (type == 2 || type == 3)
            text << "Prism Uncertainty Drive ";
        if (type == 3)
            text << "Flight Path Time Rift delay ";
        return text;
    }

    juce::StringArray names;
    for (const auto& module : patch.modules)
    {
        const auto& key = module.key;
        // Keys map by prefix, except "seq", which must match whole, and unknown keys add nothing.
        // addIfNotAlreadyThere keeps each name once in first-seen order, e.g. keys atl1, atl2,
        // rev1 give "Atlas Void Chamber reverb".
        const char* name = key.startsWith ("atl")   ? "Atlas"
                           : key.startsWith ("pdx") ? "Paradox"
                           : key.startsWith ("cas") ? "Cascade"
                           : key.startsWith ("mm")  ? "Utility Bay"
                           : key == "seq"           ? "Flight Path"
                           : key.startsWith ("pen") ? "Pulsar"
                           : key.startsWith ("rev") ? "Void Chamber reverb"
                           : key.startsWith ("dly") ? "Time Rift delay"
                                                    : nullptr;
        if (name != nullptr)
            names.addIfNotAlreadyThere (name);
    }
    return names.joinIntoString (" ");
}

} // namespace tulvex
