/*
 * The REKNOB pop-up, bound to the processor's state tree. Each control starts from the stored
 * setting and writes back to the tree on every change, so it holds no value of its own. Reset
 * removes the stored keys and sets the controls to their defaults quietly. paint draws the
 * captions and the amount as a percentage.
 */
#include "generation/ReknobOptions.h"

#include "generation/GenerationSettings.h"
#include "generation/OptionPanelLook.h"

namespace tulvex
{

namespace look = optionlook;
using namespace settings;

ReknobOptions::ReknobOptions (juce::AudioProcessorValueTreeState& valueTreeState) : state (valueTreeState)
{
    const auto root = state.state;
    // The slider range comes from rkAmount's own bounds, in steps of 0.01.
    look::setUpSlider (amountSlider, rkAmount.low, rkAmount.high, 0.01, readSetting (root, rkAmount));
    look::setUpToggle (melodicToggle, "Keep oscillators and sequencers musical", readSetting (root, rkMelodic));
    look::setUpToggle (locksToggle, "Use animator knob selection", readSetting (root, rkUseAnimLocks));
    locksToggle.setTooltip ("Follow All knobs, No knobs or Custom from ANIMATE, even while animation is stopped. "
                            "Off ignores animator locks.");

    // A repaint is needed because the percentage next to the slider is drawn in paint, not by the
    // slider itself.
    amountSlider.onValueChange = [this] {
        writeSetting (state.state, rkAmount, amountSlider.getValue());
        repaint();
    };
    // Toggle clicks write straight through. No repaint follows, since paint shows no toggle state.
    melodicToggle.onClick = [this] { writeSetting (state.state, rkMelodic, melodicToggle.getToggleState()); };
    locksToggle.onClick = [this] { writeSetting (state.state, rkUseAnimLocks, locksToggle.getToggleState()); };
    resetButton.onClick = [this] { resetToDefaults(); };

    for (auto* child :
         std::initializer_list<juce::Component*> { &amountSlider, &melodicToggle, &locksToggle, &resetButton })
        addAndMakeVisible (child);
    // A fixed size: resized places every control from this width and height.
    setSize (392, 228);
}

void ReknobOptions::resetToDefaults()
{
    // After the keys are removed, reads fall back to defaults. The controls are set with
    // dontSendNotification so their handlers do not write those defaults back as stored values.
    removeSettings (state.state, reknobResetKeys());
    locksToggle.setToggleState (rkUseAnimLocks.defaultValue, juce::dontSendNotification);
    amountSlider.setValue (rkAmount.defaultValue, juce::dontSendNotification);
    melodicToggle.setToggleState (rkMelodic.defaultValue, juce::dontSendNotification);
    repaint();
}

void ReknobOptions::paint (juce::Graphics& g)
{
    g.fillAll (look::background);
    look::paintTitle (g, "REKNOB");
    look::paintCaption (g, "How far the knobs move", { 16, 36, 240, 16 });
    // Reads the slider's current value, so it follows a drag through the repaint in onValueChange.
    look::paintValue (g, look::percentText (amountSlider.getValue()), getWidth(), 36);
    look::paintText (g, "Uses All, None or Custom from ANIMATE.", { 16, 148, 360, 16 }, look::value, 11.0f);
    look::paintText (g, "Keeps mix levels and gate offsets in place.", { 16, 166, 360, 16 }, look::value, 11.0f);
}

void ReknobOptions::resized()
{
    const auto w = getWidth();
    amountSlider.setBounds (16, 56, w - 32, 20);
    melodicToggle.setBounds (16, 88, w - 32, 21);
    locksToggle.setBounds (16, 116, w - 32, 21);
    // Pinned to the bottom right: with 392 by 228 it lands at x 242, y 194, with a 16 px margin at
    // the right and 10 px below.
    resetButton.setBounds (w - 150, getHeight() - 34, 134, 24);
}

} // namespace tulvex
