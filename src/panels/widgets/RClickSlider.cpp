/*
 * Sends a right press to onRightClick and keeps its drag and release from the slider, while a left
 * press reports onHeld and keeps the parameter in heldKnobs until release or destruction.
 */
#include "panels/widgets/RClickSlider.h"

#include "generation/KnobLocks.h"

namespace tulvex
{

RClickSlider::~RClickSlider()
{
    // A knob destroyed mid-press still leaves heldKnobs and ends its hold report.
    heldKnobs.erase (parameter);
    if (leftHeld && onHeld != nullptr)
        onHeld (false);
}

void RClickSlider::mouseDown (const juce::MouseEvent& e)
{
    // Without onRightClick, a right press falls through to the slider like any other press.
    if (e.mods.isRightButtonDown() && onRightClick != nullptr)
    {
        rightClickActive = true;
        onRightClick (e);
        return;
    }

    rightClickActive = false;
    leftHeld = e.mods.isLeftButtonDown();
    if (leftHeld && onHeld != nullptr)
        onHeld (true);
    if (parameter != nullptr)
        heldKnobs.insert (parameter);
    juce::Slider::mouseDown (e);
}

void RClickSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightClickActive)
        juce::Slider::mouseDrag (e);
}

void RClickSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! rightClickActive)
        juce::Slider::mouseUp (e);
    heldKnobs.erase (parameter);
    if (leftHeld && onHeld != nullptr)
        onHeld (false);
    rightClickActive = false;
    leftHeld = false;
}

void RClickSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A right double click is never handled as a slider double click.
    if (! e.mods.isRightButtonDown())
        juce::Slider::mouseDoubleClick (e);
}

} // namespace tulvex
