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
    // Every square that comes within `margin` of the segment from a to b: in a box (of the
    // segment grown by the margin) one square high or wide, every square of it (the segment
    // crosses them all, grazing at worst); else those whose square grown by the margin the segment
    // crosses (near the grown corners a little more than the margin).
    void addPiece (juce::Point<float> a, juce::Point<float> b, float margin);
    // The squares addPiece marks for each piece of the polyline. `taken`, when given, is cleared and
    // gets the index (row x columns + column) of each square the polyline marks, whether marked
    // before or not, for addSquares on a later tick.
    void addPolyline (const juce::Point<float>* points, int count, float margin, std::vector<int>* taken = nullptr);
    // Marks the squares of indices taken on a grid of this size (see sameGrid).
    void addSquares (const std::vector<int>& indices);
    // Whether indices taken on a grid laid with these squares over these columns and rows mean
    // the same squares here.
    bool sameGrid (float squareSize, int columns, int rows) const;

    // The columns and rows of squares a point comes within a margin of, before they are cut to the
    // grid.
    struct Reach
    {
        int left, top, right, bottom;
    };
    // The reaches of a polyline's points kept from one move of it to the next, on the grid and with
    // the margin they were found for.
    struct KeptReaches
    {
        bool valid = false;
        float size = 0.0f, margin = 0.0f;
        int columns = 0, rows = 0;
        std::vector<Reach> reaches;
        std::vector<int> squares; // the square each lies in alone, else -1
    };
    // A polyline of `count` points moved from `before` to `after`: marks the squares addPiece marks
    // for each piece with a moved end, where it was and where it is. `kept`, when valid and found
    // on this grid with this margin, holds the reaches of `before` (the caller sees that it was
    // made for those points); afterwards it holds those of `after`.
    void addMovedPieces (const juce::Point<float>* before, const juce::Point<float>* after, int count, float margin,
                         KeptReaches& kept);

    // Whether square (column, row) is marked; false outside the grid.
    bool marked (int column, int row) const;
    int getColumns() const { return columns; }
    int getRows() const { return rows; }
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
    // addMovedPieces' own, kept so it allocates once.
    std::vector<Reach> reaches;
    std::vector<int> soleSquares;
    // The squares addPiece marks for a piece between two points of these reaches.
    void addSpan (const Reach& a, const Reach& b, juce::Point<float> from, juce::Point<float> to, float margin);
};

} // namespace tulvex
