#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// A small modal box that asks for a name: title, message, a "Name" field and Save (result 1,
// Return) and Cancel (result 0, Escape). It lives inside the editor rather than as a window of its
// own, so it needs no desktop window and stays with the rack it belongs to. Message thread only.
class PresetNameDialog : public juce::Component
{
public:
    PresetNameDialog (const juce::String& title, const juce::String& message);

    // Ends the modal state with this result; the modal callback then reads `name()`.
    void close (int result);
    juce::String name() const { return nameEditor.getText().trim(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

    juce::String message;
    juce::Label nameLabel;
    juce::TextEditor nameEditor;
    juce::TextButton saveButton { "Save" }, cancelButton { "Cancel" };

    static constexpr int width = 380, height = 170;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameDialog)
};

} // namespace tulvex
