// The Flight Computer's slots: which press opens which slot's menu, the lit slot, and what the
// program-slot menu offers and writes (each choice one undo step).

#include "editor/GuiTestSupport.h"
#include "editor/ProgramSlotMenu.h"
#include "generation/GenerationSettings.h"
#include "library/FactoryPatch.h"
#include "library/LibraryTestSupport.h"
#include "modules/FlightComputer.h"
#include "panels/FlightComputerPanel.h"
#include "panels/LookColours.h"
#include "panels/PanelTableSupport.h"

#include <gtest/gtest.h>

using tulvex::FlightComputerPanel;

namespace
{
// Reads the slot's property from the processor's parameter state tree as text; an unset property
// reads as an empty string, which the roll-fresh check relies on.
juce::String slotSource (TulvexProcessor& processor, int slot)
{
    return processor.parameters.state.getProperty (tulvex::settings::programSlotKey (slot)).toString();
}

// Searches only the menu's top level and returns the first item with that text that has a submenu,
// or null if none does.
const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == name && it.getItem().subMenu != nullptr)
            return it.getItem().subMenu.get();
    return nullptr;
}

// The processor member is built after the TemporaryHome base, so the temporary folders are in
// place before it is created.
struct SlotMenuTest : tulvex::test::TemporaryHome
{
    TulvexProcessor processor;
};
} // namespace

// Slot k's square starts at x 26 + 62 * (k % 4), y 226 + 62 * (k / 4): slot 1 at x 88, slot 7 at
// (212, 288), with its last pixel at (237, 313).
TEST (FlightComputerPanel, PressesOnASlotSquareOpenThatSlotAndOthersGoToTheFaceplate)
{
    tulvex::test::PanelRig rig ("prg", 0);
    auto* panel = dynamic_cast<FlightComputerPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    std::vector<int> opened;
    panel->onSlotClicked = [&] (int slot) { opened.push_back (slot); };

    // Squares of 26 px from (26, 226), 62 px apart, two rows of four.
    const struct
    {
        juce::Point<int> at;
        int slot;
    } presses[] = {
        { { 26, 226 }, 0 },  // the square's corner, outside the drawn circle
        { { 51, 251 }, 0 },  // the last pixel inside
        { { 52, 230 }, -1 }, // 1 px right of the right edge
        { { 88, 226 }, 1 },  { { 212, 288 }, 7 }, { { 237, 313 }, 7 }, { { 238, 313 }, -1 }, { { 150, 100 }, -1 },
    };
    for (const auto& p : presses)
    {
        SCOPED_TRACE (p.at.toString());
        // slotAt hit-tests the whole square, so the corner outside the drawn circle still counts;
        // a press off every square must not call the hook.
        EXPECT_EQ (FlightComputerPanel::slotAt (p.at), p.slot);
        opened.clear();
        panel->mouseDown (tulvex::test::mouseEventAt (*panel, p.at, tulvex::test::rightButton));
        EXPECT_EQ (opened, p.slot >= 0 ? std::vector<int> { p.slot } : std::vector<int> {});
    }

    // Without the hook a press on a slot opens nothing.
    panel->onSlotClicked = nullptr;
    // The only check here is that the press returns while the hook is null.
    panel->mouseDown (tulvex::test::mouseEventAt (*panel, { 30, 230 }, tulvex::test::leftButton));
}

TEST (FlightComputerPanel, LightsTheLoadedSlotClampedAndSlotOneBeforeAnyLoad)
{
    tulvex::test::PanelRig rig ("prg", 0);
    auto* panel = dynamic_cast<FlightComputerPanel*> (rig.panel.get());
    auto* computer = dynamic_cast<tulvex::FlightComputer*> (rig.module());
    ASSERT_NE (computer, nullptr);
    // Sized as the editor's drawer sizes it, so the snapshot covers every slot square.
    panel->setSize (300, 440);

    // A loadedSlot of -1 lights slot 0, 12 is clamped to the last slot 7, and shownSlot keeps the
    // raw value in every case.
    for (const auto& [loaded, lit] : { std::pair { -1, 0 }, { 0, 0 }, { 5, 5 }, { 12, 7 } })
    {
        computer->loadedSlot.store (loaded);
        panel->refreshDisplays();
        EXPECT_EQ (panel->shownSlot, loaded);
        EXPECT_EQ (panel->litSlot(), lit);

        // The lit circle is filled with the accent colour, the others are not.
        const auto image = panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f);
        for (int slot = 0; slot < tulvex::FlightComputer::numSlots; ++slot)
        {
            const auto square = FlightComputerPanel::slotSquare (slot);
            // Sampled 5 px in from the square's left edge on its centre line, which is 8 px from
            // the centre of a 26 px square and so inside the circle.
            const auto pixel = image.getPixelAt (square.getX() + 5, square.getCentreY());
            EXPECT_EQ (tulvex::test::coloursClose (pixel, tulvex::lookColours.accent, 12), slot == lit)
                << "slot " << slot << " with loaded slot " << loaded;
        }
    }
}

TEST_F (SlotMenuTest, LibraryFilesAreNumberedAcrossFoldersAndNamedWithoutTheirExtension)
{
    // Only .q480q files are listed, so notes.txt is left out; only the last extension is dropped,
    // so Chords.v2.q480q shows as Chords.v2.
    for (const auto* name : { "beat.q480q", "Chords.v2.q480q", "drone.q480q" })
        tulvex::test::writeText (patches().getChildFile ("Alpha").getChildFile (name), "<x/>");
    for (const auto* name : { "one.q480q", "two.q480q" })
        tulvex::test::writeText (patches().getChildFile ("Beta").getChildFile (name), "<x/>");
    tulvex::test::writeText (patches().getChildFile ("Beta").getChildFile ("notes.txt"), "not a patch");

    const auto slotMenu = tulvex::buildProgramSlotMenu (processor, 2);
    const auto top = tulvex::test::menuItems (slotMenu.menu);
    ASSERT_GE (top.size(), 2u);
    EXPECT_TRUE (top[0].isSectionHeader);
    // The header is one-based: slot index 2 shows as SLOT 3, and item 1 is Roll fresh.
    EXPECT_EQ (top[0].text, "SLOT 3");
    EXPECT_EQ (top[1].itemID, 1);
    EXPECT_EQ (top[1].text, "Roll fresh on next visit");

    const auto* library = subMenu (slotMenu.menu, "Library patch");
    ASSERT_NE (library, nullptr);
    const auto folders = tulvex::test::menuItems (*library);
    ASSERT_EQ (folders.size(), 3u); // the default collection is there too, empty
    const struct
    {
        const char* folder;
        std::vector<std::pair<int, juce::String>> items;
    } expected[] = {
        { "Alpha", { { 10000, "beat" }, { 10001, "Chords.v2" }, { 10002, "drone" } } },
        { "Beta", { { 10003, "one" }, { 10004, "two" } } },
        { "My Patches", {} },
    };
    for (size_t f = 0; f < 3; ++f)
    {
        EXPECT_EQ (folders[f].text, expected[f].folder);
        ASSERT_NE (folders[f].subMenu, nullptr);
        std::vector<std::pair<int, juce::String>> items;
        for (const auto& item : tulvex::test::menuItems (*folders[f].subMenu))
            items.push_back ({ item.itemID, item.text });
        EXPECT_EQ (items, expected[f].items) << expected[f].folder;
    }

    // The last Beta file, stored with its full path.
    slotMenu.choose (10004);
    // A library choice is stored as l: followed by the file's full path.
    EXPECT_EQ (slotSource (processor, 2), "l:" + patches().getChildFile ("Beta/two.q480q").getFullPathName());
}

TEST_F (SlotMenuTest, FactoryRowsAreGroupedByCategoryAndNumberedFromOneHundred)
{
    // Each factory item's id is 100 plus its row in factoryPatches(), and the item sits under a
    // group named by that row's category.
    const auto slotMenu = tulvex::buildProgramSlotMenu (processor, 0);
    const auto* factory = subMenu (slotMenu.menu, "Factory preset");
    ASSERT_NE (factory, nullptr);
    const auto& patches = tulvex::factoryPatches();

    // Counts how often each row appears; a row never seen reads 0 through operator[], so a missing
    // row fails the check below.
    std::map<int, int> seen;
    for (const auto& group : tulvex::test::menuItems (*factory))
    {
        ASSERT_NE (group.subMenu, nullptr) << group.text;
        EXPECT_TRUE (group.text.isNotEmpty());
        for (const auto& item : tulvex::test::menuItems (*group.subMenu))
        {
            const auto row = item.itemID - 100;
            ASSERT_TRUE (juce::isPositiveAndBelow (row, (int) patches.size())) << item.itemID;
            EXPECT_EQ (item.text, patches[(size_t) row].name);
            EXPECT_EQ (group.text, patches[(size_t) row].category);
            ++seen[row];
        }
    }
    // Only rows with a category must appear, each exactly once; rows with an empty category are
    // not checked.
    for (int row = 0; row < (int) patches.size(); ++row)
        if (patches[(size_t) row].category.isNotEmpty())
        {
            EXPECT_EQ (seen[row], 1) << "row " << row;
        }
}

TEST_F (SlotMenuTest, EachChoiceIsOneUndoStepAndOtherIdsDoNothing)
{
    // Starting from f:12 gives the undo something to restore; choosing 105 stores f:5, that is 105
    // - 100.
    processor.setSlotSource (4, "f:12");
    auto slotMenu = tulvex::buildProgramSlotMenu (processor, 4);

    slotMenu.choose (105);
    EXPECT_EQ (slotSource (processor, 4), "f:5");
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_EQ (slotSource (processor, 4), "f:12");

    // Roll fresh empties the slot; one undo brings f:12 back.
    slotMenu.choose (1);
    EXPECT_EQ (slotSource (processor, 4), "");
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_EQ (slotSource (processor, 4), "f:12");

    // Dismissed, a gap id, and a library id past the (empty) list change nothing and add no step.
    for (const auto id : { 0, 2, 50, 10000, 20000 })
    {
        // 0 is a dismissed menu, 2 and 50 fall in the gap between Roll fresh and the factory ids,
        // and 10000 and 20000 are library ids with no file behind them here.
        slotMenu.choose (id);
        EXPECT_EQ (slotSource (processor, 4), "f:12") << id;
    }
    // A working redo shows that none of those ids added a step, since a new step would cut off the
    // redo of the roll-fresh choice.
    EXPECT_TRUE (processor.stepUndoHistory (+1)); // the redo of "" is still there
    EXPECT_EQ (slotSource (processor, 4), "");
}

TEST (FlightComputerPanel, TheEditorKeepsTheFirstComputersPanelInItsDrawer)
{
    tulvex::test::EditorRig rig;
    auto* panel = dynamic_cast<FlightComputerPanel*> (rig.editor->computerPanel.get());
    ASSERT_NE (panel, nullptr);
    // The editor places the first computer's panel in the drawer content at 300 x 440, with no
    // instance letter and the slot hook wired.
    EXPECT_EQ (panel->getParentComponent(), &rig.editor->computerDrawerContent);
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 0, 300, 440));
    EXPECT_EQ (panel->title, "FLIGHT COMPUTER");
    EXPECT_TRUE (panel->instanceLetter.isEmpty());
    EXPECT_NE (panel->onSlotClicked, nullptr);
    EXPECT_EQ (panel->computer, rig.processor->programComputer());
    ASSERT_NE (panel->childFor (".run"), nullptr);
    // Looked up by its suffix, the .run child carries the full parameter name prgA.run.
    EXPECT_EQ (panel->childFor (".run")->getName(), "prgA.run");
}
