/*
 * Builds a slot's popup menu: a fresh-roll item, factory patches in category sub-menus, and
 * library files in per-folder sub-menus. Each library id indexes the path list recorded alongside
 * the menu. `choose` turns an id into a source string, "f:" plus a table row or "l:" plus a full
 * path, and sets it as one undo step. The editor shows the menu asynchronously and refreshes its
 * history buttons after a choice.
 */
#include "editor/ProgramSlotMenu.h"

#include "editor/TulvexEditor.h"
#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "library/FactoryPatch.h"
#include "library/LibraryFolders.h"
#include "panels/FlightComputerPanel.h"

namespace tulvex
{

namespace
{
// The factory table as sub-menus, one per run of rows of the same category; rows without a
// category are left out.
juce::PopupMenu factoryMenu()
{
    juce::PopupMenu factory;
    const auto& patches = factoryPatches();
    juce::PopupMenu group;
    juce::String groupCategory;
    // Adds the group gathered so far as a sub-menu named after its category, discarding it when
    // the category is empty, then starts a new group.
    const auto close = [&] {
        if (groupCategory.isNotEmpty())
            factory.addSubMenu (groupCategory, group);
        group = {};
    };
    for (int i = 0; i < (int) patches.size(); ++i)
    {
        const auto& patch = patches[(size_t) i];
        // A category reappearing after another one becomes a second sub-menu of the same name.
        if (i > 0 && patch.category != groupCategory)
            close();
        groupCategory = patch.category;
        // The id is the table row plus 100, so row 3 gives id 103.
        group.addItem (firstFactoryItemId + i, patch.name);
    }
    close();
    return factory;
}
} // namespace

ProgramSlotMenu buildProgramSlotMenu (TulvexProcessor& processor, int slot)
{
    ProgramSlotMenu result;
    auto& menu = result.menu;
    menu.addSectionHeader ("SLOT " + juce::String (slot + 1));
    menu.addItem (rollFreshItemId, "Roll fresh on next visit");
    menu.addSeparator();
    menu.addSubMenu ("Factory preset", factoryMenu());

    juce::PopupMenu library;
    for (const auto& folder : libraryRoot())
    {
        juce::PopupMenu files;
        for (const auto& file : listPatchFiles (folder))
        {
            // Ids run on across folders: with two files in the first folder, the second folder's
            // first file gets id 10002.
            files.addItem (firstLibraryItemId + result.paths.size(), file.getFileNameWithoutExtension());
            result.paths.add (file.getFullPathName());
        }
        library.addSubMenu (folder, files);
    }
    menu.addSubMenu ("Library patch", library);

    const auto numFactory = (int) factoryPatches().size();
    // Captures a copy of the paths and the factory count, so the callback still works after the
    // returned struct is gone. The processor is held by reference.
    result.choose = [&processor, slot, paths = result.paths, numFactory] (int id) {
        juce::String source;
        if (id == rollFreshItemId)
            source = {};
        else if (id >= firstFactoryItemId && id < firstFactoryItemId + numFactory)
            source = "f:" + juce::String (id - firstFactoryItemId);
        else if (id >= firstLibraryItemId && id - firstLibraryItemId < paths.size())
            source = "l:" + paths[id - firstLibraryItemId];
        else
            return;
        processor.performUndoable ([&] { processor.setSlotSource (slot, source); });
    };
    return result;
}

} // namespace tulvex

void TulvexEditor::buildComputerPanel()
{
    const auto key = tulvex::instanceKey ("prg", 0);
    const auto index = tulvex::firstPoolIndex ("prg");
    auto panel = std::make_unique<tulvex::FlightComputerPanel> (
        tulvex::PanelContext { processorRef.parameters, this, index, key, {}, processorRef.graph.getModule (index) });
    panel->onSlotClicked = [this] (int slot) { showProgramSlotMenu (slot); };
    panel->setBounds (0, 0, 300, 440);
    computerDrawerContent.addAndMakeVisible (*panel);
    // Built apart from the rack, its selectors first see the editor's look here.
    panel->sendLookAndFeelChange();
    computerPanel = std::move (panel);
}

void TulvexEditor::showProgramSlotMenu (int slot)
{
    auto slotMenu = tulvex::buildProgramSlotMenu (processorRef, slot);
    slotMenu.menu.setLookAndFeel (&lookAndFeel);
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    // The SafePointer drops the choice if the editor is deleted before the menu returns. `choose`
    // is copied in because `slotMenu` ends with this function.
    slotMenu.menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis, choose = slotMenu.choose] (int id) {
        if (safeThis == nullptr)
            return;
        choose (id);
        safeThis->refreshHistoryButtons();
    });
}
