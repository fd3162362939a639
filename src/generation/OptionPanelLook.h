#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The shared look of the generator's option pop-ups: one dark fill, an accent title, light
// captions, grey values at the right and dim hints. Sliders and buttons otherwise keep the
// look-and-feel's colours.
namespace tulvex::optionlook
{

inline const juce::Colour background { 0xff1a1a1f };
inline const juce::Colour accent { 0xff3d72b4 };
inline const juce::Colour caption { 0xffd8d6d0 };
inline const juce::Colour value { 0xff8f8d96 };
inline const juce::Colour hint { 0xff6a6870 };

// Horizontal, no text box, the given range and step, set without notification.
void setUpSlider (juce::Slider& slider, double low, double high, double interval, double initial);

// Tick in the caption colour; a disabled tick in the accent colour.
void setUpToggle (juce::ToggleButton& toggle, const juce::String& text, bool initial);

void paintTitle (juce::Graphics& g, const juce::String& text);
void paintCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box);
// Right-aligned in (width - 116, y, 100, 16).
void paintValue (juce::Graphics& g, const juce::String& text, int width, int y);
void paintText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> box, juce::Colour colour,
                float height);

// The nearest whole percent followed by "%".
juce::String percentText (double fraction);

} // namespace tulvex::optionlook
