/*
 * Keeps favorites as XML patch snapshots in the archive's Favorites folder, each file named after
 * the patch digest, so one patch always maps to one file. Un-starring never deletes a file: it
 * clears favoriteActive and leaves the note and candidate flag, which writeFavorite carries back
 * when the patch is starred again. The toggles, deactivation and the candidate flip all search
 * listFavorites, so they see only active, readable snapshots. isFavoritePatch instead goes
 * straight to the digest's file.
 */
#include "library/Favorites.h"

#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/LibraryFolders.h"
#include "library/PatchDigest.h"

namespace tulvex
{
namespace
{
const char* const untitledName = "Untitled patch";

bool isInFavoritesFolder (const juce::File& archive, const juce::File& file)
{
    // Compares case-insensitively and checks only the direct parent, so a snapshot in a sub-folder
    // of Favorites is rejected.
    return file.getParentDirectory().getFullPathName().equalsIgnoreCase (favoritesFolder (archive).getFullPathName());
}
} // namespace

juce::File favoritesFolder (const juce::File& archive)
{
    return archive.getChildFile ("Favorites");
}

juce::String writeFavorite (const juce::File& archive, const juce::XmlElement& patch, const juce::String& name,
                            const juce::String& sourceId)
{
    const auto digest = patchDigest (patch, true);
    const auto file = favoritesFolder (archive).getChildFile (digest + patchFileSuffix);
    // Read before the overwrite below, so a re-starred patch keeps its earlier note and candidate
    // flag.
    const auto old = file.existsAsFile() ? readXmlFile (file) : nullptr;

    // A copy, so the caller's patch gains none of the favorite attributes.
    juce::XmlElement snapshot (patch);
    snapshot.setAttribute ("patchName", name.isNotEmpty() ? name : juce::String (untitledName));
    snapshot.setAttribute ("favoriteDigest", digest);
    // With no source given, the digest itself becomes the source.
    snapshot.setAttribute ("favoriteSource", sourceId.isNotEmpty() ? sourceId : digest);
    snapshot.setAttribute ("favoriteActive", 1);
    if (old != nullptr)
    {
        // Starring again revives what the user wrote about this patch before.
        snapshot.setAttribute ("favoriteNote", old->getStringAttribute ("favoriteNote"));
        snapshot.setAttribute ("factoryCandidate", old->getBoolAttribute ("factoryCandidate") ? 1 : 0);
    }

    return writeXmlFile (file, snapshot) ? file.getFullPathName() : juce::String();
}

std::vector<FavoriteEntry> listFavorites (const juce::File& archive)
{
    std::vector<FavoriteEntry> entries;
    for (const auto& file : favoritesFolder (archive).findChildFiles (juce::File::findFiles, false, patchFileWildcard))
    {
        const auto xml = readXmlFile (file);
        // Inactive snapshots are skipped, so un-starred favorites vanish from every search built
        // on this list.
        if (xml == nullptr || ! xml->getBoolAttribute ("favoriteActive"))
            continue;

        entries.push_back ({ file.getFullPathName(), xml->getStringAttribute ("patchName", untitledName),
                             xml->getStringAttribute ("favoriteSource"), xml->getStringAttribute ("favoriteDigest"),
                             xml->getStringAttribute ("favoriteNote"), xml->getBoolAttribute ("factoryCandidate") });
    }

    // Stable, so names equal under case-insensitive natural order keep directory order; natural
    // order puts "Pad 2" before "Pad 10".
    std::stable_sort (entries.begin(), entries.end(), [] (const FavoriteEntry& a, const FavoriteEntry& b) {
        return a.name.compareNatural (b.name, false) < 0;
    });
    return entries;
}

bool setFavoriteState (const juce::File& archive, const juce::String& snapshotPath, bool active,
                       const juce::String& note, bool factoryCandidate)
{
    const juce::File file (snapshotPath);
    // Refuses relative paths and any file not directly in Favorites before reading anything.
    if (! juce::File::isAbsolutePath (snapshotPath) || ! isInFavoritesFolder (archive, file))
        return false;

    auto xml = readXmlFile (file);
    if (xml == nullptr)
        return false;

    xml->setAttribute ("favoriteActive", active ? 1 : 0);
    xml->setAttribute ("favoriteNote", note.substring (0, maxFavoriteNoteLength));
    xml->setAttribute ("factoryCandidate", factoryCandidate ? 1 : 0);
    return writeXmlFile (file, *xml);
}

bool deactivateFavorites (const juce::File& archive, const juce::String& sourceId)
{
    bool rewritten = false;
    for (const auto& entry : listFavorites (archive))
    {
        // Matches on either the recorded source or the snapshot's own path.
        if (entry.source != sourceId && entry.file != sourceId)
            continue;
        // Stops at the first failed rewrite; snapshots already rewritten stay inactive.
        if (! setFavoriteState (archive, entry.file, false, entry.note, entry.factoryCandidate))
            return false;
        rewritten = true;
    }
    // Also false when nothing matched.
    return rewritten;
}

bool isFavoritePatch (const juce::File& archive, const juce::XmlElement& patch)
{
    // Uses the same digest and file name as writeFavorite, so no folder scan is needed.
    const auto file = favoritesFolder (archive).getChildFile (patchDigest (patch, true) + patchFileSuffix);
    const auto xml = file.existsAsFile() ? readXmlFile (file) : nullptr;
    return xml != nullptr && xml->getBoolAttribute ("favoriteActive");
}

std::optional<FavoriteToggle> toggleFavorite (TulvexProcessor& processor, const juce::File& archive)
{
    const auto xml = processor.createStateXml();
    if (xml == nullptr)
        return std::nullopt;

    const auto digest = patchDigest (*xml, true);
    // An active snapshot with the live patch's digest means it is starred, so the toggle un-stars
    // it and keeps its note and flag.
    for (const auto& entry : listFavorites (archive))
        if (entry.digest == digest)
            return setFavoriteState (archive, entry.file, false, entry.note, entry.factoryCandidate)
                       ? FavoriteToggle::removed
                       : FavoriteToggle::failed;

    // A patch straight from the factory table carries no "patchName": name it after its program.
    const bool named = xml->hasAttribute ("patchName");
    const auto program = processor.getCurrentProgram();
    const auto name = named ? xml->getStringAttribute ("patchName") : processor.getProgramName (program);
    const auto libraryFile = xml->getStringAttribute ("libraryFile");
    // The library file wins when set. An unnamed factory patch at program 12 becomes "factory:12".
    // A named patch with no file gets an empty source, which writeFavorite replaces with the
    // digest.
    const auto source = libraryFile.isNotEmpty() ? libraryFile
                        : ! named                ? "factory:" + juce::String (program)
                                                 : juce::String();

    return writeFavorite (archive, *xml, name, source).isNotEmpty() ? FavoriteToggle::added : FavoriteToggle::failed;
}

FavoriteToggleTexts favoriteToggleTexts (FavoriteToggle outcome)
{
    // U+2606 is the white star and U+2605 the black one; a failure shows the white star, as a
    // removal does.
    const auto whiteStar = juce::String::charToString ((juce::juce_wchar) 0x2606);
    const auto blackStar = juce::String::charToString ((juce::juce_wchar) 0x2605);
    switch (outcome)
    {
        case FavoriteToggle::removed: return { whiteStar, "Removed from Favorites. Its saved snapshot is retained." };
        case FavoriteToggle::added: return { blackStar, "Saved to Favorites. Find it in Library > Favorites." };
        case FavoriteToggle::failed: break;
    }
    return { whiteStar, "Could not save favorite." };
}

bool toggleFavoriteSnapshot (const juce::File& archive, const vorn::PatchEntry& row)
{
    const auto id = row.sourceId();
    // One match un-stars every active snapshot made from this row, not just the first.
    for (const auto& entry : listFavorites (archive))
        if (entry.source == id || entry.file == id)
            return deactivateFavorites (archive, id);

    std::unique_ptr<juce::XmlElement> xml;
    // A factory row is rebuilt in a throwaway processor. Otherwise only an absolute file path is
    // read, and anything else leaves xml null and returns false.
    if (row.factoryIndex >= 0)
    {
        TulvexProcessor scratch;
        scratch.loadFactoryPatch (row.factoryIndex);
        xml = scratch.createStateXml();
    }
    else if (juce::File::isAbsolutePath (row.file))
    {
        xml = readXmlFile (juce::File (row.file));
    }

    return xml != nullptr && writeFavorite (archive, *xml, row.name, id).isNotEmpty();
}

bool toggleFactoryCandidate (const juce::File& archive, const juce::String& rowFile)
{
    for (const auto& entry : listFavorites (archive))
        if (entry.file.equalsIgnoreCase (rowFile))
            return setFavoriteState (archive, entry.file, true, entry.note, ! entry.factoryCandidate);
    return false;
}

} // namespace tulvex
