#pragma once

#include "panels/widgets/LampShapes.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// An indicator lamp; the editor's timer sets its level. Ignores the mouse. Message thread only.
class Led : public juce::Component
{
public:
    Led();

    // Stores the level (clamped to 0..1) and repaints when it moved by more than 0.02; returns
    // whether it repainted.
    bool updateLevel (float newLevel);

    void paint (juce::Graphics& g) override;

    juce::Colour colour { 0xffd8402e };
    float level = 0.0f; // 0..1

    // The lamp's shapes as last drawn into the rack layer's image, and how often it was drawn
    // there.
    LampShapes shapes;
    int directDraws = 0;

private:
    // The level the lamp is drawn at: while the rack is drawn for measuring the drift, the one it
    // had when the measure began.
    float drawnLevel() const;
    float levelAtMeasure = 0.0f;
    int levelAtMeasureNumber = 0; // the measure whose beginning it holds the level of
    // The lamp in the led's coordinates: its bounds, and how far the glow reaches past them.
    juce::Rectangle<float> lampBounds() const;
    float glowReach() const
    {
        const auto shown = drawnLevel();
        return shown > 0.04f ? shown * 2.5f + 2.0f : 0.0f;
    }
    // The pixels that the lamp's level colours: the glow, or the lamp without one.
    juce::Rectangle<int> changingArea() const;
    void paintLamp (juce::Graphics& g);
    // The lamp's colours in drawing order (glow, body, face, highlight, rim).
    std::array<juce::Colour, LampShapes::numShapes> lampColours() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Led)
};

} // namespace tulvex
