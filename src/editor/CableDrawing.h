#pragma once

#include <juce_graphics/juce_graphics.h>
#include <map>

namespace tulvex
{

// Drawing of patch cables in overlay coordinates. Message thread only.

// How far a cable hangs below its lower end: 0.16 of its length plus 26 px, kept 12 px above the
// overlay's bottom edge, never less than 8 px.
float cableSag (juce::Point<float> a, juce::Point<float> b, float overlayHeight);

// The cubic a cable follows: its ends and two control points.
struct CableCurve
{
    juce::Point<float> start, control1, control2, end;
    juce::Point<float> at (float t) const; // t = 0 at the start, 1 at the end
};

// One cubic from a to b whose control points sit at a quarter and three quarters of the way
// across, both `cableSag` below the lower end.
CableCurve cableCurve (juce::Point<float> a, juce::Point<float> b, float overlayHeight);
juce::Path cablePath (juce::Point<float> a, juce::Point<float> b, float overlayHeight);

// The area to repaint for a cable between a and b, generous enough for the sag and the plugs.
juce::Rectangle<float> cableBounds (juce::Point<float> a, juce::Point<float> b);

// The cable body (outline, core, highlight) with a plug end at both points.
void drawCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour, float alpha,
                float overlayHeight);

// The 16 px plug disc at one end of a cable.
void drawPlugEnd (juce::Graphics& g, juce::Point<float> point, juce::Colour colour, float alpha);

// "OUT <source> → IN <destination>": the text shown for a cable.
juce::String cableLabel (const juce::String& sourceName, const juce::String& destinationName);

// Several cables on one jack: the first plugs at the jack's plug point, each further one 3 px
// higher. One stacker per rebuild of the cable views.
class PlugStacker
{
public:
    juce::Point<float> place (const void* jack, juce::Point<float> plugPoint);

private:
    std::map<const void*, int> cablesAtJack;
};

} // namespace tulvex
