#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

namespace tulvex
{

// Where a tick's flow marks changed, as squares of the overlay laid from its origin: with the
// frame's square size over its pixel scale they are the frame's own squares, so marking them costs
// no rectangle lists and a line marks only the squares it comes near. Message thread only.
class ChangedSquares
{
public:
    // Nothing marked; squares `size` overlay px across over `bounds` (which starts at 0, 0).
    void reset (juce::Rectangle<int> bounds, float size);
    float squareSize() const { return size; }
    bool isEmpty() const { return ! any; }

    // Every square the area touches.
    void add (juce::Rectangle<float> area);
    // Every square that comes within `margin` of the segment from a to b.
    void addPiece (juce::Point<float> a, juce::Point<float> b, float margin);

    // Whether square (column, row) is marked; false outside the grid.
    bool marked (int column, int row) const;
    int getColumns() const { return columns; }
    // The marked squares as overlay rectangles, one per run along each row, inside the bounds.
    // With `group` > 1, whole blocks of group x group squares (from the origin) that hold a marked
    // one: fewer, larger rectangles that still end on the squares' edges.
    juce::RectangleList<int> runs (int group = 1) const;
    // Bands of `bandRows` squares from the origin, each cut into runs from the first to the last
    // column with a marked square in the band; runs at most `joinGap` unmarked columns apart are one.
    juce::RectangleList<int> bandRuns (int bandRows, int joinGap) const;

private:
    juce::Rectangle<int> bounds;
    float size = 1.0f;
    int columns = 0, rows = 0;
    bool any = false;
    std::vector<uint8_t> marks;
};

} // namespace tulvex
