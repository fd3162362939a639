/*
 * Exercises the editor's SYSTEM menu, its case-size sub-menu, the enabled state of the SYSTEM,
 * THEME and FLOW toolbar menus, and where user settings are stored. Each menu test makes a rig
 * whose processor starts at zoom 0.5, builds the menu, finds items by their exact text and runs
 * their actions directly. It then checks the processor's state, its undo revision or entry count,
 * and editor widgets. A menu is rebuilt after every action, because each item copies its tick and
 * action when the menu is built. The settings test points HOME at a temporary folder and restores
 * it at the end.
 */
#include "editor/GuiTestSupport.h"
#include "editor/UserSettings.h"
#include "panels/LookColours.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::menuItems;

namespace
{
// Compares exact text at one level of the menu only; the case-size items are reached through
// caseSizeMenu first. With no match it returns a default Item whose action is empty, so callers
// that run action() depend on the text being present.
juce::PopupMenu::Item findItem (const juce::PopupMenu& menu, const juce::String& text)
{
    for (const auto& item : menuItems (menu))
        if (item.text == text)
            return item;
    return {};
}

// The iterator is not recursive, so only a top-level item named "Case size" that also carries a
// sub-menu counts.
const juce::PopupMenu& caseSizeMenu (const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Case size" && it.getItem().subMenu != nullptr)
            return *it.getItem().subMenu;
    // A static empty menu keeps the returned reference valid after a failed lookup, so the
    // caller's loop sees no items and the test goes on instead of dereferencing null.
    static const juce::PopupMenu none;
    ADD_FAILURE() << "no Case size sub-menu";
    return none;
}

EditorRig smallZoomRig()
{
    // No undo manager is passed, so setting the zoom records no undo step before any test reads
    // the undo revision.
    return EditorRig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
}
} // namespace

TEST (SystemMenu, EntriesInOrderWithTheirExactTexts)
{
    auto rig = smallZoomRig();
    const auto menu = rig.editor->buildSystemMenu();
    juce::StringArray texts;
    for (const auto& item : menuItems (menu))
        texts.add (item.isSeparator ? "-" : item.text);
    EXPECT_EQ (texts, juce::StringArray ({ "Open AI Patch Assistant...", "-", "MIDI + OSC connections...",
                                           "Sound direction / Random settings...", "Case size", "-",
                                           "Random patches use MIDI input", "Randomize system  (rack + patch)",
                                           "Clear system  (silence + init)" }));
}

TEST (SystemMenu, CaseSizeItemsTickTheCurrentSizeAndSetItAsOneStep)
{
    auto rig = smallZoomRig();
    auto& processor = *rig.processor;
    // Written without an undo manager, so the size changes without adding an undo step.
    rig.cabinet().setProperty ("size", 12, nullptr);

    juce::StringArray texts;
    juce::StringArray ticked;
    for (const auto& item : menuItems (caseSizeMenu (rig.editor->buildSystemMenu())))
    {
        texts.add (item.text);
        if (item.isTicked)
            ticked.add (item.text);
    }
    // Eleven sizes, from 4 to 24 in steps of 2; exactly one of them must be ticked.
    EXPECT_EQ (texts, juce::StringArray ({ "4 KPT case", "6 KPT case", "8 KPT case", "10 KPT case", "12 KPT case",
                                           "14 KPT case", "16 KPT case", "18 KPT case", "20 KPT case", "22 KPT case",
                                           "24 KPT case" }));
    EXPECT_EQ (ticked, juce::StringArray ({ "12 KPT case" }));

    // A size written by another source that is no item shows no tick.
    rig.cabinet().setProperty ("size", 5, nullptr);
    for (const auto& item : menuItems (caseSizeMenu (rig.editor->buildSystemMenu())))
        EXPECT_FALSE (item.isTicked) << item.text;

    const auto revision = processor.getUndoRevision();
    // Going from 5 to 8 is a real change, so the revision must rise by exactly one.
    findItem (caseSizeMenu (rig.editor->buildSystemMenu()), "8 KPT case").action();
    EXPECT_EQ (processor.getRackSize(), 8);
    EXPECT_EQ (processor.getUndoRevision(), revision + 1);
    // Read right after action() returns, so the rebuild has to happen within the action, not
    // later.
    EXPECT_EQ (rig.editor->content.rows, 2); // the rack was rebuilt

    // The current size again records no step.
    findItem (caseSizeMenu (rig.editor->buildSystemMenu()), "8 KPT case").action();
    EXPECT_EQ (processor.getUndoRevision(), revision + 1);
}

TEST (SystemMenu, RandomMidiTogglesAsAPlainProperty)
{
    auto rig = smallZoomRig();
    const auto revision = rig.processor->getUndoRevision();
    auto item = findItem (rig.editor->buildSystemMenu(), "Random patches use MIDI input");
    EXPECT_TRUE (item.isTicked); // default true
    item.action();
    // Read from the processor's state tree, which shows that the toggle writes the property
    // directly.
    EXPECT_FALSE ((bool) rig.state()["randomMidi"]);
    EXPECT_FALSE (findItem (rig.editor->buildSystemMenu(), "Random patches use MIDI input").isTicked);
    // An unchanged revision shows that the toggle writes the property outside the undo history.
    EXPECT_EQ (rig.processor->getUndoRevision(), revision);
}

TEST (SystemMenu, ClearLeavesTranslatorAndBridgeAsOneUndoStep)
{
    auto rig = smallZoomRig();
    auto& processor = *rig.processor;
    processor.loadFactoryPatch (5);
    const auto modulesBefore = rig.cabinet()["modules"].toString();
    const auto cablesBefore = processor.graph.getCables().size();
    // These preconditions stop the test from passing vacuously: the factory patch must have cables
    // and more modules than the two that Clear keeps.
    ASSERT_GT (cablesBefore, 0u);
    ASSERT_NE (modulesBefore, "midi,out");

    const auto revision = processor.getUndoRevision();
    findItem (rig.editor->buildSystemMenu(), "Clear system  (silence + init)").action();
    EXPECT_EQ (rig.cabinet()["modules"].toString(), "midi,out");
    EXPECT_TRUE (processor.graph.getCables().empty());
    EXPECT_EQ (processor.getUndoRevision(), revision + 1);

    // The rack now shows only the two singles; everything else is empty space.
    int visiblePanels = 0;
    // A record may hold no panel, so only records whose panel exists and is visible are counted.
    for (auto& record : rig.editor->modules)
        visiblePanels += record.panel != nullptr && record.panel->isVisible() ? 1 : 0;
    EXPECT_EQ (visiblePanels, 2);
    EXPECT_TRUE (rig.editor->historyBackButton.isEnabled());

    // One undo step brings the patch back.
    rig.editor->historyBackButton.onClick();
    EXPECT_EQ (rig.cabinet()["modules"].toString(), modulesBefore);
    EXPECT_EQ (processor.graph.getCables().size(), cablesBefore);
}

TEST (UserSettings, FileLivesInTheConfigFolderAndReadsBack)
{
    // createTempFile gives an unused path, which createDirectory turns into a folder to serve as
    // HOME.
    const auto home = juce::File::createTempFile ("home");
    ASSERT_TRUE (home.createDirectory());
    const auto previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    // setenv is POSIX, and the expected path sits under HOME's .config folder.
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    const auto expected = home.getChildFile (".config/TULVEX/TULVEX.settings");
    {
        // Each settings object lives in its own block, so it is destroyed before the next one
        // reads the file.
        auto settings = tulvex::createUserSettings();
        EXPECT_EQ (settings->getFile(), expected);
        EXPECT_TRUE (settings->getBoolValue ("loadWithSavedLook", true)); // missing file: defaults
        settings->setValue ("loadWithSavedLook", false);
        EXPECT_TRUE (settings->saveIfNeeded());
    }
    EXPECT_TRUE (expected.existsAsFile());
    // A parse result that is not null means the file is well-formed XML.
    EXPECT_TRUE (juce::XmlDocument::parse (expected) != nullptr); // stored as XML
    {
        auto settings = tulvex::createUserSettings();
        EXPECT_FALSE (settings->getBoolValue ("loadWithSavedLook", true));
    }

    // Deleted while in use: nothing happens until the next save writes it again.
    {
        auto settings = tulvex::createUserSettings();
        expected.deleteFile();
        settings->setValue ("loadWithSavedLook", true);
        EXPECT_TRUE (settings->saveIfNeeded());
        EXPECT_TRUE (expected.existsAsFile());
    }

    // HOME is restored before the folder is deleted, so later tests see the original value.
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

namespace
{
// Every item of a menu and of its sub-menus, depth first, with the path of sub-menu names.
void collectItems (const juce::PopupMenu& menu, const juce::String& path,
                   std::vector<std::pair<juce::String, juce::PopupMenu::Item>>& into)
{
    for (const auto& item : menuItems (menu))
    {
        if (item.isSeparator || item.isSectionHeader)
            continue;
        // An item with a sub-menu is counted itself and then its children, under a path such as
        // "SYSTEM: Case size > 8 KPT case".
        into.push_back ({ path + item.text, item });
        if (item.subMenu != nullptr)
            collectItems (*item.subMenu, path + item.text + " > ", into);
    }
}
} // namespace

TEST (ToolbarMenus, EveryItemOfSystemThemeAndFlowIsEnabled)
{
    auto rig = smallZoomRig();
    auto& editor = *rig.editor;
    struct Case
    {
        const char* menu;
        juce::PopupMenu built;
        size_t items; // sub-menus and their items included
    };
    // SYSTEM's 7 + 11 is the 9 top-level entries less 2 separators, plus the 11 case sizes.
    const Case cases[] = {
        { "SYSTEM", editor.buildSystemMenu(), 7 + 11 },
        { "THEME", editor.buildLookMenu(), 17 + 1 + 7 },
        { "FLOW", editor.buildFlowMenu(), 3 },
    };
    for (const auto& c : cases)
    {
        std::vector<std::pair<juce::String, juce::PopupMenu::Item>> items;
        collectItems (c.built, juce::String (c.menu) + ": ", items);
        EXPECT_EQ (items.size(), c.items) << c.menu;
        for (const auto& [path, item] : items)
        {
            EXPECT_TRUE (item.isEnabled) << path;
            // Each item must do something: run an action, open a sub-menu, or carry a nonzero ID
            // that the menu's result can report.
            EXPECT_TRUE (item.action != nullptr || item.subMenu != nullptr || item.itemID != 0) << path;
        }
    }
}

TEST (SystemMenu, RandomizeSystemMakesANewPatchAndLookAsOneUndoStep)
{
    auto rig = smallZoomRig();
    auto& processor = *rig.processor;
    auto& editor = *rig.editor;
    // A deep copy, so later changes to the live state cannot alter the baseline.
    const auto before = rig.state().createCopy();
    const auto finishBefore = tulvex::currentFinish;
    const auto entries = processor.getUndoEntryCount();

    auto item = findItem (editor.buildSystemMenu(), "Randomize system  (rack + patch)");
    ASSERT_TRUE (item.isEnabled);
    ASSERT_NE (item.action, nullptr);
    item.action();

    // When history is empty, the first step stores both the prior state and the new one, giving 2
    // entries; otherwise one entry is added.
    EXPECT_EQ (processor.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
    EXPECT_FALSE (rig.state().isEquivalentTo (before));
    EXPECT_NE (rig.state()["patchName"], before["patchName"]);
    // The look is rolled too (the default settings allow it) and never repeats the finish.
    EXPECT_NE (tulvex::currentFinish, finishBefore);
    // The rolled finish is also written to the state's theme property.
    EXPECT_EQ ((int) rig.state()["theme"], tulvex::currentFinish);
    EXPECT_TRUE (editor.historyBackButton.isEnabled());

    // One step back must restore both the patch name and the CABINET module list.
    editor.stepHistory (-1);
    EXPECT_EQ (rig.state()["patchName"], before["patchName"]);
    EXPECT_EQ (rig.cabinet()["modules"], before.getChildWithName ("CABINET")["modules"]);
}
