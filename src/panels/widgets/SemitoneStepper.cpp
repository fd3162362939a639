/*
 * Shows a parameter as a whole-semitone caption between minus and plus buttons. The buttons only
 * write through the attachment, and the caption changes only in parameterChanged, which the
 * attachment calls back. Without the parameter the buttons do nothing and the caption stays "0
 * ST".
 */
#include "panels/widgets/SemitoneStepper.h"

#include "panels/LookColours.h"

#include <cmath>

namespace tulvex
{

SemitoneStepper::SemitoneStepper (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId) :
    parameter (tree.getParameter (parameterId))
{
    minusButton.onClick = [this] { stepDown(); };
    plusButton.onClick = [this] { stepUp(); };
    addAndMakeVisible (minusButton);
    addAndMakeVisible (plusButton);

    if (parameter != nullptr)
    {
        attachment = std::make_unique<juce::ParameterAttachment> (
            *parameter, [this] (float newValue) { parameterChanged (newValue); }, nullptr);
        // Sets value and caption from the current parameter value at once, not on its first
        // change.
        attachment->sendInitialUpdate();
    }
}

void SemitoneStepper::stepDown()
{
    stepBy (-1);
}

void SemitoneStepper::stepUp()
{
    stepBy (1);
}

void SemitoneStepper::stepBy (int semitones)
{
    if (attachment == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    // Steps from the rounded value and clamps to the range: 2.6 is shown and kept as 3, so plus
    // writes 4.
    const auto next = juce::jlimit (range.start, range.end, value + (float) semitones);
    // At a range end nothing changes, so nothing is written.
    if (next != value)
        attachment->setValueAsCompleteGesture (next);
}

void SemitoneStepper::parameterChanged (float newValue)
{
    const auto n = (int) std::lround (newValue);
    value = (float) n;
    // Zero gets no sign and negatives carry their own: 3 reads "+3 ST", -2 reads "-2 ST".
    text = (n >= 1 ? "+" : "") + juce::String (n) + " ST";
    repaint();
}

void SemitoneStepper::resized()
{
    auto area = getLocalBounds();
    minusButton.setBounds (area.removeFromLeft (22));
    plusButton.setBounds (area.removeFromRight (22));
    textArea = area;
}

void SemitoneStepper::paint (juce::Graphics& g)
{
    g.setColour (lookColours.ink);
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    g.drawText (text, textArea, juce::Justification::centred, true);
}

} // namespace tulvex
