/*
 * Draws a module tile for the drawer as a rounded card with an inset gradient face, its title in
 * capitals over up to two lines and its caption below over up to three. A press, a drag and a
 * release each pass to onDrag with phase 0, 1 or 2 and the pointer's screen position.
 */
#include "editor/ShelfTile.h"

#include "panels/LookColours.h"

namespace tulvex
{

ShelfTile::ShelfTile()
{
    setSize (tileWidth, tileHeight);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ShelfTile::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (lookColours.rackBackground.brighter (0.18f));
    g.fillRoundedRectangle (bounds, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 4.0f, 1.5f);

    // The face sits 7 px inside each edge, clamped at zero so a tile under 14 px across or high
    // gets an empty face rather than a negative size.
    const auto face = juce::Rectangle<float> (7.0f, 7.0f, juce::jmax (0.0f, bounds.getWidth() - 14.0f),
                                              juce::jmax (0.0f, bounds.getHeight() - 14.0f));
    g.setGradientFill (juce::ColourGradient (lookColours.faceTop, 0.0f, face.getY(), lookColours.faceBottom, 0.0f,
                                             face.getBottom(), false));
    g.fillRoundedRectangle (face, 2.0f);
    g.setColour (lookColours.faceEdge);
    g.drawRoundedRectangle (face, 2.0f, 1.0f);

    const auto w = getWidth(), h = getHeight();
    // The title band is at most 46 px high and the caption takes what is left below it: for a 100
    // px tile the caption box runs from y 50 to 96.
    const auto titleBand = juce::jmin (h, 46);
    g.setColour (lookColours.ink);
    g.setFont (juce::Font (12.5f, juce::Font::bold).withExtraKerningFactor (0.03f));
    g.drawFittedText (title.toUpperCase(), juce::Rectangle<int> (5, 3, w - 10, titleBand - 6),
                      juce::Justification::centredBottom, 2);

    g.setColour (lookColours.dimInk);
    g.setFont (juce::Font (7.5f).withExtraKerningFactor (0.05f));
    g.drawFittedText (caption.toUpperCase(), juce::Rectangle<int> (6, titleBand + 4, w - 12, h - titleBand - 8),
                      juce::Justification::centredTop, 3);
}

void ShelfTile::report (int phase, const juce::MouseEvent& event)
{
    // The drop may rebuild the drawer and delete this tile: the call runs on a copy.
    if (auto callback = onDrag)
        callback (*this, phase, event.getScreenPosition());
}

void ShelfTile::mouseDown (const juce::MouseEvent& event)
{
    report (0, event);
}

void ShelfTile::mouseDrag (const juce::MouseEvent& event)
{
    report (1, event);
}

void ShelfTile::mouseUp (const juce::MouseEvent& event)
{
    report (2, event);
}

} // namespace tulvex
