#pragma once

#include <juce_graphics/juce_graphics.h>
#include <utility>
#include <vector>

namespace tulvex
{

// Where a premultiplied ARGB layer or picture holds any colour, row by row as runs of pixels. A
// blend of it then visits only its covered runs, with the renderer's own arithmetic: thin strokes
// leave most of a layer clear, and a kept picture's corners are clear. A blend goes by whole groups
// of eight pixels (a clear pixel blended leaves the target as it was), a row in one call: a cable
// crosses a row in a few short runs. Message thread only.
class CoveredRuns
{
public:
    // A layer of this size, all clear.
    void reset (int width, int height);
    // Reads `area` of the layer again after it was drawn there.
    void update (const juce::Image& layer, juce::Rectangle<int> area);
    // Reads all of a picture.
    void find (const juce::Image& picture);
    void clear() { reset (0, 0); }
    // The smallest rectangle holding every covered pixel of a picture read whole (find); a layer
    // read again in parts (update) leaves it as it was.
    juce::Rectangle<int> bounds() const { return covered; }
    // Blends the layer over `area` of `to`, an RGB image on the same pixels.
    void blendOver (const juce::Image& layer, juce::Image& to, juce::Rectangle<int> area) const;
    // Blends `area` of the layer over `to`, where the area's top left lands on toTopLeft.
    void blendOver (const juce::Image& layer, juce::Rectangle<int> area, juce::Image& to,
                    juce::Point<int> toTopLeft) const;
    // A picture (an RGB image on the layer's pixels) shown inside an area of it.
    struct Piece
    {
        const juce::Image* picture;
        juce::Rectangle<int> area;
    };
    // Copies `area` of `under` (an RGB image on the same pixels) into `to`, then the pieces over it
    // in order, and blends the layer over it all, a row at a time while the row is at hand.
    void copyAndBlendOver (const juce::Image& layer, const juce::Image& under, juce::Image& to,
                           juce::Rectangle<int> area, const std::vector<Piece>& pieces = {}) const;
    // Blends the picture over `area` of `to` (its pixels), the picture's pixel (0, 0) at `at`.
    void blendOver (const juce::Image& picture, juce::Image& to, const juce::RectangleList<int>& area,
                    juce::Point<int> at) const;

private:
    using Run = std::pair<int, int>; // first pixel, one past the last
    std::vector<std::vector<Run>> rows;
    // Per row, its runs widened to whole groups of eight pixels (cut at the width), joined where
    // at most one group lies between them: blending eight clear pixels costs less than a new span.
    std::vector<std::vector<Run>> groups;
    std::vector<Run> scratch;
    int width = 0;
    juce::Rectangle<int> covered;
    void findBounds();
    // Blends row y's groups inside [left, right) from the layer's row onto the target's.
    void blendRowOf (int y, const juce::PixelARGB* from, juce::PixelRGB* to, int left, int right) const;
};

} // namespace tulvex
