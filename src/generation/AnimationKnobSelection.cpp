/*
 * Shows three radio toggles in one group for the animation knob mode. The stored "animKnobMode"
 * picks which toggle starts on, without sending a notification. A click that leaves a toggle on
 * calls setMode with that toggle's name, which applies the mode through applyKnobMode and then
 * runs the owner's callback.
 */
#include "generation/AnimationKnobSelection.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"

namespace tulvex
{

AnimationKnobSelection::AnimationKnobSelection (TulvexProcessor& owner, std::function<void()> changed) :
    processor (owner), selectionChanged (std::move (changed))
{
    const auto mode = settings::readSetting (processor.parameters.state, settings::animKnobMode);
    const std::pair<juce::ToggleButton*, const char*> choices[] = { { &allButton, "all" },
                                                                    { &noneButton, "none" },
                                                                    { &customButton, "custom" } };
    allButton.setButtonText ("All knobs");
    noneButton.setButtonText ("No knobs");
    customButton.setButtonText ("Custom (right-click a knob)");
    for (const auto& [button, name] : choices)
    {
        button->setRadioGroupId (7311);
        button->setClickingTogglesState (true);
        addAndMakeVisible (*button);
        const juce::String choice (name);
        // Acts only when the click leaves this button on, so a click cannot apply a mode whose
        // button ended up off.
        button->onClick = [this, button = button, choice] {
            if (button->getToggleState())
                setMode (choice);
        };
    }
    // Any stored value other than "all" or "none" selects the custom button.
    auto* selected = mode == "all" ? &allButton : mode == "none" ? &noneButton : &customButton;
    selected->setToggleState (true, juce::dontSendNotification);
}

void AnimationKnobSelection::setMode (const juce::String& mode)
{
    applyKnobMode (processor, mode);
    if (selectionChanged != nullptr)
        selectionChanged();
}

void AnimationKnobSelection::resized()
{
    allButton.setBounds (0, 0, 110, 21);
    noneButton.setBounds (116, 0, 110, 21);
    customButton.setBounds (0, 24, getWidth(), 21);
}

} // namespace tulvex
