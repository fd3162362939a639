/*
 * A knob made of a slider set up by setUpKnobSlider and a caption label. resized gives the caption
 * a bottom strip and centres a square slider in the rest. paint draws the lock ring and the scale
 * numbers through a TintedPicture, with paintScale as its drawing callback. The picture's key
 * packs the size, the knob bounds, the lock state and finishRevision, which are the inputs to
 * paintScale that vary.
 */
#include "panels/widgets/LabeledKnob.h"

#include "panels/LookColours.h"
#include "panels/widgets/FormatKnobValue.h"
#include "panels/widgets/ShapeKey.h"

#include <cmath>

namespace tulvex
{

LabeledKnob::LabeledKnob (juce::AudioProcessorValueTreeState& parameterTree, const juce::String& id,
                          const juce::String& captionText, int capRole) :
    parameterId (id),
    tree (parameterTree)
{
    attachment = setUpKnobSlider (slider, tree, parameterId, capRole);
    // A copy is kept so that paint can tell an unbound knob and skip it.
    parameter = slider.parameter;
    // The slider is a member, so the lambda's captured this cannot outlive the knob.
    slider.onRightClick = [this] (const juce::MouseEvent&) { toggleKnobLock(); };
    addAndMakeVisible (slider);

    caption.setText (captionText, juce::dontSendNotification);
    caption.setJustificationType (juce::Justification::centred);
    caption.setFont (juce::Font (9.5f));
    // A right press on the caption reaches the knob's lock through the component below.
    caption.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (caption);
    // Called once here so the caption gets the ink at construction, and not only on later
    // look-and-feel changes.
    lookAndFeelChanged();
}

void LabeledKnob::lookAndFeelChanged()
{
    caption.setColour (juce::Label::textColourId, lookColours.ink);
}

void LabeledKnob::toggleKnobLock()
{
    toggleKnobLockFor (parameterId, *this);
}

void LabeledKnob::resized()
{
    auto area = getLocalBounds();
    // The caption takes at most 13 px, and a shorter component gives it all of its height.
    caption.setBounds (area.removeFromBottom (juce::jmin (13, area.getHeight())));
    // The 18 px leave room for the numbers around the dial. For example, a 60x80 knob keeps 60x67
    // under its caption, which gives a 42 px slider. The side never goes below 0.
    const auto side = juce::jmax (juce::jmin (area.getWidth(), area.getHeight()) - 18, 0);
    slider.setBounds (area.withSizeKeepingCentre (side, side));
}

void LabeledKnob::paint (juce::Graphics& g)
{
    // An unbound knob has no range to print, so nothing is drawn.
    if (parameter == nullptr)
        return;
    // The numbers are text in the ink: a rack redraw copies them instead of setting the type.
    const auto lockRing = showsLockRing (tree, parameterId);
    const auto knob = slider.getBounds().toFloat();
    const auto shape = shapeKey ({ (float) getWidth(), (float) getHeight(), knob.getX(), knob.getY(), knob.getWidth(),
                                   lockRing ? 1.0f : 0.0f, (float) finishRevision });
    scalePicture.draw (g, *this, shape, {}, 0, [this, lockRing] (juce::Graphics& pg, const TintedPicture::Tints&) {
        paintScale (pg, lockRing);
    });
}

void LabeledKnob::paintScale (juce::Graphics& g, bool lockRing) const
{
    const auto knob = slider.getBounds().toFloat();
    if (lockRing)
    {
        g.setColour (lockRingColour);
        g.drawEllipse (knob.expanded (3.0f), 1.6f);
    }

    g.setColour (lookColours.ink);
    g.setFont (juce::Font (6.5f));
    // Knobs 68 px or wider get 5 numbers, and narrower ones get 3.
    const int n = getWidth() >= 68 ? 5 : 3;
    const auto r = knob.getWidth() / 2.0f + 6.5f;
    const auto centre = knob.getCentre();
    for (int i = 0; i < n; ++i)
    {
        const auto t = (float) i / (float) (n - 1);
        // The slider's rotary range, clockwise from straight up.
        const auto a = juce::MathConstants<float>::pi * (1.2f + 1.6f * t);
        // Each number gets a 22x8 box centred on its point on the radius. The box is clamped to
        // stay inside the width, but its top is not clamped.
        const auto left = juce::jlimit (0, juce::jmax (0, getWidth() - 22), (int) (centre.x + r * std::sin (a)) - 11);
        const auto top = (int) (centre.y - r * std::cos (a)) - 4;
        // t is a normalised position, so convertFrom0to1 gives the parameter's value there,
        // including any skew in its range.
        g.drawText (formatKnobValue (parameter->convertFrom0to1 (t)), juce::Rectangle<int> (left, top, 22, 8),
                    juce::Justification::centred, false);
    }
}

} // namespace tulvex
