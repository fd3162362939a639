/*
 * Builds the ANIMATE options panel on top of the processor's state tree. The constructor reads
 * every control's start value from that tree. It then wires each control to write its own setting
 * back as soon as it changes, and to tell the owner through one of two callbacks. Speed changes go
 * to speedChanged. Amount, variance and the roll toggles go through settingsChanged(), which also
 * repaints so the painted percentages follow. resetToDefaults removes the stored keys and sets the
 * controls silently, so it ends in a single notification. paint works out the shown speed factor
 * the same way the Animator turns "animSpeed" into a rate multiplier.
 */
#include "generation/AnimateOptions.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/OptionPanelLook.h"

namespace tulvex
{

namespace look = optionlook;
using namespace settings;

AnimateOptions::AnimateOptions (TulvexProcessor& owner, Callbacks given) :
    processor (owner), callbacks (std::move (given)), knobSelection (owner, callbacks.selectionChanged)
{
    auto root = processor.parameters.state;
    // All three sliders run 0..1 in steps of 0.01 and start from the stored setting, not from the
    // setting's default.
    look::setUpSlider (speedSlider, 0.0, 1.0, 0.01, readSetting (root, animSpeed));
    look::setUpSlider (amountSlider, 0.0, 1.0, 0.01, readSetting (root, animAmount));
    look::setUpSlider (varianceSlider, 0.0, 1.0, 0.01, readSetting (root, animVariance));
    look::setUpToggle (amountRollToggle, "...or roll it each patch", readSetting (root, animAmountRandom));
    look::setUpToggle (varianceRollToggle, "...or roll it each patch", readSetting (root, animVarianceRandom));
    look::setUpToggle (melodicToggle, "Keep the movement musical", readSetting (root, animMelodic));
    // While a roll toggle is on, the Animator draws that value itself for each patch, so the
    // matching slider is shown disabled from the start.
    amountSlider.setEnabled (! amountRollToggle.getToggleState());
    varianceSlider.setEnabled (! varianceRollToggle.getToggleState());

    // Speed only changes rates, so it reports through speedChanged instead of settingsChanged. It
    // still repaints, because paint() draws the speed factor.
    speedSlider.onValueChange = [this] {
        writeSetting (processor.parameters.state, animSpeed, speedSlider.getValue());
        if (callbacks.speedChanged != nullptr)
            callbacks.speedChanged();
        repaint();
    };
    amountSlider.onValueChange = [this] {
        writeSetting (processor.parameters.state, animAmount, amountSlider.getValue());
        settingsChanged();
    };
    varianceSlider.onValueChange = [this] {
        writeSetting (processor.parameters.state, animVariance, varianceSlider.getValue());
        settingsChanged();
    };
    amountRollToggle.onClick = [this] {
        writeSetting (processor.parameters.state, animAmountRandom, amountRollToggle.getToggleState());
        amountSlider.setEnabled (! amountRollToggle.getToggleState());
        settingsChanged();
    };
    varianceRollToggle.onClick = [this] {
        writeSetting (processor.parameters.state, animVarianceRandom, varianceRollToggle.getToggleState());
        varianceSlider.setEnabled (! varianceRollToggle.getToggleState());
        settingsChanged();
    };
    // Nothing painted depends on the melodic flag, so this handler notifies the owner but skips
    // the repaint.
    melodicToggle.onClick = [this] {
        writeSetting (processor.parameters.state, animMelodic, melodicToggle.getToggleState());
        if (callbacks.settingsChanged != nullptr)
            callbacks.settingsChanged();
    };
    resetButton.onClick = [this] { resetToDefaults(); };

    for (auto* child :
         std::initializer_list<juce::Component*> { &knobSelection, &speedSlider, &amountSlider, &amountRollToggle,
                                                   &varianceSlider, &varianceRollToggle, &melodicToggle, &resetButton })
        addAndMakeVisible (child);
    setSize (392, 408);
}

// Runs the owner's callback before repainting, so the percentage labels painted next read the new
// slider values.
void AnimateOptions::settingsChanged()
{
    if (callbacks.settingsChanged != nullptr)
        callbacks.settingsChanged();
    repaint();
}

void AnimateOptions::resetToDefaults()
{
    // The knob selection and the lock set are not part of these settings.
    removeSettings (processor.parameters.state, animateResetKeys());
    // dontSendNotification keeps the onValueChange and onClick handlers quiet. Without it they
    // would write the just-removed keys back and fire one callback per control.
    amountSlider.setValue (animAmount.defaultValue, juce::dontSendNotification);
    varianceSlider.setValue (animVariance.defaultValue, juce::dontSendNotification);
    speedSlider.setValue (animSpeed.defaultValue, juce::dontSendNotification);
    melodicToggle.setToggleState (animMelodic.defaultValue, juce::dontSendNotification);
    // The roll toggles go back to off and both sliders are re-enabled, matching the state the
    // removed keys leave behind.
    amountRollToggle.setToggleState (false, juce::dontSendNotification);
    varianceRollToggle.setToggleState (false, juce::dontSendNotification);
    amountSlider.setEnabled (true);
    varianceSlider.setEnabled (true);
    settingsChanged();
}

void AnimateOptions::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    g.fillAll (look::background);
    look::paintTitle (g, "ANIMATE");
    look::paintCaption (g, "Which knobs move", { 16, 36, 240, 16 });
    look::paintCaption (g, "How fast it all moves", { 16, 112, 240, 16 });
    look::paintCaption (g, "How far the knobs travel", { 16, 164, 240, 16 });
    look::paintCaption (g, "How much modules differ", { 16, 238, 240, 16 });

    // factor = 2^((speed - 0.5) x 5). For example, speed 0 shows 0.18x, 0.5 shows 1.00x and 1.0
    // shows 5.66x.
    const auto factor = std::pow (2.0, (speedSlider.getValue() - 0.5) * 5.0);
    // Each value is drawn with the panel width on the same row as its caption: 112, 164 and 238.
    look::paintValue (g, juce::String (factor, 2) + "x", w, 112);
    look::paintValue (g, look::percentText (amountSlider.getValue()), w, 164);
    look::paintValue (g, look::percentText (varianceSlider.getValue()), w, 238);
    look::paintText (g, "Click ANIMATE to start and stop it.", { 16, getHeight() - 30, 300, 16 }, look::hint, 10.0f);
}

void AnimateOptions::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Each control sits 20 px below its caption: the selection at 56 under 36, speed at 132 under
    // 112, amount at 184 under 164 and variance at 258 under 238.
    knobSelection.setBounds (16, 56, w - 32, 46);
    speedSlider.setBounds (16, 132, w - 32, 20);
    amountSlider.setBounds (16, 184, w - 32, 20);
    amountRollToggle.setBounds (16, 206, w - 32, 20);
    varianceSlider.setBounds (16, 258, w - 32, 20);
    varianceRollToggle.setBounds (16, 280, w - 32, 20);
    melodicToggle.setBounds (16, 312, w - 32, 21);
    // The reset button is anchored to the bottom-right corner, so it follows the panel's size.
    resetButton.setBounds (w - 150, h - 34, 134, 24);
}

} // namespace tulvex
