/*
 * Draws the small tag that marks a socket's direction. Outputs get a square-cornered white tag
 * with dark text. Inputs get a round-cornered dark tag with a white outline and white text.
 */
#include "panels/widgets/CablePlug.h"

namespace tulvex
{

void drawCablePlug (juce::Graphics& g, juce::Point<float> point, bool isOutput, float alpha)
{
    const juce::Colour dark (0xff11151c);
    const juce::Rectangle<float> box (point.x - 10.0f, point.y - 5.0f, 20.0f, 10.0f);

    // The dark base is laid first so that the input's outline has a filled body behind it.
    g.setColour (dark.withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (box, isOutput ? 2.0f : 5.0f);

    auto textColour = juce::Colours::white;
    if (isOutput)
    {
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.fillRoundedRectangle (box, 2.0f);
        textColour = dark;
    }
    else
    {
        g.setColour (juce::Colours::white.withMultipliedAlpha (alpha));
        g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.0f);
    }

    // Alpha multiplies every colour, so 0 draws nothing visible and 1 draws fully.
    g.setColour (textColour.withMultipliedAlpha (alpha));
    g.setFont (juce::Font (7.5f, juce::Font::bold));
    g.drawText (isOutput ? "OUT" : "IN", box, juce::Justification::centred, false);
}

} // namespace tulvex
