// Hostile XML files where the user's files live (a collection, Favorites, an AI version folder, a
// program slot's "l:" path), driven through every path of the editor that reads them: the
// browser's list, loading, stepping, the version list and its restore, the toolbar star, the
// slot load and the Morpher's replay of it. None may crash; each is refused with the usual
// message and the good files beside them stay listed and loadable.

#include "editor/GuiTestSupport.h"
#include "editor/ProgramSlotMenu.h"
#include "generation/Morpher.h"
#include "library/Favorites.h"
#include "library/HostileXmlFiles.h"
#include "library/LibraryLoad.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchBrowser.h"
#include "library/PatchFilter.h"
#include "modules/FlightComputer.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <filesystem>

namespace
{
using tulvex::test::EditorRig;
using tulvex::test::goodPatchText;
using tulvex::test::HostileKind;
using tulvex::test::hostileKinds;

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

// The same bytes in several places; the large file is linked rather than written again.
void placeFile (const juce::File& source, const juce::File& target)
{
    ASSERT_TRUE (target.getParentDirectory().createDirectory().wasOk());
    std::error_code linkError;
    std::filesystem::create_hard_link (source.getFullPathName().toStdString(), target.getFullPathName().toStdString(),
                                       linkError);
    if (linkError) // another file system: a copy
    {
        ASSERT_TRUE (source.copyFileTo (target));
    }
}

juce::String versionId (int n)
{
    return juce::String::toHexString (n).paddedLeft ('0', 32);
}

void writeRevision (const juce::File& folder, const juce::String& name)
{
    juce::XmlElement revision ("AIRevision");
    revision.setAttribute ("schema", 1);
    revision.setAttribute ("name", name);
    revision.setAttribute ("summary", "Brighter.");
    revision.setAttribute ("created", "2026-01-0" + juce::String (1 + name.length() % 9) + "T00:00:00Z");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (revision.writeTo (folder.getChildFile ("Revision.xml")));
}

void settle()
{
    EXPECT_TRUE (tulvex::test::runPostedMessages()) << "posted messages never ran";
}

// The rows the browser shows for one of its collection box entries.
std::vector<vorn::PatchEntry> shownRows (tulvex::PatchBrowser& browser, int collectionId)
{
    // Synchronously: a message loop run could close the call-out box around the browser.
    browser.collectionBox.setSelectedId (collectionId, juce::sendNotificationSync);
    std::vector<vorn::PatchEntry> rows;
    for (int i = 0; i < browser.getNumRows(); ++i)
        rows.push_back (*browser.filteredEntry (i));
    return rows;
}

int rowIndex (tulvex::PatchBrowser& browser, const juce::String& file)
{
    for (int i = 0; i < browser.getNumRows(); ++i)
        if (browser.filteredEntry (i)->file == file)
            return i;
    return -1;
}

bool listsFile (const std::vector<vorn::PatchEntry>& rows, const juce::String& file)
{
    return std::any_of (rows.begin(), rows.end(), [&] (const vorn::PatchEntry& row) { return row.file == file; });
}

// Closes the warnings a refused step opens; true when one with the load failure's title was open.
bool closeLoadFailedWarning()
{
    bool seen = false;
    for (int attempt = 0; attempt < 50 && ! seen; ++attempt)
    {
        settle();
        for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
                seen = seen || alert->getName() == tulvex::patchLoadFailedTitle;
    }
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    settle();
    return seen;
}

class HostileLibraryFiles : public tulvex::test::TemporaryHome
{
protected:
    // Per kind: a collection of a good patch and the hostile file, a hostile Favorites snapshot,
    // a version whose Revision.xml is hostile and one whose patches are. Beside them a good
    // favorite and a good version.
    void SetUp() override
    {
        TemporaryHome::SetUp();
        const auto sources = home.getChildFile ("sources");
        int versions = 0;
        for (const auto& kind : hostileKinds())
        {
            const auto source = sources.getChildFile (juce::String (kind.name) + ".xml");
            writeBytes (source, kind.text());

            const auto collection = patches().getChildFile (juce::String ("Hostile ") + kind.name);
            writeBytes (collection.getChildFile ("A Good.q480q"), goodPatchText ("A Good"));
            placeFile (source, collection.getChildFile (juce::String ("B ") + kind.name + ".q480q"));
            placeFile (source, tulvex::favoritesFolder (archive()).getChildFile (juce::String (kind.name) + ".q480q"));

            const auto badRevision = archive().getChildFile ("AI Versions").getChildFile (versionId (++versions));
            writeBytes (badRevision.getChildFile ("Before.q480q"), goodPatchText ("Before"));
            writeBytes (badRevision.getChildFile ("After.q480q"), goodPatchText ("After"));
            placeFile (source, badRevision.getChildFile ("Revision.xml"));

            const auto badPatches = archive().getChildFile ("AI Versions").getChildFile (versionId (++versions));
            writeRevision (badPatches, juce::String ("Version ") + kind.name);
            placeFile (source, badPatches.getChildFile ("Before.q480q"));
            placeFile (source, badPatches.getChildFile ("After.q480q"));
        }

        TulvexProcessor favoriteSource;
        favoriteSource.loadFactoryPatch (3);
        goodFavorite =
            tulvex::writeFavorite (archive(), *favoriteSource.createStateXml(), "Good Favorite", "factory:3");
        ASSERT_TRUE (goodFavorite.isNotEmpty());

        goodVersion = archive().getChildFile ("AI Versions").getChildFile (versionId (++versions));
        writeRevision (goodVersion, "Good Version");
        writeBytes (goodVersion.getChildFile ("Before.q480q"), goodPatchText ("Good Before"));
        writeBytes (goodVersion.getChildFile ("After.q480q"), goodPatchText ("Good After"));
    }

    juce::File collectionFile (const HostileKind& kind, bool hostile)
    {
        return patches()
            .getChildFile (juce::String ("Hostile ") + kind.name)
            .getChildFile (hostile ? juce::String ("B ") + kind.name + ".q480q" : juce::String ("A Good.q480q"));
    }

    juce::File favoriteFile (const HostileKind& kind)
    {
        return tulvex::favoritesFolder (archive()).getChildFile (juce::String (kind.name) + ".q480q");
    }

    juce::File versionFolder (int kindIndex, bool hostileRevision)
    {
        return archive()
            .getChildFile ("AI Versions")
            .getChildFile (versionId (2 * kindIndex + (hostileRevision ? 1 : 2)));
    }

    static tulvex::PatchBrowser* openBrowser (EditorRig& rig)
    {
        if (tulvex::test::clickInEditor (*rig.editor, rig.editor->libraryButton) != &rig.editor->libraryButton)
            return nullptr;
        return rig.editor->libraryBrowser;
    }

    static void closeBrowser (tulvex::PatchBrowser& browser)
    {
        if (auto* box = browser.findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    juce::String goodFavorite;
    juce::File goodVersion;
};

TEST_F (HostileLibraryFiles, BrowserListsTheRestAndRefusesEachHostileFile)
{
    EditorRig rig;
    auto* opened = openBrowser (rig);
    ASSERT_NE (opened, nullptr);
    auto& browser = *opened;
    const auto unchanged = rig.processor->createStateXml()->toString();

    const auto favorites = shownRows (browser, tulvex::collectionIds::favorites);
    EXPECT_TRUE (listsFile (favorites, goodFavorite));
    const auto versions = shownRows (browser, tulvex::collectionIds::aiVersions);
    EXPECT_TRUE (listsFile (versions, goodVersion.getChildFile ("After.q480q").getFullPathName()));

    for (size_t k = 0; k < hostileKinds().size(); ++k)
    {
        const auto& kind = hostileKinds()[k];
        SCOPED_TRACE (kind.name);

        // A hostile snapshot or Revision.xml is listed only when it is readable XML at all.
        EXPECT_EQ (listsFile (favorites, favoriteFile (kind).getFullPathName()), kind.readableXml);
        EXPECT_EQ (listsFile (versions, versionFolder ((int) k, true).getChildFile ("After.q480q").getFullPathName()),
                   kind.readableXml);
        // Its patches are read only when opened, so the version is listed.
        const auto hostileAfter = versionFolder ((int) k, false).getChildFile ("After.q480q").getFullPathName();
        ASSERT_TRUE (listsFile (versions, hostileAfter));

        // The version's own rows: loading After, and restoring Before, are refused.
        shownRows (browser, tulvex::collectionIds::aiVersions);
        const auto versionRow = rowIndex (browser, hostileAfter);
        browser.loadEntry (versionRow);
        EXPECT_EQ (browser.statusLabel.getText(), tulvex::patchLoadFailedStatus);
        EXPECT_EQ (rig.processor->createStateXml()->toString(), unchanged);
        bool restoreOffered = false;
        for (const auto& item : tulvex::test::menuItems (browser.buildRowMenu (versionRow)))
            if (item.text == "Restore version before this edit")
            {
                restoreOffered = true;
                item.action();
            }
        EXPECT_TRUE (restoreOffered);
        EXPECT_EQ (rig.processor->createStateXml()->toString(), unchanged);

        // The collection lists both files; the hostile one is refused, the good one loads.
        const auto rows = shownRows (browser, tulvex::collectionIds::allMine);
        const auto hostile = collectionFile (kind, true).getFullPathName();
        const auto good = collectionFile (kind, false).getFullPathName();
        ASSERT_TRUE (listsFile (rows, hostile));
        ASSERT_TRUE (listsFile (rows, good));
        browser.loadEntry (rowIndex (browser, hostile));
        EXPECT_EQ (browser.statusLabel.getText(), tulvex::patchLoadFailedStatus);
        EXPECT_EQ (rig.processor->createStateXml()->toString(), unchanged);

        // A Favorites row of the snapshot, as a list read before it went bad would hold it.
        vorn::PatchEntry favoriteRow;
        favoriteRow.name = kind.name;
        favoriteRow.collection = "Favorites";
        favoriteRow.file = favoriteFile (kind).getFullPathName();
        favoriteRow.favorite = true;
        EXPECT_FALSE (rig.editor->loadLibraryEntry (favoriteRow));
        EXPECT_EQ (rig.processor->createStateXml()->toString(), unchanged);
    }

    // The good files load.
    for (const auto& file : { goodFavorite, goodVersion.getChildFile ("After.q480q").getFullPathName(),
                              collectionFile (hostileKinds().back(), false).getFullPathName() })
    {
        shownRows (browser, tulvex::collectionIds::allPatches);
        auto index = rowIndex (browser, file);
        for (const auto id : { tulvex::collectionIds::favorites, tulvex::collectionIds::aiVersions })
            if (index < 0)
            {
                shownRows (browser, id);
                index = rowIndex (browser, file);
            }
        ASSERT_GE (index, 0) << file;
        browser.loadEntry (index);
        EXPECT_EQ (rig.state()["libraryFile"].toString(), file);
        EXPECT_EQ (browser.statusLabel.getText(), "") << file;
    }
    closeBrowser (browser);
}

TEST_F (HostileLibraryFiles, SteppingOntoAHostileFileIsRefusedWithAWarning)
{
    EditorRig rig;
    for (const auto& kind : hostileKinds())
    {
        SCOPED_TRACE (kind.name);
        vorn::PatchEntry row;
        row.name = "A Good";
        row.collection = juce::String ("Saved / Hostile ") + kind.name;
        row.file = collectionFile (kind, false).getFullPathName();
        ASSERT_TRUE (rig.editor->loadLibraryEntry (row));
        const auto loaded = rig.processor->createStateXml()->toString();

        // Its only neighbour either way is the hostile file.
        for (auto* button : { &rig.editor->nextButton, &rig.editor->previousButton })
        {
            button->triggerClick();
            EXPECT_TRUE (closeLoadFailedWarning());
            EXPECT_EQ (rig.processor->createStateXml()->toString(), loaded);
        }
    }
}

TEST_F (HostileLibraryFiles, ToolbarStarReadsPastHostileSnapshots)
{
    EditorRig rig;
    rig.editor->timerCallback();
    rig.editor->favoriteButton.triggerClick();
    settle();
    EXPECT_EQ (rig.editor->favoriteButton.getTooltip(), "Saved to Favorites. Find it in Library > Favorites.");

    // Every hostile snapshot is still there, byte for byte as it was.
    for (const auto& kind : hostileKinds())
        EXPECT_EQ (favoriteFile (kind).getSize(),
                   home.getChildFile ("sources").getChildFile (juce::String (kind.name) + ".xml").getSize())
            << kind.name;
}

TEST_F (HostileLibraryFiles, ProgramSlotOnAHostileFileIsLeftEmpty)
{
    TulvexProcessor processor;
    processor.morpher->stopTimer(); // ticks are driven by hand

    // The state without the slot sources, which a refused slot load empties.
    const auto patchText = [&processor] {
        auto xml = processor.createStateXml();
        for (int slot = 0; slot < 8; ++slot)
            xml->removeAttribute ("prgSlot" + juce::String (slot));
        return xml->toString();
    };

    for (const auto& kind : hostileKinds())
    {
        SCOPED_TRACE (kind.name);
        processor.loadFactoryPatch (2);
        auto* computer = processor.modulePointers.prg[0];
        ASSERT_NE (computer, nullptr);

        // The file chosen for slot 4 in the Flight Computer's slot menu and loaded when the
        // program computer moves there, then the Morpher's replay of the slot when the computer
        // comes back to it.
        const auto slotMenu = tulvex::buildProgramSlotMenu (processor, 4);
        const auto hostileItem = slotMenu.paths.indexOf (collectionFile (kind, true).getFullPathName());
        ASSERT_GE (hostileItem, 0);
        processor.setSlotSource (5, "f:2");
        for (const auto slot : { 4, 5, 4 })
        {
            if (slot == 4)
                slotMenu.choose (tulvex::firstLibraryItemId + hostileItem);
            computer->selectSlot (slot);
            const auto before = patchText();
            processor.morpher->timerCallback();
            if (slot != 4)
                continue;
            EXPECT_EQ (processor.parameters.state["prgSlot4"].toString(), "");
            EXPECT_FALSE (processor.morpher->active);
            EXPECT_EQ (patchText(), before);
        }
    }

    // A good file in the same place loads.
    processor.setSlotSource (6, "l:" + collectionFile (hostileKinds().front(), false).getFullPathName());
    processor.modulePointers.prg[0]->selectSlot (6);
    processor.morpher->timerCallback();
    EXPECT_EQ (processor.parameters.state["patchName"].toString(), "A Good");
}

} // namespace
