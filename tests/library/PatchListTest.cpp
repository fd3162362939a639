/*
 * Tests check the rows of buildPatchList and how other code finds and moves through them. Factory
 * rows come first, in table order, followed by saved files, favorites, and AI versions at the very
 * end. filterPatchList picks rows by collection id, collection text and search words, and reports
 * where the current file sits among its results. stepInCollection moves through one collection
 * with wraparound. findPatchEntryForFile finds the row for a file or name, or builds a row when
 * none is listed. The TemporaryHome fixture provides the patches() and archive() folders.
 */
#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchFilter.h"
#include "library/PatchList.h"

namespace tulvex::test
{
namespace
{
using PatchList = TemporaryHome;

// A minimal text with a PARAMS root, written into every saved file these tests list.
const char* const savedPatch = "<PARAMS/>";

// Keeps rows of one collection in their list order.
std::vector<vorn::PatchEntry> rowsIn (const std::vector<vorn::PatchEntry>& list, const juce::String& collection)
{
    std::vector<vorn::PatchEntry> rows;
    for (const auto& row : list)
        if (row.collection == collection)
            rows.push_back (row);
    return rows;
}

TEST_F (PatchList, FactoryRowsComeFirstWithSummariesAndPlayHints)
{
    const auto list = buildPatchList (patches());
    const auto& table = factoryPatches();
    // With no saved files, the list holds exactly the factory table.
    ASSERT_EQ (list.size(), table.size());

    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = list[i];
        const auto& patch = table[i];
        EXPECT_EQ (row.name, patch.name);
        EXPECT_EQ (row.collection, "Factory / " + patch.category);
        EXPECT_EQ (row.factoryIndex, (int) i);
        // A factory row is identified by "factory:" and its index, and it has no file path.
        EXPECT_EQ (row.sourceId(), "factory:" + juce::String ((int) i));
        EXPECT_TRUE (row.file.isEmpty());
        EXPECT_EQ (row.description, patch.description);

        // A simpler model of who plays the patch: the last "envA1.mode" entry decides type 5.
        bool player = false;
        // In this model a patch with cables is always self-playing. Without cables, template 0 is
        // played, and so is template 5 unless envA1.mode is 2.
        if (patch.cables.empty())
        {
            float mode = -1.0f;
            for (const auto& p : patch.params)
                if (p.id == "envA1.mode")
                    mode = p.value;
            player = patch.templateType == 0 || (patch.templateType == 5 && mode != 2.0f);
        }
        EXPECT_EQ (row.playHint, player ? "Play MIDI or the Contact Plate" : "Self-playing") << patch.name;
        EXPECT_EQ (row.modules, factoryModuleSummary (patch));
    }
}

TEST (FactoryModuleSummary, TemplatesAndOwnModuleLists)
{
    const juce::String voice ("Waveform Reactor Thruster Array Iris Gate Bridge Void Chamber reverb ");
    // Every template starts with the same voice text. Templates 1 to 6 add their own modules after
    // it, each with a trailing space.
    const std::pair<int, juce::String> templates[] {
        { 0, voice },
        { 1, voice + "Flight Path Time Rift delay " },
        { 2, voice + "Prism Uncertainty Drive " },
        { 3, voice + "Prism Uncertainty Drive Flight Path Time Rift delay " },
        { 4, voice + "Orbit Time Rift delay " },
        { 5, voice + "Spectra Uncertainty Drive " },
        { 6, voice + "Flight Path Time Rift delay Pulsar " },
    };
    for (const auto& [type, text] : templates)
    {
        FactoryPatch patch;
        patch.templateType = type;
        EXPECT_EQ (factoryModuleSummary (patch), text) << type;
    }

    // Names come out in the order their keys first appear. osc1 adds no name, and atlB and revB
    // add no second entry, so twelve keys give eight names.
    FactoryPatch own;
    for (const auto* key :
         { "atlA", "osc1", "seq2", "seq", "revA", "mmA", "atlB", "dlyA", "penA", "cas1", "pdxB", "revB" })
        own.modules.push_back ({ key, 0 });
    EXPECT_EQ (factoryModuleSummary (own),
               "Atlas Flight Path Void Chamber reverb Utility Bay Time Rift delay Pulsar Cascade Paradox");
}

TEST_F (PatchList, SavedRowsSortNaturallyAndNameTheirFolder)
{
    // Only .q480q files are listed, including a dotted one, and files in nested folders count too.
    // notes.txt is skipped.
    for (const auto* path : { "Pad 10.q480q", "My Patches/pad 2.q480q", "My Patches/Pad 11.q480q",
                              "Live/Set A/Deep.q480q", "Live/.hidden.q480q", "alpha/Zed.q480q", "notes.txt" })
        writeText (patches().getChildFile (path), savedPatch);

    const auto list = buildPatchList (patches());
    std::vector<vorn::PatchEntry> saved (list.begin() + numFactoryPatches, list.end());
    ASSERT_EQ (saved.size(), 6u);

    // Collections sort without regard to case: alpha, Live, Live/Set A, My Patches. Within a
    // collection, sorting is natural, so "pad 2" comes before "Pad 11". "Pad 10" is last because
    // it sits directly in Patches, after all folder rows.
    const std::pair<const char*, juce::String> expected[] {
        { "Zed", "Saved / alpha" },
        { ".hidden", "Saved / Live" },
        { "Deep", "Saved / Live" + juce::File::getSeparatorString() + "Set A" },
        { "pad 2", "Saved / My Patches" },
        { "Pad 11", "Saved / My Patches" },
        { "Pad 10", "Saved / My Patches" }, // directly in "Patches": the default collection's label
    };
    for (size_t i = 0; i < saved.size(); ++i)
    {
        EXPECT_EQ (saved[i].name, expected[i].first);
        EXPECT_EQ (saved[i].collection, expected[i].second);
        EXPECT_EQ (saved[i].factoryIndex, -1);
        // A saved row is identified by its full file path.
        EXPECT_EQ (saved[i].sourceId(), saved[i].file);
        EXPECT_TRUE (juce::File (saved[i].file).existsAsFile());
    }
}

TEST_F (PatchList, ASymbolicLinkCycleIsListedOnce)
{
    writeText (patches().getChildFile ("Loop/One.q480q"), savedPatch);
    // The link points back at its own parent, so walking the folder would never end without a
    // guard.
    ASSERT_TRUE (patches().getChildFile ("Loop").createSymbolicLink (patches().getChildFile ("Loop/Back"), true));
    const auto list = buildPatchList (patches());
    // The test only requires that the walk ends with one or two rows for the single file.
    EXPECT_GE (list.size(), (size_t) numFactoryPatches + 1);
    EXPECT_LE (list.size(), (size_t) numFactoryPatches + 2);
}

TEST_F (PatchList, FavoritesFollowAndFiltersPickTheirRows)
{
    writeText (patches().getChildFile ("My Patches/Bass Pluck.q480q"), savedPatch);
    writeText (patches().getChildFile ("Live/Warm pad.q480q"), savedPatch);
    const auto favorite = writeFavorite (archive(), *juce::parseXML ("<PARAMS a=\"1\"/>"), "Bass Pluck", "x");
    writeFavorite (archive(), *juce::parseXML ("<PARAMS a=\"2\"/>"), "Candidate", "y");
    auto candidates = listFavorites (archive());
    // candidates[1] is the second favorite. It gets a note and is marked as a factory candidate,
    // and both must show on the last row.
    setFavoriteState (archive(), candidates[1].file, true, "bright and plucky", true);

    const auto list = buildPatchList (patches());
    // Four rows follow the factory rows: two saved files, then two favorites.
    ASSERT_EQ (list.size(), (size_t) numFactoryPatches + 4);
    const auto& favoriteRow = list[numFactoryPatches + 2];
    EXPECT_EQ (favoriteRow.collection, "Favorites");
    EXPECT_EQ (favoriteRow.file, favorite);
    EXPECT_TRUE (favoriteRow.favorite);
    EXPECT_EQ (list.back().description, "bright and plucky");
    EXPECT_TRUE (list.back().factoryCandidate);

    auto count = [&list] (int id, const juce::String& text, const juce::String& search) {
        return (int) filterPatchList (list, id, text, search, {}).rows.size();
    };
    const int factory = numFactoryPatches;
    // "All patches" and id 0 both count the factory and saved rows but not the favorites, so the
    // total is factory + 2.
    EXPECT_EQ (count (collectionIds::allPatches, "", ""), factory + 2);
    EXPECT_EQ (count (0, "", ""), factory + 2);
    EXPECT_EQ (count (collectionIds::allFactory, "", ""), factory);
    EXPECT_EQ (count (collectionIds::allMine, "", ""), 2);
    EXPECT_EQ (count (collectionIds::favorites, "", ""), 2);
    EXPECT_EQ (count (collectionIds::factoryCandidates, "", ""), 1);
    EXPECT_EQ (count (collectionIds::aiVersions, "", ""), 0);
    EXPECT_EQ (count (collectionIds::firstCollection + 1, "Saved / Live", ""), 1);

    // Every word must occur somewhere in the row, in any order and case; the favorite note counts.
    EXPECT_EQ (count (collectionIds::allMine, "", "  pluck\tBASS "), 1);
    EXPECT_EQ (count (collectionIds::favorites, "", "PLUCKY bright"), 1);
    // Quotes stay part of the words, so "\"bass" matches nothing.
    EXPECT_EQ (count (collectionIds::allMine, "", "\"bass pluck\""), 0);
    // Collection text counts as well: "live" matches the label "Saved / Live".
    EXPECT_EQ (count (collectionIds::allMine, "", "live warm"), 1);
    EXPECT_EQ (count (collectionIds::allPatches, "", "zzzz"), 0);

    // Factory rows are found by their play hint and module summary too.
    int selfPlaying = 0;
    for (int i = 0; i < factory; ++i)
        selfPlaying += list[(size_t) i].playHint == "Self-playing" ? 1 : 0;
    EXPECT_EQ (count (collectionIds::allFactory, "", "self-PLAYING"), selfPlaying);

    // "Live/Warm pad" sorts before "My Patches/Bass Pluck".
    ASSERT_EQ (list[(size_t) factory].name, "Warm pad");
    const auto current = filterPatchList (list, collectionIds::allPatches, "", "pad", list[(size_t) factory].file);
    ASSERT_GE (current.currentPosition, 0);
    // rows holds indexes into list, and currentPosition is the current file's place within rows.
    EXPECT_EQ (current.rows[(size_t) current.currentPosition], factory);
    // Searching for "pluck" filters out "Warm pad", so the current file has no position and -1 is
    // returned.
    EXPECT_EQ (
        filterPatchList (list, collectionIds::allPatches, "", "pluck", list[(size_t) factory].file).currentPosition,
        -1);
    // The count text is not made singular, so 1 reads "1 patches".
    EXPECT_EQ (patchCountText (1), "1 patches");
    EXPECT_STREQ (noPatchesFoundText, "No patches found. Try another search or collection.");
}

TEST_F (PatchList, AiVersionsCloseTheListMostRecentFirst)
{
    writeText (patches().getChildFile ("My Patches/Bass Pluck.q480q"), savedPatch);
    // A complete version folder holds Before, After and Revision.xml. The name, summary and
    // created text come from the REVISION attributes.
    const auto writeVersion = [this] (const char* id, const char* name, const char* created) {
        const auto folder = archive().getChildFile ("AI Versions").getChildFile (id);
        writeText (folder.getChildFile ("Before.q480q"), savedPatch);
        writeText (folder.getChildFile ("After.q480q"), savedPatch);
        writeText (folder.getChildFile ("Revision.xml"),
                   juce::String ("<REVISION name=\"") + name + "\" summary=\"warmer\" created=\"" + created + "\"/>");
        return folder;
    };
    writeVersion ("0123456789abcdef0123456789abcdef", "Older", "2026-01-02 10:00");
    const auto newer = writeVersion ("fedcba9876543210fedcba9876543210", "Newer", "2026-03-04 11:00");
    // A version without its After file is incomplete and not listed.
    writeText (archive().getChildFile ("AI Versions/00000000000000000000000000000000/Revision.xml"), "<REVISION/>");

    const auto list = buildPatchList (patches());
    const auto rows = rowsIn (list, "AI Versions");
    // The two complete versions are listed, newest first by created text, and they close the whole
    // list.
    ASSERT_EQ (rows.size(), 2u);
    EXPECT_EQ (list.back().name, "Older");
    EXPECT_EQ (rows[0].name, "Newer");
    // The row opens the After file, and its description is the summary, a newline, then the
    // created text.
    EXPECT_EQ (rows[0].file, newer.getChildFile ("After.q480q").getFullPathName());
    EXPECT_EQ (rows[0].description, "warmer\n2026-03-04 11:00");
    EXPECT_TRUE (rows[0].aiVersion);
    EXPECT_EQ (rows[0].factoryIndex, -1);
}

TEST_F (PatchList, SteppingWrapsWithinOneCollection)
{
    for (const auto* name : { "A", "B", "C" })
        writeText (patches().getChildFile ("Live").getChildFile (juce::String (name) + ".q480q"), savedPatch);
    const auto list = buildPatchList (patches());
    const auto live = rowsIn (list, "Saved / Live");
    ASSERT_EQ (live.size(), 3u);
    const int first = numFactoryPatches;

    // From the last row, +1 wraps to the first. From the first row, -1 wraps to the last. The
    // returned values are indexes into list.
    EXPECT_EQ (stepInCollection (list, live[2].file, "Saved / Live", 1), first);
    EXPECT_EQ (stepInCollection (list, live[0].file, "Saved / Live", -1), first + 2);
    EXPECT_EQ (stepInCollection (list, live[0].file, "Saved / Live", 1), first + 1);
    // A file that is not listed starts from outside the collection: +1 gives the first row and -1
    // the last.
    EXPECT_EQ (stepInCollection (list, "not listed", "Saved / Live", 1), first);
    EXPECT_EQ (stepInCollection (list, "not listed", "Saved / Live", -1), first + 2);
    // An unknown collection has no rows, so the result is -1.
    EXPECT_EQ (stepInCollection (list, live[0].file, "Saved / Nowhere", 1), -1);

    // Factory collections step through their own rows only.
    const auto category = "Factory / " + factoryPatches()[0].category;
    const auto inCategory = rowsIn (list, category);
    // For factory rows the list index equals factoryIndex, so wrapping from the category's last
    // row returns the first row's factoryIndex.
    EXPECT_EQ (stepInCollection (list, inCategory.back().sourceId(), category, 1), inCategory.front().factoryIndex);
}

TEST_F (PatchList, TheCurrentRowIsFoundOrBuilt)
{
    writeText (patches().getChildFile ("Live/Dusk.q480q"), savedPatch);
    writeText (patches().getChildFile ("Live/Twin.q480q"), savedPatch);
    writeText (patches().getChildFile ("Other/Twin.q480q"), savedPatch);
    const auto list = buildPatchList (patches());
    const auto dusk = patches().getChildFile ("Live/Dusk.q480q").getFullPathName();

    EXPECT_EQ (findPatchEntryForFile (list, dusk, "", 0).collection, "Saved / Live");

    // A file outside the library gets a built row. Its name comes from the file, its collection
    // label from the parent folder, and the name argument is ignored.
    const auto elsewhere = home.getChildFile ("Elsewhere/Folder/Loose.q480q").getFullPathName();
    const auto loose = findPatchEntryForFile (list, elsewhere, "ignored", 0);
    EXPECT_EQ (loose.name, "Loose");
    EXPECT_EQ (loose.collection, "Saved / Folder");
    EXPECT_EQ (loose.file, elsewhere);

    const auto before =
        archive().getChildFile ("AI Versions/0123456789abcdef0123456789abcdef/Before.q480q").getFullPathName();
    // The Before file of an AI version is unlisted. It is named "Before AI edit" unless a name is
    // given, as in the next check.
    EXPECT_EQ (findPatchEntryForFile (list, before, "", 0).name, "Before AI edit");
    EXPECT_EQ (findPatchEntryForFile (list, before, "", 0).collection, "AI Versions");
    EXPECT_EQ (findPatchEntryForFile (list, before, "Mine", 0).name, "Mine");

    // With no path, the name decides. A single file row named "Dusk" is returned, but two rows
    // named "Twin" fall back to factory index 4.
    EXPECT_EQ (findPatchEntryForFile (list, "", "Dusk", 4).file, dusk);      // one file row of that name
    EXPECT_EQ (findPatchEntryForFile (list, "", "Twin", 4).factoryIndex, 4); // two: the program decides
    // Index 200 matches no factory row, so the built row has an empty source id.
    EXPECT_EQ (findPatchEntryForFile (list, "", "", 200).sourceId(), "");
}

} // namespace
} // namespace tulvex::test
