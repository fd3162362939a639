#pragma once

#include "panels/widgets/TintedPicture.h"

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

    // The lamp at its level, kept while the Aurora finish drifts (it takes no drifting colour).
    TintedPicture picture;

private:
    void paintLamp (juce::Graphics& g);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Led)
};

} // namespace tulvex
