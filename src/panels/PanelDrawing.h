#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulvex
{

// Draws one section frame with its caption tab cutting the frame's top edge, the frame in `line`
// (by default the live line colour).
void drawPanelSection (juce::Graphics& g, juce::Rectangle<int> frame, const juce::String& caption);
void drawPanelSection (juce::Graphics& g, juce::Rectangle<int> frame, const juce::String& caption, juce::Colour line);

// Draws one screw head centred on (cx, cy).
void drawPanelScrew (juce::Graphics& g, float cx, float cy);

// Draws the face texture `style` (0 brushed, 1 hex mesh, 2 bands, 3 glyphs, 4 grid; any other
// value brushed) over a w x h area, in the current accent where the style uses it.
void drawFaceTexture (juce::Graphics& g, int style, int w, int h);

// A hexagon outline of corner radius `radius`, the first corner `startDegrees` clockwise from
// straight above the centre.
juce::Path hexagonPath (float cx, float cy, float radius, float startDegrees);

} // namespace tulvex
