// The menus of rack spaces and panels: adding a module to an empty space and removing one from
// the case. Each choice is one undo step.

#include "editor/TulvexEditor.h"

juce::PopupMenu TulvexEditor::buildAddModuleMenu (int space)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader ("ADD MODULE TO SLOT " + juce::String (space + 1));

    const auto size = processorRef.getRackSize();
    const auto rackKeys = processorRef.getRackModuleKeys();
    // A negative rack size gives an empty map instead of a bad allocation.
    std::vector<bool> occupied ((size_t) juce::jmax (size, 0), false);
    for (const auto& entry : processorRef.getRackEntries())
        for (int s = entry.slot; s < entry.slot + TulvexProcessor::moduleWidth (entry.key); ++s)
            if (juce::isPositiveAndBelow (s, size))
                occupied[(size_t) s] = true;

    juce::StringArray offeredTypes;
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    for (const auto& record : modules)
    {
        // Each type is offered once, through its first instance not already in the rack.
        if (offeredTypes.contains (record.type) || rackKeys.contains (record.key))
            continue;
        offeredTypes.add (record.type);

        // A type fits only inside the rack, within one row (fitsInRow), and over free spaces; an
        // item that doesn't fit is shown disabled.
        auto fits = space >= 0 && space + record.width <= size && tulvex::fitsInRow (space, record.width);
        for (int s = space; fits && s < space + record.width; ++s)
            fits = ! occupied[(size_t) s];

        const auto text = record.title + " - " + record.subtitle + (fits ? "" : " (needs two empty slots)");
        // The menu runs its choice later, when the editor may already be gone, so the choice
        // checks a SafePointer first.
        menu.addItem (text, fits, false, [safeThis, key = record.key, space] {
            if (safeThis != nullptr)
                safeThis->processorRef.performUndoable ([&] { safeThis->processorRef.placeModule (key, space); });
        });
    }
    return menu;
}

void TulvexEditor::showAddModuleMenu (int space, juce::Component* target)
{
    buildAddModuleMenu (space).showMenuAsync (
        juce::PopupMenu::Options().withTargetComponent (target).withMaximumNumColumns (2).withStandardItemHeight (28));
}

void TulvexEditor::showContextMenu (const juce::String& key, tulvex::PanelBase& panel)
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSectionHeader (panel.title);
    // Item id 1 is the only choice; a dismissed menu passes 0 and removes nothing.
    menu.addItem (1, "Remove from case");
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&panel).withParentComponent (&content),
                        [safeThis, key] (int result) {
                            if (result == 1 && safeThis != nullptr)
                                safeThis->processorRef.performUndoable (
                                    [&] { safeThis->processorRef.removeModule (key); });
                        });
}
