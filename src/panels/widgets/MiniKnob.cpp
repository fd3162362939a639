/*
 * Wraps one slider bound to a parameter: a right press toggles that parameter's lock, and a ring
 * is drawn over the slider whenever showsLockRing holds for it.
 */
#include "panels/widgets/MiniKnob.h"

namespace tulvex
{

MiniKnob::MiniKnob (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& id, int capRole) :
    parameterId (id), tree (parameterTree)
{
    attachment = setUpKnobSlider (slider, tree, parameterId, capRole);
    slider.onRightClick = [this] (const juce::MouseEvent&) { toggleKnobLock(); };
    addAndMakeVisible (slider);
}

void MiniKnob::toggleKnobLock()
{
    toggleKnobLockFor (parameterId, *this);
}

void MiniKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

void MiniKnob::paintOverChildren (juce::Graphics& g)
{
    if (slider.parameter == nullptr || ! showsLockRing (tree, parameterId))
        return;
    g.setColour (lockRingColour);
    // The 1.5 inset keeps the 1.6-wide stroke inside the component's bounds.
    g.drawEllipse (1.5f, 1.5f, (float) getWidth() - 3.0f, (float) getHeight() - 3.0f, 1.6f);
}

} // namespace tulvex
