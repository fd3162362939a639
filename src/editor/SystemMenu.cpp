// The SYSTEM menu: instance-wide actions, the case size and the two whole-system actions.

#include "editor/TulvexEditor.h"

juce::PopupMenu TulvexEditor::buildSystemMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    // Item callbacks run after the asynchronous menu closes, when the editor may already be gone;
    // the SafePointer then reads null and the callback does nothing.
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    auto& state = processorRef.parameters.state;

    menu.addItem ("Open AI Patch Assistant...", true, false, [safeThis] {
        if (safeThis != nullptr)
            safeThis->openAiPatchWindow();
    });
    menu.addSeparator();
    menu.addItem ("MIDI + OSC connections...", true, false, [safeThis] {
        if (safeThis != nullptr)
            safeThis->showConnectionPanel();
    });
    menu.addItem ("Sound direction / Random settings...", [safeThis] {
        if (safeThis != nullptr)
            safeThis->openRandomOptions();
    });

    juce::PopupMenu caseSizes;
    const auto currentSize = processorRef.getRackSize();
    // Even sizes from 4 to 24 make eleven items; only the one equal to the processor's current
    // rack size is ticked, and each choice is one undo step.
    for (int n = 4; n <= 24; n += 2)
        caseSizes.addItem (juce::String (n) + " KPT case", true, n == currentSize, [safeThis, n] {
            if (safeThis != nullptr)
                safeThis->processorRef.performUndoable ([&] { safeThis->processorRef.setRackSize (n); });
        });
    menu.addSubMenu ("Case size", caseSizes);
    menu.addSeparator();

    // Both the tick and the value written come from this read at build time (true when the
    // property is absent), so the item stores the opposite of what the menu showed.
    const bool randomMidi = state.getProperty ("randomMidi", true);
    menu.addItem ("Random patches use MIDI input", true, randomMidi, [safeThis, randomMidi] {
        if (safeThis != nullptr)
            safeThis->processorRef.parameters.state.setProperty ("randomMidi", ! randomMidi, nullptr);
    });
    menu.addItem ("Randomize system  (rack + patch)", true, false, [safeThis] {
        if (safeThis != nullptr)
            safeThis->rollRandom();
    });
    menu.addItem ("Clear system  (silence + init)", true, false, [safeThis] {
        if (safeThis == nullptr)
            return;
        // One undoable step, so the clear can be stepped back; the history buttons are refreshed
        // after it so that back becomes enabled.
        safeThis->processorRef.performUndoable ([&] { safeThis->processorRef.clearRack(); });
        safeThis->refreshHistoryButtons();
    });
    return menu;
}

void TulvexEditor::showSystemMenu()
{
    buildSystemMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&systemButton));
}
