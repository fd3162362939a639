#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulvex
{

// Draws `part` (image pixels) of an image held at the context's device pixel scale, its pixel
// (0, 0) at the context's origin, with the same pixels as drawImageTransformed of that part (scaled
// by 1 / scale, low resampling quality) but rectangle by rectangle of the clip. The renderer's own
// blit first turns the clip into an edge table of the image's area with every hole of the clip cut
// out row by row, which costs more than the copy when the clip is a window's dirty region.
// Returns false, having drawn nothing, where that would not be a plain copy onto a clip made of
// rectangles (another renderer, a clip cut by a path, a faded fill, a transform that is not a
// whole-pixel shift of the image): then the caller draws the image its own way.
bool blitOntoClip (juce::Graphics& g, const juce::Image& image, float scale, juce::Rectangle<int> part);

} // namespace tulvex
