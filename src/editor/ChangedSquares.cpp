#include "editor/ChangedSquares.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{
// floor (v / size), without a call into the maths library.
int squareOf (float v, float size)
{
    const auto q = v / size;
    const auto i = (int) q;
    return i - (q < (float) i ? 1 : 0);
}
} // namespace

void ChangedSquares::reset (juce::Rectangle<int> area, float squareSize)
{
    bounds = area;
    size = squareSize > 0.0f ? squareSize : 1.0f;
    columns = juce::jmax (0, (int) std::ceil ((float) bounds.getRight() / size));
    rows = juce::jmax (0, (int) std::ceil ((float) bounds.getBottom() / size));
    marks.assign ((size_t) (columns * rows), 0);
    any = false;
}

void ChangedSquares::add (juce::Rectangle<float> area)
{
    if (area.isEmpty())
        return;
    const auto x0 = juce::jmax (0, (int) std::floor (area.getX() / size));
    const auto y0 = juce::jmax (0, (int) std::floor (area.getY() / size));
    // The area's right and bottom edges are not in it.
    const auto x1 = juce::jmin (columns - 1, (int) std::ceil (area.getRight() / size) - 1);
    const auto y1 = juce::jmin (rows - 1, (int) std::ceil (area.getBottom() / size) - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            marks[(size_t) (y * columns + x)] = 1;
            any = true;
        }
}

void ChangedSquares::addPiece (juce::Point<float> a, juce::Point<float> b, float margin)
{
    const auto x0 = juce::jmax (0, squareOf (std::min (a.x, b.x) - margin, size));
    const auto y0 = juce::jmax (0, squareOf (std::min (a.y, b.y) - margin, size));
    const auto x1 = juce::jmin (columns - 1, squareOf (std::max (a.x, b.x) + margin, size));
    const auto y1 = juce::jmin (rows - 1, squareOf (std::max (a.y, b.y) + margin, size));
    if (x0 > x1 || y0 > y1)
        return;
    // Most pieces (a trace's, a stroke's) lie with their margin inside one square: that one.
    if (x0 == x1 && y0 == y1)
    {
        marks[(size_t) (y0 * columns + x0)] = 1;
        any = true;
        return;
    }
    const auto d = b - a;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
        {
            auto& mark = marks[(size_t) (y * columns + x)];
            if (mark != 0)
                continue;
            // Whether the segment crosses the square grown by the margin (clipped as Liang and
            // Barsky do); near the grown corners this takes a little more than the margin.
            const auto grown =
                juce::Rectangle<float> ((float) x * size, (float) y * size, size, size).expanded (margin);
            auto t0 = 0.0f, t1 = 1.0f;
            const auto clip = [&t0, &t1] (float p, float q) {
                if (p == 0.0f)
                    return q >= 0.0f;
                const auto r = q / p;
                if (p < 0.0f)
                    t0 = std::max (t0, r);
                else
                    t1 = std::min (t1, r);
                return t0 <= t1;
            };
            if (clip (-d.x, a.x - grown.getX()) && clip (d.x, grown.getRight() - a.x) && clip (-d.y, a.y - grown.getY())
                && clip (d.y, grown.getBottom() - a.y))
            {
                mark = 1;
                any = true;
            }
        }
}

bool ChangedSquares::marked (int column, int row) const
{
    return juce::isPositiveAndBelow (column, columns) && juce::isPositiveAndBelow (row, rows)
           && marks[(size_t) (row * columns + column)] != 0;
}

juce::RectangleList<int> ChangedSquares::runs (int group) const
{
    juce::RectangleList<int> list;
    if (! any)
        return list;
    group = juce::jmax (1, group);
    const auto blockColumns = (columns + group - 1) / group, blockRows = (rows + group - 1) / group;
    const auto blockMarked = [&] (int bx, int by) {
        for (int y = by * group; y < juce::jmin (rows, (by + 1) * group); ++y)
            for (int x = bx * group; x < juce::jmin (columns, (bx + 1) * group); ++x)
                if (marks[(size_t) (y * columns + x)] != 0)
                    return true;
        return false;
    };
    const auto step = size * (float) group;
    for (int by = 0; by < blockRows; ++by)
        for (int bx = 0; bx < blockColumns;)
        {
            if (! blockMarked (bx, by))
            {
                ++bx;
                continue;
            }
            const auto start = bx;
            while (bx < blockColumns && blockMarked (bx, by))
                ++bx;
            const auto run = juce::Rectangle<float>::leftTopRightBottom ((float) start * step, (float) by * step,
                                                                         (float) bx * step, (float) (by + 1) * step);
            list.addWithoutMerging (run.getSmallestIntegerContainer().getIntersection (bounds));
        }
    return list;
}

juce::RectangleList<int> ChangedSquares::bandRuns (int bandRows, int joinGap) const
{
    juce::RectangleList<int> list;
    if (! any)
        return list;
    bandRows = juce::jmax (1, bandRows);
    const auto columnMarked = [&] (int x, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            if (marks[(size_t) (y * columns + x)] != 0)
                return true;
        return false;
    };
    for (int y0 = 0; y0 < rows; y0 += bandRows)
    {
        const auto y1 = juce::jmin (rows, y0 + bandRows);
        for (int x = 0; x < columns;)
        {
            if (! columnMarked (x, y0, y1))
            {
                ++x;
                continue;
            }
            const auto start = x;
            for (auto next = x; next < columns && next - x <= joinGap; ++next)
                if (columnMarked (next, y0, y1))
                    x = next + 1;
            const auto run = juce::Rectangle<float>::leftTopRightBottom ((float) start * size, (float) y0 * size,
                                                                         (float) x * size, (float) y1 * size);
            list.addWithoutMerging (run.getSmallestIntegerContainer().getIntersection (bounds));
        }
    }
    return list;
}

} // namespace tulvex
