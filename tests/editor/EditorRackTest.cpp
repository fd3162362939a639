/*
 * Checks how the editor turns the rack in the processor state into panels. The editor keeps one
 * record per pool module in editor.modules, found by key through moduleIndexByKey; a record's
 * panel is made the first time its module is racked and is hidden, then reused, when the module
 * leaves and returns. At zoom 0.5 in base units, space s sits at x = 198 + (s % 6) * 300, y = 40 +
 * (s / 6) * 444, 300 wide and 432 high, a two-space module 600 wide. Tests set the rack through
 * the CABINET child's "size" and "modules" (a "key@space" list) before the editor is built.
 */
#include "editor/GuiTestSupport.h"
#include "editor/ModuleCatalogue.h"
#include "library/ModulePreset.h"

#include <gtest/gtest.h>
#include <set>

using tulvex::test::EditorRig;

namespace
{
// Writes the rack size and module list into CABINET and sets zoom 0.5; a module listed at a space
// where it does not fit is expected to be left out.
void setRack (TulvexProcessor& p, int size, const juce::String& modules)
{
    auto cabinet = p.parameters.state.getChildWithName ("CABINET");
    cabinet.setProperty ("size", size, nullptr);
    cabinet.setProperty ("modules", modules, nullptr);
    p.parameters.state.setProperty ("zoom", 0.5, nullptr);
}

// Only records with a panel made and shown; a panel made earlier whose module was removed stays in
// its record, hidden.
std::vector<tulvex::PanelBase*> visibleModulePanels (TulvexEditor& editor)
{
    std::vector<tulvex::PanelBase*> panels;
    for (auto& record : editor.modules)
        if (record.panel != nullptr && record.panel->isVisible())
            panels.push_back (record.panel.get());
    return panels;
}
} // namespace

TEST (ModuleCatalogue, RecordsCoverThePoolInCatalogueOrder)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& editor = *rig.editor;
    auto& processor = *rig.processor;

    // The record count the test expects is 14 × 24 + 7 × 12 + 2 = 422, in catalogue order from
    // "midi" to "out".
    ASSERT_EQ (editor.modules.size(), 14u * 24u + 7u * 12u + 2u);
    EXPECT_EQ (editor.modules.front().key, "midi");
    EXPECT_EQ (editor.modules.back().key, "out");

    const auto racked = processor.getRackModuleKeys();
    std::set<int> poolIndices;
    for (size_t i = 0; i < editor.modules.size(); ++i)
    {
        const auto& record = editor.modules[i];
        EXPECT_EQ (record.moduleIndex, processor.moduleIndexForKey (record.key)) << record.key;
        EXPECT_EQ (record.width, TulvexProcessor::moduleWidth (record.key)) << record.key;
        // moduleIndexByKey gives the position in editor.modules, not the processor's module index
        // that record.moduleIndex holds.
        EXPECT_EQ (editor.moduleIndexByKey.at (record.key), (int) i);
        EXPECT_EQ (record.panel != nullptr, racked.contains (record.key)) << record.key; // made on first show
        poolIndices.insert (record.moduleIndex);
    }
    // The set collapses duplicates, so equal sizes mean no two records share a pool index.
    EXPECT_EQ (poolIndices.size(), editor.modules.size());

    // Keys by table: numbered from 1 for osc, unnumbered first kbd and seq, letters elsewhere.
    const std::pair<const char*, const char*> keys[] = { { "kbd", "kbd" },   { "kbd12", "kbd" }, { "osc1", "osc" },
                                                         { "osc24", "osc" }, { "seq", "seq" },   { "seq2", "seq" },
                                                         { "envX", "env" },  { "pdxL", "pdx" },  { "loopA", "loop" } };
    for (const auto& [key, type] : keys)
    {
        auto* record = editor.findRecord (key);
        ASSERT_NE (record, nullptr) << key;
        EXPECT_EQ (record->type, type);
    }
    // catalogueLetter maps an instance number to a letter; the twelfth keyboard is "L" and the
    // first "A".
    EXPECT_EQ (tulvex::catalogueLetter (editor.findRecord ("kbd12")->instance), "L");
    EXPECT_EQ (tulvex::catalogueLetter (editor.findRecord ("kbd")->instance), "A");
    EXPECT_EQ (editor.findRecord ("prgA"), nullptr); // the Flight Computers live in their drawer
}

TEST (EditorRack, PanelsAndBlankPanelsTileTheRackExactlyOnce)
{
    EditorRig rig; // the default rack: 24 spaces, 17 modules
    auto& editor = *rig.editor;
    const int spaces = rig.processor->getRackSize();

    std::vector<int> cover ((size_t) spaces, 0);
    const auto mark = [&] (juce::Rectangle<int> bounds) {
        // A bounds rectangle becomes a column and row of the grid; e.g. a 600-wide panel at (1398,
        // 484) is column 4, row 1 and marks spaces 10 and 11.
        const auto column = (bounds.getX() - 198) / 300, row = (bounds.getY() - 40) / 444;
        // Each panel must sit exactly on the grid and be one space high, or the cover count would
        // be wrong.
        ASSERT_EQ ((bounds.getX() - 198) % 300, 0);
        ASSERT_EQ ((bounds.getY() - 40) % 444, 0);
        ASSERT_EQ (bounds.getHeight(), 432);
        for (int w = 0; w < bounds.getWidth() / 300; ++w)
            ++cover[(size_t) (row * 6 + column + w)];
    };

    for (auto* panel : visibleModulePanels (editor))
        mark (panel->getBounds());
    int blanks = 0;
    for (auto& blank : editor.blankPanels)
        if (blank->isVisible())
        {
            mark (blank->getBounds());
            // The name is 1-based: a blank at space 7 is "Empty rack slot 8".
            const auto space = (blank->getY() - 40) / 444 * 6 + (blank->getX() - 198) / 300;
            EXPECT_EQ (blank->getName(), "Empty rack slot " + juce::String (space + 1));
            EXPECT_NE (blank->onAddModule, nullptr);
            ++blanks;
        }
    // Every space is covered exactly once: no gaps and no overlaps between panels and blanks.
    EXPECT_EQ (cover, std::vector<int> ((size_t) spaces, 1));
    EXPECT_EQ (visibleModulePanels (editor).size(), rig.processor->getRackEntries().size());
    EXPECT_GT (blanks, 0);

    // The panels sit below the rack chrome, the cable overlay over it, the toolbar chrome on top.
    const auto& children = editor.content.getChildren();
    // The last child paints on top, so the order read from the end is toolbar chrome, cable
    // overlay, rack chrome.
    EXPECT_EQ (children.getLast(), &editor.toolbarChrome);
    EXPECT_EQ (children[children.size() - 2], &editor.cableOverlay);
    EXPECT_EQ (children[children.size() - 3], &editor.rackChrome);
}

TEST (EditorRack, ModuleThatDoesNotFitIsLeftOutAndPanelsAreReused)
{
    EditorRig rig ([] (TulvexProcessor& p) { setRack (p, 24, "midi@0,out@1,pdxA@23"); });
    auto& editor = *rig.editor;
    EXPECT_EQ (editor.findRecord ("pdxA")->panel, nullptr); // two spaces from 23 do not fit

    // Placed through performUndoable, the editor must show the panel at once.
    rig.processor->performUndoable ([&] { rig.processor->placeModule ("pdxA", 4); });
    auto* first = editor.findRecord ("pdxA")->panel.get();
    ASSERT_NE (first, nullptr);
    EXPECT_TRUE (first->isVisible());
    // Space 4 at x = 198 + 4 * 300 = 1398, two spaces (600) wide.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (198 + 4 * 300, 40, 600, 432));
    EXPECT_EQ (first->title, "PARADOX");
    EXPECT_EQ (first->instanceLetter, "A");

    // Removing hides the panel rather than deleting it; placing again shows the same object.
    rig.processor->removeModule ("pdxA");
    EXPECT_FALSE (first->isVisible());
    rig.processor->placeModule ("pdxA", 0);
    EXPECT_EQ (editor.findRecord ("pdxA")->panel.get(), first);
    EXPECT_TRUE (first->isVisible());
    // A type with one instance shows no letter.
    EXPECT_EQ (editor.findRecord ("midi")->panel->instanceLetter, "");
}

TEST (EditorRack, PresetHookOnlyForTypesWithPresets)
{
    const juce::String modules = "midi@0,osc1@1,envA@2,lpgA@3,fltA@4,dlyA@5,revA@6,souA@7,penA@8,mmA@9,mixA@10,"
                                 "twsA@11,shfA@12,atlA@13,casA@14,out@15,seq@16,rotA@18,spcA@20,rtrA@22";
    EditorRig rig ([&] (TulvexProcessor& p) { setRack (p, 24, modules); });
    int withPresets = 0;
    for (auto& record : rig.editor->modules)
    {
        if (record.panel == nullptr)
            continue;
        // The preset menu hook is set exactly when the type has presets; the context menu hook on
        // every panel.
        const auto hasPresets = ! tulvex::modulePresetsFor (record.type).empty();
        EXPECT_EQ (record.panel->onPresetMenu != nullptr, hasPresets) << record.key;
        EXPECT_NE (record.panel->onContextMenu, nullptr);
        withPresets += hasPresets ? 1 : 0;
    }
    // Guards against a rack in which no type has presets, where the loop would check nothing
    // useful.
    EXPECT_GT (withPresets, 0);
}

TEST (EditorRack, AddModuleMenuOffersFreeTypesThatFit)
{
    // Twelve spaces are two rows of six, so space 5 ends row 0.
    EditorRig rig ([] (TulvexProcessor& p) { setRack (p, 12, "midi@0,out@1"); });
    auto& editor = *rig.editor;

    // The first item whose text begins with "TITLE - "; an empty Item when the menu offers none.
    const auto itemFor = [&] (int space, const juce::String& title) {
        for (const auto& item : tulvex::test::menuItems (editor.buildAddModuleMenu (space)))
            if (item.text.startsWith (title + " - "))
                return item;
        return juce::PopupMenu::Item();
    };

    // A two-space type at the last space of a row is disabled; one space earlier it fits.
    const auto atFive = itemFor (5, "PARADOX");
    EXPECT_FALSE (atFive.isEnabled);
    EXPECT_EQ (atFive.text, "PARADOX - TWISTED DUAL OSCILLATOR (needs two empty slots)");
    const auto atFour = itemFor (4, "PARADOX");
    EXPECT_TRUE (atFour.isEnabled);
    EXPECT_EQ (atFour.text, "PARADOX - TWISTED DUAL OSCILLATOR");

    // The racked singles are not offered; choosing an item places its first free instance in
    // one undo step.
    EXPECT_TRUE (itemFor (4, "TRANSLATOR").text.isEmpty());
    const auto steps = rig.processor->getUndoRevision();
    // Choosing the item places pdxA, the first free PARADOX instance, as one undo revision.
    atFour.action();
    EXPECT_TRUE (rig.processor->getRackModuleKeys().contains ("pdxA"));
    EXPECT_EQ (rig.processor->getUndoRevision(), steps + 1);
    EXPECT_TRUE (editor.findRecord ("pdxA")->panel->isVisible());
}
