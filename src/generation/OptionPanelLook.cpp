/*
 * Sets up sliders and toggles and paints the text of the generator's option pop-ups. Each paint
 * helper sets its own colour and font on the given Graphics before drawing, so callers keep no
 * drawing state between calls. Control values are set with dontSendNotification, so setting up a
 * control never calls listeners that are already attached.
 */
#include "generation/OptionPanelLook.h"

namespace tulvex::optionlook
{

void setUpSlider (juce::Slider& slider, double low, double high, double interval, double initial)
{
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (low, high, interval);
    slider.setValue (initial, juce::dontSendNotification);
}

void setUpToggle (juce::ToggleButton& toggle, const juce::String& text, bool initial)
{
    toggle.setButtonText (text);
    toggle.setColour (juce::ToggleButton::tickColourId, caption);
    toggle.setColour (juce::ToggleButton::tickDisabledColourId, accent);
    toggle.setToggleState (initial, juce::dontSendNotification);
}

void paintTitle (juce::Graphics& g, const juce::String& text)
{
    g.setColour (accent);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The title box is fixed at (16, 10) and 200 by 18, whatever the component's size; the final
    // true argument shortens text that does not fit with an ellipsis.
    g.drawText (text, juce::Rectangle<int> (16, 10, 200, 18), juce::Justification::centredLeft, true);
}

void paintText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Colour colour,
                float height)
{
    g.setColour (colour);
    g.setFont (juce::Font (height));
    g.drawText (text, box, juce::Justification::centredLeft, true);
}

void paintCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box)
{
    paintText (g, text, box, caption, 11.0f);
}

void paintValue (juce::Graphics& g, const juce::String& text, int width, int y)
{
    g.setColour (value);
    g.setFont (juce::Font (11.0f));
    // The box ends 16 pixels in from the right edge: for a width of 300 it spans x 184 to 284.
    g.drawText (text, juce::Rectangle<int> (width - 116, y, 100, 16), juce::Justification::centredRight, true);
}

juce::String percentText (double fraction)
{
    // The value is not clamped: 0.337 gives "34%" and 1.5 gives "150%".
    return juce::String (juce::roundToInt (fraction * 100.0)) + "%";
}

} // namespace tulvex::optionlook
