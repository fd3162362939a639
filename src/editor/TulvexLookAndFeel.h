#pragma once

#include "panels/PixelGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// The editor's look-and-feel: JUCE's V4 look recoloured from the current finish, with the
// instrument's own rotary knob.
class TulvexLookAndFeel : public juce::LookAndFeel_V4, public KeepsWidgetPictures
{
public:
    // Pushes the process-wide colour set into the colour ids; a given component is told its
    // look-and-feel changed so that it and its children repaint.
    void applyColours (juce::Component* target = nullptr);

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    // Selectors: every panel's mode boxes share one font, small enough with the narrow arrow zone
    // that every item of every selector fits its box.
    static constexpr float selectorFontHeight = 11.0f;
    static constexpr int selectorArrowWidth = 14; // px at the right of a selector

    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;

    // JUCE's label, kept as a picture while the Aurora finish drifts (under the rack's scaled
    // layer every redraw would otherwise set its type again); so are buttons and selectors.
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down) override;

    // JUCE's text-button font, made smaller and then narrower (never below 0.7) when the caption
    // would not fit the button's text area, so a fixed-width button never cuts its caption short.
    juce::Font getTextButtonFont (juce::TextButton& button, int buttonHeight) override;

    // The selector's box as drawComboBox draws it.
    static void paintComboBox (juce::Graphics& g, int width, int height, juce::ComboBox& box);

    // The cap colour of a knob's "caprole" property (0 or absent knobCap, 1 warmCap,
    // 2 knobCapMuted, 3 knobCapDark, 4 gateColour, other values knobCap).
    static juce::Colour capColourForRole (const juce::var& role);

    // Whether a knob's pointer is dark on a cap of this colour (else it is white).
    static bool pointerIsDark (juce::Colour cap) { return cap.getPerceivedBrightness() > 0.75f; }

    // The knob as drawRotarySlider draws it, with its cap, scale and pointer colours given.
    static void paintKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Colour cap, juce::Colour line, juce::Colour pointer);
};

} // namespace tulvex
