/*
 * Tests the patch library browser and the editor's library actions against a temporary home with a
 * fixed set of saved patches and one favorite. The fixture writes five saved patches, made from
 * factory patches, into two collections and snapshots one of them as a favorite. makeBrowser
 * builds a browser whose load, save-path, look and star callbacks record into fixture fields or
 * write into the temporary archive. The browser tests drive its boxes, fields, clicks and menus
 * directly. The editor tests go through EditorRig on a real processor.
 */
#include "editor/GuiTestSupport.h"
#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryFolders.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchBrowser.h"
#include "library/PatchFilter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using tulvex::test::EditorRig;

// A library in a temporary HOME: the factory rows, three saved patches in "My Patches", two in
// "Live Set", and one favorite snapshot of a saved patch.
class LibraryBrowser : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        // Base setup runs first, so every file written below lands in the temporary home rather
        // than the real library.
        TemporaryHome::SetUp();
        TulvexProcessor source;
        // The third value picks the factory patch used as the starting state, and patchName is
        // then overwritten. For example, "Cinder Loop" is factory patch 2 saved as My
        // Patches/Cinder Loop.q480q.
        for (const auto& [collection, name, tempo] :
             std::vector<std::tuple<juce::String, juce::String, int>> { { "My Patches", "Amber Drift", 0 },
                                                                        { "My Patches", "Basalt Hum", 1 },
                                                                        { "My Patches", "Cinder Loop", 2 },
                                                                        { "Live Set", "Delta Pulse", 3 },
                                                                        { "Live Set", "Ember Keys", 4 } })
        {
            source.loadFactoryPatch (tempo);
            auto xml = source.createStateXml();
            xml->setAttribute ("patchName", name);
            const auto file = patches().getChildFile (collection).getChildFile (name + ".q480q");
            ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (xml->writeTo (file));
            // saved maps each display name to its file; savedRow and the expectations below look
            // rows up by name through it.
            saved[name] = file;
        }
        // The favorite is a snapshot of Basalt Hum's parsed XML, with the saved file's path passed
        // as the last argument. An empty returned string counts as a failed write.
        auto favorite = juce::parseXML (saved["Basalt Hum"]);
        ASSERT_FALSE (tulvex::writeFavorite (archive(), *favorite, "Basalt Hum", saved["Basalt Hum"].getFullPathName())
                          .isEmpty());
    }

    // The load callback records the row name and answers with loadResult, so a test can make loads
    // fail. The save-path callback only names a file under patches() and does not write it. The
    // star callback toggles a real snapshot in the archive.
    std::unique_ptr<tulvex::PatchBrowser> makeBrowser (const juce::String& collection = "All patches",
                                                       const juce::String& currentId = {})
    {
        return std::make_unique<tulvex::PatchBrowser> (
            currentId, collection, "Name", true,
            [this] (const vorn::PatchEntry& row) {
                loaded.push_back (row.name);
                return loadResult;
            },
            [this] (juce::String folder, juce::String name) {
                return patches().getChildFile (folder).getChildFile (name + ".q480q");
            },
            [this] (bool on) { lookChanges.push_back (on); },
            [this] (const vorn::PatchEntry& row) { return tulvex::toggleFavoriteSnapshot (archive(), row); });
    }

    // The library row of one of the saved patches above.
    vorn::PatchEntry savedRow (const juce::String& name)
    {
        // Builds the row the library would hold for a saved patch, with the collection taken from
        // the parent folder. For example, Ember Keys gives "Saved / Live Set".
        vorn::PatchEntry row;
        row.name = name;
        row.collection = "Saved / " + saved[name].getParentDirectory().getFileName();
        row.file = saved[name].getFullPathName();
        return row;
    }

    // Reads the names of the rows the browser currently shows, in order.
    static juce::StringArray shownNames (tulvex::PatchBrowser& browser)
    {
        juce::StringArray names;
        for (int i = 0; i < browser.getNumRows(); ++i)
            names.add (browser.getNameForRow (i));
        return names;
    }

    std::map<juce::String, juce::File> saved;
    std::vector<juce::String> loaded;
    std::vector<bool> lookChanges;
    // What the load callback reports: true by default, and set to false to act out a refused load.
    bool loadResult = true;
};

// Factory rows come first in "All patches", so saved rows start at index factoryCount.
const int factoryCount = (int) tulvex::factoryPatches().size();

// Text fields and combo boxes tell their listeners through the message loop.
void settle()
{
    EXPECT_TRUE (tulvex::test::runPostedMessages()) << "posted messages never ran";
}

TEST_F (LibraryBrowser, CollectionBoxAndSearchFilterTheRows)
{
    // Each case opens a fresh browser on one collection, types a search, then checks the row
    // count, the names that must appear, the count label and the status line.
    struct Case
    {
        const char* collection;
        const char* search;
        int expectedRows;
        juce::StringArray mustShow;
    };
    // "ember   KEYS" matching one row shows that search ignores case and extra spaces. "delta" in
    // My Patches finds nothing because Delta Pulse lives in Live Set. Factory candidates is empty
    // because no favorite is flagged yet.
    const Case cases[] = {
        { "All patches", "", factoryCount + 5, { "Amber Drift", "Ember Keys" } },
        { "Saved / Live Set", "", 2, { "Delta Pulse", "Ember Keys" } },
        { "Saved / My Patches", "", 3, { "Amber Drift", "Basalt Hum", "Cinder Loop" } },
        { "Favorites", "", 1, { "Basalt Hum" } },
        { "Factory candidates", "", 0, {} },
        { "All patches", "ember   KEYS", 1, { "Ember Keys" } },
        { "Saved / My Patches", "delta", 0, {} },
        { "All patches", "no-such-word", 0, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.collection) + " / " + c.search);
        auto browser = makeBrowser (c.collection);
        // With true the change is announced, but it arrives as a posted message, so settle runs
        // before counting.
        browser->searchField.setText (c.search, true);
        settle();
        EXPECT_EQ (browser->getNumRows(), c.expectedRows);
        const auto names = shownNames (*browser);
        for (const auto& name : c.mustShow)
            EXPECT_TRUE (names.contains (name)) << name;
        EXPECT_EQ (browser->countLabel.getText(), juce::String (c.expectedRows) + " patches");
        EXPECT_EQ (browser->statusLabel.getText(),
                   c.expectedRows == 0 ? "No patches found. Try another search or collection." : "");
    }

    // "All my patches" and the factory-only view by id.
    auto browser = makeBrowser();
    // By the counts expected below, id 3 is the view of all five saved rows and id 2 the
    // factory-only view.
    browser->collectionBox.setSelectedId (3);
    settle();
    EXPECT_EQ (browser->getNumRows(), 5);
    browser->collectionBox.setSelectedId (2);
    settle();
    EXPECT_EQ (browser->getNumRows(), factoryCount);
}

TEST_F (LibraryBrowser, CollectionBoxListsSectionsAndSelectsTheCurrentRow)
{
    // Live Set holds Delta Pulse then Ember Keys, so opening with Ember Keys as current selects
    // row 1.
    auto browser = makeBrowser ("Saved / Live Set", saved["Ember Keys"].getFullPathName());
    EXPECT_EQ (browser->collectionBox.getText(), "Saved / Live Set");
    EXPECT_EQ (browser->listBox.getSelectedRow(), 1);

    juce::StringArray items;
    for (int i = 0; i < browser->collectionBox.getNumItems(); ++i)
        items.add (browser->collectionBox.getItemText (i));
    // The fixed views fill indexes 0 to 5, with AI Versions last. Saved collections follow in name
    // order, so Live Set comes before My Patches.
    EXPECT_EQ (items[0], "All patches");
    EXPECT_EQ (items[5], "AI Versions");
    EXPECT_TRUE (items.contains ("Saved / Live Set"));
    EXPECT_TRUE (items.contains ("Saved / My Patches"));
    EXPECT_LT (items.indexOf ("Saved / Live Set"), items.indexOf ("Saved / My Patches"));
    // Every factory collection comes before the saved ones.
    for (int i = 6; i < items.size(); ++i)
    {
        // From index 6 on, any factory collection must sit before the first saved one.
        if (items[i].startsWith ("Factory / "))
        {
            EXPECT_LT (i, items.indexOf ("Saved / Live Set"));
        }
    }
}

TEST_F (LibraryBrowser, RowClicksLoadOrStarAndFailuresSayWhy)
{
    auto browser = makeBrowser ("Saved / My Patches");
    // Sizing gives the list a real width, so the star zone can be hit at width - 20 from its right
    // edge.
    browser->setSize (600, 480);
    const auto width = browser->listBox.getWidth();

    // A click on the name loads; the current marking moves to it.
    browser->listBoxItemClicked (0, tulvex::test::mouseEventAt (*browser, { 40, 10 }, tulvex::test::leftButton));
    // A click at x 40 on row 0 goes through the load callback once, and the current id and name
    // field follow Amber Drift.
    ASSERT_EQ (loaded.size(), 1u);
    EXPECT_EQ (loaded[0], "Amber Drift");
    EXPECT_EQ (browser->currentId, saved["Amber Drift"].getFullPathName());
    EXPECT_EQ (browser->nameField.getText(), "Amber Drift");

    // A click in the star zone stars without loading.
    browser->listBoxItemClicked (2,
                                 tulvex::test::mouseEventAt (*browser, { width - 20, 10 }, tulvex::test::leftButton));
    // Row 2 is Cinder Loop. Starring it leaves the load count at one and raises the favorites from
    // the fixture's one to two.
    EXPECT_EQ (loaded.size(), 1u);
    const auto favorites = tulvex::listFavorites (archive());
    ASSERT_EQ (favorites.size(), 2u);
    EXPECT_TRUE (browser->isFavoriteRow (*browser->filteredEntry (2)));

    // Return loads; a refused load keeps the browser open with the failure line.
    loadResult = false;
    // Row 1 is Basalt Hum. The callback refuses it, so the failure line appears and the current id
    // stays on Amber Drift.
    browser->returnKeyPressed (1);
    EXPECT_EQ (loaded.back(), "Basalt Hum");
    EXPECT_EQ (browser->statusLabel.getText(), "Could not load this patch. Your current patch is still open.");
    EXPECT_EQ (browser->currentId, saved["Amber Drift"].getFullPathName());
}

TEST_F (LibraryBrowser, RowMenusOfferWhatEachKindOfRowAllows)
{
    auto browser = makeBrowser ("All patches");
    // Turns a built menu into its item texts so whole menus compare as string arrays.
    const auto itemsOf = [] (const juce::PopupMenu& menu) {
        juce::StringArray texts;
        for (const auto& item : tulvex::test::menuItems (menu))
            texts.add (item.text);
        return texts;
    };
    // Row 0 is a factory row and only offers starring. Row factoryCount is Delta Pulse, the first
    // Live Set file, and it can also be trashed.
    EXPECT_EQ (itemsOf (browser->buildRowMenu (0)), juce::StringArray ({ "Favorite this patch" }));
    EXPECT_EQ (itemsOf (browser->buildRowMenu (factoryCount)),
               juce::StringArray ({ "Favorite this patch", "Move Delta Pulse to Trash" }));
    // The saved patch that has a snapshot shows as a favorite (files come by folder, then name).
    EXPECT_EQ (browser->getNameForRow (factoryCount + 3), "Basalt Hum");
    // Live Set's two rows take factoryCount and factoryCount + 1, so factoryCount + 3 is Basalt
    // Hum, after Amber Drift.
    EXPECT_EQ (itemsOf (browser->buildRowMenu (factoryCount + 3))[0], "Remove from Favorites");

    // In the Favorites view, row 0 is the snapshot, whose menu adds the candidate flag, the note
    // and the reveal item.
    browser->collectionBox.setSelectedId (tulvex::collectionIds::favorites);
    settle();
    EXPECT_EQ (itemsOf (browser->buildRowMenu (0)),
               juce::StringArray ({ "Remove from Favorites", "Factory candidate", "Edit favorite note...",
                                    "Show saved snapshot in Finder" }));

    // Candidate flag, then un-starring: the snapshot leaves the list but its file stays.
    tulvex::test::menuItems (browser->buildRowMenu (0))[1].action();
    // Flagging the favorite as a candidate (item 1 above) makes it the one row of the candidates
    // view. Item 0 there un-stars it and empties the view.
    browser->collectionBox.setSelectedId (tulvex::collectionIds::factoryCandidates);
    settle();
    EXPECT_EQ (browser->getNumRows(), 1);
    tulvex::test::menuItems (browser->buildRowMenu (0))[0].action();
    EXPECT_EQ (browser->getNumRows(), 0);
    // The snapshot file stays on disk, and so does the saved patch it came from.
    EXPECT_EQ (tulvex::favoritesFolder (archive()).findChildFiles (juce::File::findFiles, false, "*.q480q").size(), 1);
    EXPECT_TRUE (saved["Basalt Hum"].existsAsFile());
}

TEST_F (LibraryBrowser, FavoriteNoteIsSavedWithItsCandidateFlag)
{
    auto browser = makeBrowser ("Favorites");
    // The row is copied before the note is written. reloadEntries re-reads the library, so the
    // description shown comes from disk.
    const auto row = *browser->filteredEntry (0);
    ASSERT_TRUE (tulvex::saveFavoriteNote (row, "Good bass, thin top"));
    browser->reloadEntries();
    EXPECT_EQ (browser->filteredEntry (0)->description, "Good bass, thin top");
}

TEST_F (LibraryBrowser, SaveShowsTheNewRowInItsCollection)
{
    auto browser = makeBrowser ("All patches");
    // The panel opens, folder and name are set without notifying, and a search for "zzz" hides
    // every row; saveCopy must undo that.
    browser->showSavePanel (true);
    EXPECT_TRUE (browser->nameField.isVisible());
    browser->folderBox.setText ("Sketches", juce::dontSendNotification);
    browser->nameField.setText ("Fresh Idea", false);
    browser->searchField.setText ("zzz", true);
    settle();

    // The save callback above names a file it does not write; write it as the editor would.
    TulvexProcessor source;
    // The save callback only names Sketches/Fresh Idea.q480q, so the file is written here before
    // saveCopy looks for it.
    auto xml = source.createStateXml();
    xml->setAttribute ("patchName", "Fresh Idea");
    const auto target = patches().getChildFile ("Sketches/Fresh Idea.q480q");
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (xml->writeTo (target));

    // saveCopy closes the panel, clears the search and switches to the new file's collection. It
    // also selects the file's single row and makes it current.
    browser->saveCopy();
    EXPECT_FALSE (browser->savePanelShown);
    EXPECT_FALSE (browser->nameField.isVisible());
    EXPECT_EQ (browser->searchField.getText(), "");
    EXPECT_EQ (browser->collectionBox.getText(), "Saved / Sketches");
    EXPECT_EQ (browser->getNumRows(), 1);
    EXPECT_EQ (browser->listBox.getSelectedRow(), 0);
    EXPECT_EQ (browser->currentId, target.getFullPathName());
}

TEST_F (LibraryBrowser, TinyBrowserLaysOutWithoutFailing)
{
    auto browser = makeBrowser();
    browser->showSavePanel (true);
    // A 20 by 20 size is smaller than the open save panel needs; layout must still give no
    // negative sizes.
    browser->setSize (20, 20);
    EXPECT_GE (browser->listBox.getHeight(), 0);
    EXPECT_GE (browser->nameField.getWidth(), 0);
}

//==============================================================================================
// The editor's side: loads, stepping, quick save and the toolbar star on a real processor.

TEST_F (LibraryBrowser, EditorLoadsRowsAsOneUndoStepAndRefusesBadFiles)
{
    EditorRig rig;
    const auto before = rig.processor->createStateXml()->toString();

    auto row = savedRow ("Delta Pulse");
    // A load sets patchName and libraryCollection. One undo step then returns the whole state to
    // what it was before.
    ASSERT_TRUE (rig.editor->loadLibraryEntry (row));
    EXPECT_EQ (rig.state()["patchName"].toString(), "Delta Pulse");
    EXPECT_EQ (rig.state()["libraryCollection"].toString(), "Saved / Live Set");
    ASSERT_TRUE (rig.processor->stepUndoHistory (-1));
    EXPECT_EQ (rig.processor->createStateXml()->toString(), before);

    const auto unchanged = rig.processor->createStateXml()->toString();
    // A wrong root element, plain text and no content are written in turn to the same file. Each
    // load must be refused and leave the state unchanged.
    for (const auto& text : { juce::String ("<OTHER/>"), juce::String ("plain text, not a patch"), juce::String() })
    {
        const auto file = patches().getChildFile ("My Patches/Broken.q480q");
        tulvex::test::writeText (file, text);
        row.file = file.getFullPathName();
        EXPECT_FALSE (rig.editor->loadLibraryEntry (row)) << text;
        EXPECT_EQ (rig.processor->createStateXml()->toString(), unchanged);
    }
}

TEST_F (LibraryBrowser, StepButtonsWalkTheCurrentCollectionAndWrap)
{
    EditorRig rig;
    auto row = savedRow ("Cinder Loop");
    ASSERT_TRUE (rig.editor->loadLibraryEntry (row));

    // Cinder Loop is the last of My Patches' three, so next wraps to Amber Drift, then Basalt Hum,
    // then Cinder Loop. Previous then goes back to Basalt Hum.
    const char* const forward[] = { "Amber Drift", "Basalt Hum", "Cinder Loop" };
    for (const auto* expected : forward)
    {
        rig.editor->nextButton.triggerClick();
        settle();
        EXPECT_EQ (rig.state()["patchName"].toString(), expected);
    }
    rig.editor->previousButton.triggerClick();
    settle();
    EXPECT_EQ (rig.state()["patchName"].toString(), "Basalt Hum");

    // A factory patch steps within its factory category.
    rig.processor->setCurrentProgram (0);
    // After setCurrentProgram (0), a step keeps libraryCollection on factory patch 0's own
    // category.
    const auto category = "Factory / " + tulvex::factoryPatches()[0].category;
    rig.editor->stepLibrary (+1);
    EXPECT_EQ (rig.state()["libraryCollection"].toString(), category);
}

TEST_F (LibraryBrowser, QuickSaveWritesFreshFilesAndItsCaptionReturns)
{
    EditorRig rig;
    // Two quick saves add two new files beside the fixture's three, not one overwritten file,
    // which gives the count of 5 below.
    rig.editor->quickSaveButton.triggerClick();
    settle();
    rig.editor->quickSaveButton.triggerClick();
    settle();

    const auto files = patches().getChildFile ("My Patches").findChildFiles (juce::File::findFiles, false, "*.q480q");
    EXPECT_EQ (files.size(), 3 + 2);
    EXPECT_EQ (rig.editor->quickSaveButton.getButtonText(), "SAVED");
    EXPECT_EQ (rig.state()["libraryCollection"].toString(), "Saved / My Patches");
    EXPECT_TRUE (juce::File (rig.state()["libraryFile"].toString()).existsAsFile());
    EXPECT_TRUE (rig.editor->quickSaveButton.getTooltip().startsWith ("Saved to My Patches: "));

    // A tick before quickSaveResetTime keeps "SAVED". Moving the reset time just into the past
    // lets the next tick restore the caption.
    rig.editor->timerCallback();
    EXPECT_EQ (rig.editor->quickSaveButton.getButtonText(), "SAVED");
    rig.editor->quickSaveResetTime = juce::Time::getMillisecondCounterHiRes() - 1.0;
    rig.editor->timerCallback();
    EXPECT_EQ (rig.editor->quickSaveButton.getButtonText(), "QUICK SAVE");
}

TEST_F (LibraryBrowser, ToolbarStarWritesTheSnapshotAndUnstarringKeepsIt)
{
    EditorRig rig;
    // U+2606 is the unstarred glyph and U+2605 the starred one.
    const juce::String white = juce::String::charToString ((juce::juce_wchar) 0x2606);
    const juce::String black = juce::String::charToString ((juce::juce_wchar) 0x2605);
    // The button text is refreshed from the current state only on a timer tick, so a tick precedes
    // each check.
    rig.editor->timerCallback();
    EXPECT_EQ (rig.editor->favoriteButton.getButtonText(), white);

    const auto snapshotsBefore = tulvex::listFavorites (archive()).size();
    rig.editor->favoriteButton.triggerClick();
    settle();
    EXPECT_EQ (tulvex::listFavorites (archive()).size(), snapshotsBefore + 1);
    rig.editor->timerCallback();
    EXPECT_EQ (rig.editor->favoriteButton.getButtonText(), black);
    EXPECT_EQ (rig.editor->favoriteButton.getTooltip(), "Saved to Favorites. Find it in Library > Favorites.");

    rig.editor->favoriteButton.triggerClick();
    settle();
    rig.editor->timerCallback();
    EXPECT_EQ (rig.editor->favoriteButton.getButtonText(), white);
    EXPECT_EQ (tulvex::listFavorites (archive()).size(), snapshotsBefore);
    // Two files remain: the fixture's Basalt Hum snapshot and the one just written, which
    // un-starring drops from the list but leaves on disk.
    EXPECT_EQ (tulvex::favoritesFolder (archive()).findChildFiles (juce::File::findFiles, false, "*.q480q").size(), 2);
}

TEST_F (LibraryBrowser, LibraryButtonOpensTheBrowserOnTheCurrentCollection)
{
    EditorRig rig;
    auto row = savedRow ("Ember Keys");
    ASSERT_TRUE (rig.editor->loadLibraryEntry (row));

    // The click must land on the library button itself, or no browser opens.
    ASSERT_EQ (tulvex::test::clickInEditor (*rig.editor, rig.editor->libraryButton), &rig.editor->libraryButton);
    ASSERT_NE (rig.editor->libraryBrowser, nullptr);
    auto& browser = *rig.editor->libraryBrowser;
    EXPECT_EQ (browser.collectionBox.getText(), "Saved / Live Set");
    EXPECT_EQ (browser.currentId, row.file);
    EXPECT_EQ (browser.nameField.getText(), "Ember Keys");

    // Loading from the browser goes through the editor as one undo step.
    browser.loadEntry (0);
    // Row 0 of Live Set is Delta Pulse; undoing that load brings back Ember Keys.
    EXPECT_EQ (rig.state()["patchName"].toString(), "Delta Pulse");
    ASSERT_TRUE (rig.processor->stepUndoHistory (-1));
    EXPECT_EQ (rig.state()["patchName"].toString(), "Ember Keys");
    // The call-out box is dismissed and the loop runs briefly, so the dismissal is processed
    // before the test ends.
    if (auto* box = browser.findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

} // namespace
