// A module's preset menu: built-in and user presets, saving under a name, copy and paste of the
// settings as clipboard text, and reset. Every change of values is one undo step.

#include "editor/TulvexEditor.h"

#include "editor/PresetNameDialog.h"
#include "library/ModulePreset.h"
#include "library/ModuleSettingsText.h"
#include "library/PresetMatching.h"
#include "library/UserPresets.h"

// Takes the clipboard text as an argument, so the Paste item is enabled for the same text that a
// later paste applies.
juce::PopupMenu TulvexEditor::buildModuleMenu (const juce::String& key, const juce::String& type,
                                               const juce::String& clipboardText)
{
    // The name of the preset the module's values now match; its item gets a tick.
    const auto current = tulvex::presetNameForModule (processorRef.parameters, key, type);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    juce::Component::SafePointer<TulvexEditor> safeThis (this);

    // Every value change runs as one undo step and ends with fresh captions.
    const auto editValues = [safeThis] (std::function<void (TulvexProcessor&)> change) {
        return [safeThis, change] {
            if (safeThis == nullptr)
                return;
            safeThis->runUndoable ([&] { change (safeThis->processorRef); });
            safeThis->refreshPresetCaptions();
        };
    };

    menu.addSectionHeader (key.toUpperCase() + "  PRESETS");
    const auto& presets = tulvex::modulePresetsFor (type);
    // Each built-in item keeps a reference to its preset in the list modulePresetsFor returns, so
    // that list has to outlive the menu.
    for (const auto& preset : presets)
        menu.addItem (preset.name, true, current == preset.name, editValues ([key, &preset] (TulvexProcessor& p) {
                          tulvex::applyBuiltInPreset (p.parameters, key, preset);
                      }));

    const auto userPresets = tulvex::listUserPresets (type);
    if (! userPresets.isEmpty())
    {
        menu.addSeparator();
        menu.addSectionHeader ("YOURS");
        for (const auto& name : userPresets)
            menu.addItem (name, true, current == name, editValues ([key, type, name] (TulvexProcessor& p) {
                              p.applyModuleParameters (key, tulvex::readUserPreset (type, name));
                          }));
    }

    menu.addSeparator();
    menu.addItem ("Save these settings...", [safeThis, key, type] {
        if (safeThis != nullptr)
            safeThis->askPresetName (key, type);
    });
    // Delete is offered only when the current name is one of the user presets. It removes that
    // preset's ".txt" file from the type's folder with no undo step, and does so even if the
    // editor has gone.
    if (userPresets.contains (current))
        menu.addItem ("Delete \"" + current + "\"", [safeThis, type, current] {
            tulvex::modulePresetFolder (type).getChildFile (current + ".txt").deleteFile();
            if (safeThis != nullptr)
                safeThis->refreshPresetCaptions();
        });

    menu.addSeparator();
    menu.addItem ("Copy settings", [safeThis, key, type] {
        if (safeThis != nullptr)
            safeThis->copyModuleSettings (key, type);
    });
    // Paste is enabled only when the clipboard text matches this module's type.
    menu.addItem ("Paste settings", tulvex::clipboardMatchesType (clipboardText, type), false,
                  [safeThis, key, clipboardText] {
                      if (safeThis != nullptr)
                          safeThis->pasteModuleSettings (key, clipboardText);
                  });

    menu.addSeparator();
    menu.addItem ("Reset this module", editValues ([key] (TulvexProcessor& p) { p.resetModuleParameters (key); }));
    return menu;
}

void TulvexEditor::showModuleMenu (const juce::String& key, const juce::String& type, tulvex::PanelBase& panel)
{
    auto options = juce::PopupMenu::Options();
    const auto screen = panel.getScreenBounds();
    // With a preset box, the menu opens under that box in screen coordinates; without one, it
    // opens under the panel's top 30 pixels.
    if (panel.onPresetMenu != nullptr)
        options = options.withTargetScreenArea (
            tulvex::PanelBase::presetBoxBounds (panel.getWidth()).translated (screen.getX(), screen.getY()));
    else
        options = options.withTargetScreenArea (screen.withHeight (30));
    // The clipboard is read once, when the menu opens.
    buildModuleMenu (key, type, juce::SystemClipboard::getTextFromClipboard()).showMenuAsync (options);
}

void TulvexEditor::askPresetName (const juce::String& key, const juce::String& type)
{
    // Assigning a new dialog deletes any earlier one, whose callback then finds its SafePointer
    // null and does nothing.
    presetNameDialog = std::make_unique<tulvex::PresetNameDialog> ("Save " + key.toUpperCase() + " settings",
                                                                   "Name this preset. It will be offered on every "
                                                                       + type.toUpperCase() + " you rack.");
    auto& dialog = *presetNameDialog;
    addAndMakeVisible (dialog);
    dialog.centreWithSize (dialog.getWidth(), dialog.getHeight());

    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    juce::Component::SafePointer<tulvex::PresetNameDialog> safeDialog (&dialog);
    // A dialog replaced by a newer one, or closed with the editor, is gone before this runs.
    const auto onClose = [safeThis, safeDialog, key, type] (int result) {
        if (safeThis == nullptr || safeDialog == nullptr)
            return;
        // The name is read before reset deletes the dialog that holds it.
        const auto name = safeDialog->name();
        safeThis->presetNameDialog.reset();
        // Only result 1 (confirmed) with a non-empty name writes a preset.
        if (result != 1 || name.isEmpty())
            return;
        // A failed write shows nothing: the captions simply stay.
        tulvex::writeUserPreset (type, name, safeThis->processorRef.getModuleParameters (key));
        safeThis->refreshPresetCaptions();
    };
    // The dialog is not deleted when dismissed, because presetNameDialog owns it and the callback
    // resets it.
    dialog.enterModalState (true, juce::ModalCallbackFunction::create (onClose), false);
    dialog.nameEditor.grabKeyboardFocus();
}

void TulvexEditor::copyModuleSettings (const juce::String& key, const juce::String& type)
{
    // Puts the module's current values on the clipboard as text tagged with its type, which
    // clipboardMatchesType later checks.
    juce::SystemClipboard::copyTextToClipboard (
        tulvex::moduleClipboardText (type, processorRef.getModuleParameters (key)));
}

void TulvexEditor::pasteModuleSettings (const juce::String& key, const juce::String& clipboardText)
{
    // The parsed values are applied as one undo step, and the captions are then refreshed to
    // match.
    const auto settings = tulvex::parseModuleClipboardText (clipboardText);
    runUndoable ([&] { processorRef.applyModuleParameters (key, settings); });
    refreshPresetCaptions();
}
