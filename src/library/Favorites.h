#pragma once

#include "library/PatchEntry.h"

#include <juce_core/juce_core.h>
#include <optional>
#include <vector>

class TulvexProcessor;

namespace tulvex
{

// One active favorite snapshot as read from the archive.
struct FavoriteEntry
{
    juce::String file;   // full path of the snapshot
    juce::String name;   // "patchName", default "Untitled patch"
    juce::String source; // "factory:<index>", a library file path, or the digest
    juce::String digest;
    juce::String note;
    bool factoryCandidate = false;
};

constexpr int maxFavoriteNoteLength = 2000;

// archive / "Favorites".
juce::File favoritesFolder (const juce::File& archive);

// Snapshots the patch as archive / "Favorites" / <normalised digest>.q480q, active. Starring a
// patch that was a favorite before brings back that snapshot's note and candidate flag. The
// snapshot's full path, or empty when it could not be written.
juce::String writeFavorite (const juce::File& archive, const juce::XmlElement& patch, const juce::String& name,
                            const juce::String& sourceId);

// The active snapshots, by name in natural order ignoring case. Unreadable files are skipped.
std::vector<FavoriteEntry> listFavorites (const juce::File& archive);

// Rewrites one snapshot's active flag, note (cut to 2000 characters) and candidate flag. False
// without writing for a file outside archive / "Favorites" or one that does not parse.
bool setFavoriteState (const juce::File& archive, const juce::String& snapshotPath, bool active,
                       const juce::String& note, bool factoryCandidate);

// Marks inactive every active favorite whose source or file is `sourceId`. True when at least one
// was rewritten and none failed.
bool deactivateFavorites (const juce::File& archive, const juce::String& sourceId);

// True when the patch's snapshot exists, parses and is active (the toolbar star's state).
bool isFavoritePatch (const juce::File& archive, const juce::XmlElement& patch);

// The toolbar star: un-stars the live patch when it is an active favorite, else stars it. Nothing
// happens (no outcome) when the processor gives no state.
enum class FavoriteToggle
{
    removed,
    added,
    failed
};
std::optional<FavoriteToggle> toggleFavorite (TulvexProcessor& processor, const juce::File& archive);

// What the star button shows after a toggle: its text and its tooltip.
struct FavoriteToggleTexts
{
    juce::String starText;
    juce::String tooltip;
};
FavoriteToggleTexts favoriteToggleTexts (FavoriteToggle outcome);

// The warning box a failed toolbar star opens, and the browser star's failure line.
inline const char* const favoriteFailedTitle = "Favorite could not be saved";
inline const char* const favoriteFailedMessage = "Your patch is still open. Check that the patch archive is writable.";
inline const char* const favoriteRowFailedStatus = "Could not update this favorite.";

// The library browser's star for one row: un-stars the row (and every snapshot made from it) when
// it is a favorite, else snapshots it; a factory row is built in a scratch processor, so the live
// patch is untouched. True on success.
bool toggleFavoriteSnapshot (const juce::File& archive, const vorn::PatchEntry& row);

// The browser's "Factory candidate" item: inverts the flag of the active favorite whose file is
// `rowFile` (ignoring case). True when a snapshot was rewritten.
bool toggleFactoryCandidate (const juce::File& archive, const juce::String& rowFile);

} // namespace tulvex
