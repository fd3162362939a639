/*
 * Tests the favorites archive: writeFavorite stores a patch's XML as a snapshot named after its
 * digest inside the archive's Favorites folder, and listFavorites reads back only the active
 * snapshots. setFavoriteState and deactivateFavorites edit those files in place, toggleFavorite
 * stars or unstars the processor's live patch, and toggleFavoriteSnapshot does the same for a
 * library row without loading it. Each test runs under TemporaryHome, so the archive starts empty
 * and every check sees only what that test wrote.
 */
#include "engine/TulvexProcessor.h"
#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchDigest.h"
#include "modules/MemoryCore.h"

namespace tulvex::test
{
namespace
{
using Favorites = TemporaryHome;

// The smallest patch the archive accepts is a PARAMS root with one osc1.timbre value. Different
// timbres give different digests, so each call with a new value becomes a separate snapshot file.
std::unique_ptr<juce::XmlElement> patchXml (float timbre)
{
    auto xml = std::make_unique<juce::XmlElement> ("PARAMS");
    auto* param = xml->createNewChildElement ("PARAM");
    param->setAttribute ("id", "osc1.timbre");
    param->setAttribute ("value", timbre);
    return xml;
}

// Keeps listFavorites' order, so joining the names checks the sort as well as the filtering.
juce::StringArray favoriteNames (const juce::File& archive)
{
    juce::StringArray names;
    for (const auto& entry : listFavorites (archive))
        names.add (entry.name);
    return names;
}

TEST_F (Favorites, StarUnstarAndStarAgainKeepsTheNoteAndFlag)
{
    const auto xml = patchXml (0.25f);
    // writeFavorite returns the full path it wrote, and the checks below expect that file name to
    // be the patchDigest of the same XML plus ".q480q".
    const auto path = writeFavorite (archive(), *xml, "Glass", "factory:7");
    const auto digest = patchDigest (*xml, true);
    ASSERT_EQ (path, archive().getChildFile ("Favorites/" + digest + ".q480q").getFullPathName());

    auto listed = listFavorites (archive());
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "Glass");
    EXPECT_EQ (listed[0].source, "factory:7");
    EXPECT_EQ (listed[0].digest, digest);
    EXPECT_TRUE (isFavoritePatch (archive(), *xml));

    // Stores the note and sets the candidate flag before unstarring, so the restar further down
    // can show that both survive. deactivateFavorites is given the source string recorded at write
    // time.
    ASSERT_TRUE (setFavoriteState (archive(), path, true, "warm low end", true));
    ASSERT_TRUE (deactivateFavorites (archive(), "factory:7"));
    EXPECT_TRUE (listFavorites (archive()).empty());
    EXPECT_FALSE (isFavoritePatch (archive(), *xml));

    // The snapshot stays on disk, inactive, with what the user wrote.
    const auto kept = juce::parseXML (juce::File (path));
    // Deactivation keeps the file and writes favoriteActive as 0 rather than deleting it.
    ASSERT_NE (kept, nullptr);
    EXPECT_EQ (kept->getIntAttribute ("favoriteActive", -1), 0);
    EXPECT_EQ (kept->getStringAttribute ("favoriteNote"), "warm low end");

    // Starring again under another name and source revives note and flag.
    EXPECT_EQ (writeFavorite (archive(), *xml, "", ""), path);
    listed = listFavorites (archive());
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, "Untitled patch");
    EXPECT_EQ (listed[0].source, digest);
    EXPECT_EQ (listed[0].note, "warm low end");
    EXPECT_TRUE (listed[0].factoryCandidate);

    // The candidate item flips the flag and keeps the favorite active.
    ASSERT_TRUE (toggleFactoryCandidate (archive(), path.toUpperCase()));
    EXPECT_FALSE (listFavorites (archive())[0].factoryCandidate);
    EXPECT_FALSE (toggleFactoryCandidate (archive(), "/elsewhere.q480q"));
}

TEST_F (Favorites, NotesAreCutTo2000Characters)
{
    const auto path = writeFavorite (archive(), *patchXml (1.0f), "Long", "x");
    // 1500 repeats of "ab" give 3000 characters, and the expected note keeps the first 2000, i.e.
    // 1000 pairs.
    const auto note = juce::String::repeatedString ("ab", 1500);
    ASSERT_TRUE (setFavoriteState (archive(), path, true, note, false));
    EXPECT_EQ (listFavorites (archive())[0].note, note.substring (0, 2000));
    EXPECT_EQ (listFavorites (archive())[0].note.length(), 2000);

    // Deactivating rewrites the note through the same limit.
    ASSERT_TRUE (deactivateFavorites (archive(), path));
    EXPECT_EQ (juce::parseXML (juce::File (path))->getStringAttribute ("favoriteNote").length(), 2000);
}

TEST_F (Favorites, ListingSkipsInactiveAndUnreadableFilesAndSortsNaturally)
{
    for (const auto* name : { "Pad 10", "pad 2", "Bass", "Pad 1" })
        writeFavorite (archive(), *patchXml ((float) juce::String (name).hashCode() / 1.0e9f), name, name);
    // Unparseable XML must be skipped rather than stop the listing.
    writeText (archive().getChildFile ("Favorites/broken.q480q"), "<<<");
    writeText (archive().getChildFile ("Favorites/inactive.q480q"), "<PARAMS patchName=\"Aaa\" favoriteActive=\"0\"/>");
    // Despite its OTHER root and leading dot this file is expected in the list as "Hidden", while
    // the inactive "Aaa" and the "Deep" file in a subfolder are not.
    writeText (archive().getChildFile ("Favorites/.hidden.q480q"),
               "<OTHER patchName=\"Hidden\" favoriteActive=\"1\"/>");
    writeText (archive().getChildFile ("Favorites/Deep/deep.q480q"),
               "<PARAMS patchName=\"Deep\" favoriteActive=\"1\"/>");
    // The expected order is natural and ignores case: digits compare by value, so "Pad 1" < "pad
    // 2" < "Pad 10", and "Bass" comes first.
    EXPECT_EQ (favoriteNames (archive()).joinIntoString ("|"), "Bass|Hidden|Pad 1|pad 2|Pad 10");

    // Updates refuse unreadable snapshots and files outside the Favorites folder.
    EXPECT_FALSE (setFavoriteState (archive(), archive().getChildFile ("Favorites/broken.q480q").getFullPathName(),
                                    true, "", false));
    const auto outside = archive().getChildFile ("Other/x.q480q");
    writeText (outside, "<PARAMS favoriteActive=\"1\"/>");
    // A file outside Favorites is refused and left byte-for-byte as it was (checked on the next
    // line).
    EXPECT_FALSE (setFavoriteState (archive(), outside.getFullPathName(), false, "", false));
    EXPECT_EQ (outside.loadFileAsString(), "<PARAMS favoriteActive=\"1\"/>");
    // A snapshot in a subfolder of Favorites is refused too, matching the listing, which does not
    // show it.
    EXPECT_FALSE (setFavoriteState (archive(), archive().getChildFile ("Favorites/Deep/deep.q480q").getFullPathName(),
                                    false, "", false));
    EXPECT_FALSE (deactivateFavorites (archive(), "no such source"));
}

TEST_F (Favorites, TheToolbarStarNamesFactoryPatchesAndReportsEachOutcome)
{
    TulvexProcessor processor;
    // A loaded factory patch carries no patchName, so the favorite's name must come from the
    // factory table as "category / name", with the source "factory:5".
    processor.loadFactoryPatch (5);
    ASSERT_FALSE (processor.parameters.state.hasProperty ("patchName"));
    const auto& patch = factoryPatches()[5];

    ASSERT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::added);
    auto listed = listFavorites (archive());
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].name, patch.category + " / " + patch.name);
    EXPECT_EQ (listed[0].source, "factory:5");
    EXPECT_TRUE (isFavoritePatch (archive(), *processor.createStateXml()));

    // The second toggle on an unchanged patch unstars it, and the snapshot file stays on disk.
    ASSERT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::removed);
    EXPECT_TRUE (listFavorites (archive()).empty());
    EXPECT_TRUE (juce::File (listed[0].file).existsAsFile());

    // A saved patch records its file as the source.
    processor.parameters.state.setProperty ("patchName", "Mine", nullptr);
    processor.parameters.state.setProperty ("libraryFile", "/library/Mine.q480q", nullptr);
    ASSERT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::added);
    EXPECT_EQ (listFavorites (archive())[0].name, "Mine");
    EXPECT_EQ (listFavorites (archive())[0].source, "/library/Mine.q480q");

    // The star glyphs by their Unicode names: white star for removed and failed, black star for
    // added.
    const auto white = juce::String::charToString (0x2606);
    const auto black = juce::String::charToString (0x2605);
    struct Case
    {
        FavoriteToggle outcome;
        juce::String star;
        const char* tooltip;
    };
    const Case cases[] {
        { FavoriteToggle::removed, white, "Removed from Favorites. Its saved snapshot is retained." },
        { FavoriteToggle::added, black, "Saved to Favorites. Find it in Library > Favorites." },
        { FavoriteToggle::failed, white, "Could not save favorite." },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (favoriteToggleTexts (c.outcome).starText, c.star);
        EXPECT_EQ (favoriteToggleTexts (c.outcome).tooltip, c.tooltip);
    }
}

TEST_F (Favorites, AnUnwritableArchiveFailsWithTheWarningTexts)
{
    // A plain file where the archive folder belongs: nothing can be created inside it, even as root.
    writeText (archive(), "in the way");
    TulvexProcessor processor;
    // A failed write returns an empty path rather than throwing.
    EXPECT_TRUE (writeFavorite (archive(), *patchXml (0.5f), "A", "b").isEmpty());
    const auto outcome = toggleFavorite (processor, archive());
    // toggleFavorite returns an optional. Here it holds a value, failed, rather than being empty.
    ASSERT_TRUE (outcome.has_value());
    EXPECT_EQ (*outcome, FavoriteToggle::failed);
    EXPECT_EQ (favoriteToggleTexts (*outcome).tooltip, "Could not save favorite.");
    EXPECT_STREQ (favoriteFailedTitle, "Favorite could not be saved");
    EXPECT_STREQ (favoriteFailedMessage, "Your patch is still open. Check that the patch archive is writable.");

    vorn::PatchEntry row;
    row.factoryIndex = 0;
    // The row path fails the same way and must leave the blocking file's text unchanged (checked
    // two lines down).
    EXPECT_FALSE (toggleFavoriteSnapshot (archive(), row));
    EXPECT_STREQ (favoriteRowFailedStatus, "Could not update this favorite.");
    EXPECT_EQ (archive().loadFileAsString(), "in the way");
}

TEST_F (Favorites, TheRowStarSnapshotsWithoutTouchingTheLivePatch)
{
    TulvexProcessor live;
    const auto before = live.createStateXml()->toString();

    vorn::PatchEntry factoryRow;
    factoryRow.name = factoryPatches()[3].name;
    factoryRow.factoryIndex = 3;
    // Starring a factory row builds the snapshot without loading the row into the live processor,
    // so its state XML stays identical.
    ASSERT_TRUE (toggleFavoriteSnapshot (archive(), factoryRow));
    EXPECT_EQ (live.createStateXml()->toString(), before);

    auto listed = listFavorites (archive());
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].source, "factory:3");

    // The snapshot equals the factory patch as a load makes it.
    TulvexProcessor reference;
    // A separate processor loads factory patch 3 so its digest can be compared: the row snapshot
    // must equal a real load.
    reference.loadFactoryPatch (3);
    EXPECT_EQ (listed[0].digest, patchDigest (*reference.createStateXml(), true));

    // A file row, then the favorites row itself: both un-star what was made from them.
    const auto file = patches().getChildFile ("My Patches/Saved.q480q");
    writeText (file, patchXml (3.0f)->toString());
    const auto savedRow = fileRow ("Saved", "Saved / My Patches", file.getFullPathName());
    // Starring a file row then toggling it again removes only the favorite made from that file,
    // leaving the factory one.
    ASSERT_TRUE (toggleFavoriteSnapshot (archive(), savedRow));
    EXPECT_EQ (listFavorites (archive()).size(), 2u);
    ASSERT_TRUE (toggleFavoriteSnapshot (archive(), savedRow));
    EXPECT_EQ (listFavorites (archive()).size(), 1u);

    auto favoriteRow = fileRow (listed[0].name, "Favorites", listed[0].file);
    // A row from the Favorites list itself points at the snapshot file. With favorite set,
    // toggling it unstars that snapshot.
    favoriteRow.favorite = true;
    ASSERT_TRUE (toggleFavoriteSnapshot (archive(), favoriteRow));
    EXPECT_TRUE (listFavorites (archive()).empty());

    const auto missing =
        fileRow ("Gone", "Saved / My Patches", patches().getChildFile ("gone.q480q").getFullPathName());
    // A row whose file does not exist cannot be snapshotted and reports false.
    EXPECT_FALSE (toggleFavoriteSnapshot (archive(), missing));
}

// The digest is the snapshot's file name: a patch that differs from a starred one in a single
// cable, loop event or rack space must get a snapshot of its own, never share the original's
// star or overwrite its file.
TEST_F (Favorites, APatchChangedInOneCableLoopEventOrRackSpaceIsANewFavorite)
{
    TulvexProcessor processor;
    processor.parameters.state.setProperty ("patchName", "Original", nullptr);
    auto* recorder = processor.modulePointers.loop[0];
    ASSERT_NE (recorder, nullptr);
    // Loop events and existing cables give the later changes something to alter. The event text is
    // used only as a fixed input.
    recorder->setEventsFromText ("5:0.25:1,7:1:0");
    ASSERT_FALSE (processor.copyCables().empty());

    const auto original = processor.createStateXml();
    ASSERT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::added);
    ASSERT_EQ (listFavorites (archive()).size(), 1u);
    // Saves the first snapshot's path and text so each later change can be checked not to have
    // overwritten it.
    const juce::File originalFile (listFavorites (archive())[0].file);
    const auto originalText = originalFile.loadFileAsString();

    struct Change
    {
        const char* what;
        std::function<void (TulvexProcessor&)> apply;
    };
    const Change changes[] {
        { "one cable unplugged", [] (TulvexProcessor& p) { p.removeCable (p.copyCables().back()); } },
        { "one cable's colour",
          [] (TulvexProcessor& p) {
              const auto cable = p.copyCables().front();
              // Moves the first cable to the next of its colour slots, wrapping back to 0 after 5.
              p.setCableColour (cable, (tulvex::cableColourSlot (cable) + 1) % 6);
          } },
        { "one loop event's value",
          [] (TulvexProcessor& p) { p.modulePointers.loop[0]->setEventsFromText ("5:0.25:1,7:0.5:0"); } },
        { "one loop event more",
          [] (TulvexProcessor& p) { p.modulePointers.loop[0]->setEventsFromText ("5:0.25:1,7:1:0,9:1:1"); } },
        { "a loop on another recorder",
          [] (TulvexProcessor& p) { p.modulePointers.loop[1]->setEventsFromText ("2:1:1"); } },
        { "a smaller rack", [] (TulvexProcessor& p) { p.setRackSize (p.getRackSize() - 1); } },
        { "one module in another space",
          [] (TulvexProcessor& p) {
              auto entries = p.getRackEntries();
              // Marks every rack space covered by a module, counting each module's full width from
              // its slot.
              std::vector<bool> used ((size_t) p.getRackSize(), false);
              for (const auto& e : entries)
                  for (int s = e.slot; s < e.slot + TulvexProcessor::moduleWidth (e.key); ++s)
                      used[(size_t) s] = true;
              const auto free = std::find (used.begin(), used.end(), false);
              ASSERT_NE (free, used.end());
              // Searches from the end for a one-space module, so moving it into the first free
              // space cannot overlap a neighbour.
              const auto moved = std::find_if (entries.rbegin(), entries.rend(), [] (const RackEntry& e) {
                  return TulvexProcessor::moduleWidth (e.key) == 1;
              });
              ASSERT_NE (moved, entries.rend());
              moved->slot = (int) (free - used.begin());
              p.setRackModules (entries);
          } },
    };

    size_t expectedFavorites = 1;
    for (const auto& change : changes)
    {
        // Each change starts from the original, which must still be recognised as starred before
        // the change is applied.
        ASSERT_TRUE (processor.restoreStateXml (*original)) << change.what;
        ASSERT_TRUE (isFavoritePatch (archive(), *processor.createStateXml())) << change.what;

        change.apply (processor);
        // After one change the digest differs, so the patch is no longer a favorite. Starring it
        // adds one more snapshot, and the original file's text stays as it was.
        EXPECT_FALSE (isFavoritePatch (archive(), *processor.createStateXml())) << change.what;
        EXPECT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::added) << change.what;
        EXPECT_EQ (listFavorites (archive()).size(), ++expectedFavorites) << change.what;
        EXPECT_EQ (originalFile.loadFileAsString(), originalText) << change.what;
    }

    // The original patch still finds its own star, and un-starring it touches no other snapshot.
    ASSERT_TRUE (processor.restoreStateXml (*original));
    // Restoring the original finds its own snapshot again, and unstarring it drops the count by
    // exactly one.
    EXPECT_EQ (toggleFavorite (processor, archive()), FavoriteToggle::removed);
    EXPECT_EQ (listFavorites (archive()).size(), expectedFavorites - 1);
}

} // namespace
} // namespace tulvex::test
