/*
 * Builds a name prompt whose Return key, Escape key and two buttons all funnel into `close`, with
 * 1 for saving and 0 for cancelling. `close` ends the modal state only while the dialog is modal,
 * so repeated presses are harmless. The component's name serves as the painted title.
 */
#include "editor/PresetNameDialog.h"

#include "panels/LookColours.h"

namespace tulvex
{

PresetNameDialog::PresetNameDialog (const juce::String& title, const juce::String& messageText) : message (messageText)
{
    setName (title);
    setWantsKeyboardFocus (true);
    nameEditor.setName ("name");
    nameLabel.setText ("Name", juce::dontSendNotification);
    // Places the label to the left of the field, which is why `resized` starts the field at x =
    // 64.
    nameLabel.attachToComponent (&nameEditor, true);
    nameEditor.onReturnKey = [this] { close (1); };
    nameEditor.onEscapeKey = [this] { close (0); };
    saveButton.onClick = [this] { close (1); };
    cancelButton.onClick = [this] { close (0); };
    for (auto* c : std::initializer_list<juce::Component*> { &nameLabel, &nameEditor, &saveButton, &cancelButton })
        addAndMakeVisible (c);
    setSize (width, height);
}

void PresetNameDialog::close (int result)
{
    // Checks only this component's own modal state; once it has been exited, later clicks or keys
    // do nothing.
    if (isCurrentlyModal (false))
        exitModalState (result);
}

bool PresetNameDialog::keyPressed (const juce::KeyPress& key)
{
    // Catches Return and Escape when focus is on the dialog rather than the field; the field has
    // its own callbacks for the same keys.
    if (key == juce::KeyPress::returnKey || key == juce::KeyPress::escapeKey)
    {
        close (key == juce::KeyPress::returnKey ? 1 : 0);
        return true;
    }
    return false;
}

void PresetNameDialog::paint (juce::Graphics& g)
{
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (lookColours.faceMiddle);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (lookColours.ink);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setFont (juce::Font (15.0f, juce::Font::bold));
    g.drawText (getName(), 14, 10, getWidth() - 28, 22, juce::Justification::centredLeft);
    g.setFont (juce::Font (13.0f));
    g.drawFittedText (message, 14, 36, getWidth() - 28, 36, juce::Justification::topLeft, 2);
}

void PresetNameDialog::resized()
{
    nameEditor.setBounds (64, 80, getWidth() - 78, 26);
    cancelButton.setBounds (getWidth() - 104, getHeight() - 44, 90, 28);
    saveButton.setBounds (getWidth() - 204, getHeight() - 44, 90, 28);
}

} // namespace tulvex
