#include "editor/ChangedSquares.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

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

namespace
{
// Whether the segment from a by d crosses square (x, y) grown by the margin (clipped as Liang and
// Barsky do); near the grown corners this takes a little more than the margin.
bool crossesGrown (juce::Point<float> a, juce::Point<float> d, int x, int y, float size, float margin)
{
    const auto grown = juce::Rectangle<float> ((float) x * size, (float) y * size, size, size).expanded (margin);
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
    return clip (-d.x, a.x - grown.getX()) && clip (d.x, grown.getRight() - a.x) && clip (-d.y, a.y - grown.getY())
           && clip (d.y, grown.getBottom() - a.y);
}

using Reach = ChangedSquares::Reach;

Reach reachOf (juce::Point<float> p, float margin, float size)
{
#if defined(__SSE2__)
    // The four at once, rounded down as squareOf rounds them.
    const auto q =
        _mm_div_ps (_mm_add_ps (_mm_setr_ps (p.x, p.y, p.x, p.y), _mm_setr_ps (-margin, -margin, margin, margin)),
                    _mm_set1_ps (size));
    const auto whole = _mm_cvttps_epi32 (q);
    const auto down = _mm_add_epi32 (whole, _mm_castps_si128 (_mm_cmplt_ps (q, _mm_cvtepi32_ps (whole))));
    alignas (16) int sides[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (sides), down);
    return { sides[0], sides[1], sides[2], sides[3] };
#else
    return { squareOf (p.x + -margin, size), squareOf (p.y + -margin, size), squareOf (p.x + margin, size),
             squareOf (p.y + margin, size) };
#endif
}

// A piece's reach is the span of its ends' reaches: subtracting or adding the margin and dividing
// keep the order of coordinates.
Reach spanOf (const Reach& a, const Reach& b)
{
    return { std::min (a.left, b.left), std::min (a.top, b.top), std::max (a.right, b.right),
             std::max (a.bottom, b.bottom) };
}

// Visits the index of each square of the grid the piece from a to b comes near, of the squares
// its reach spans. `test` says whether a square of a reach over more than one row and more than one
// column is tested: if not, `mark` takes it as it is.
template <typename Test, typename Mark>
inline void visitPiece (const Reach& reach, juce::Point<float> a, juce::Point<float> b, float margin, float size,
                        int columns, int rows, Test&& test, Mark&& mark)
{
    const auto x0 = std::max (0, reach.left), y0 = std::max (0, reach.top);
    const auto x1 = std::min (columns - 1, reach.right), y1 = std::min (rows - 1, reach.bottom);
    if (x0 > x1 || y0 > y1)
        return;
    // Most pieces (a trace's, a stroke's) lie with their margin inside one square: that one. In a
    // reach one square high (or wide) the piece lies inside every square's grown band across and
    // spans the reach along it, so it crosses every square of it.
    if (reach.left == reach.right || reach.top == reach.bottom)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                mark (y * columns + x);
        return;
    }
    const auto d = b - a;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (test (y * columns + x) && crossesGrown (a, d, x, y, size, margin))
                mark (y * columns + x);
}
} // namespace

void ChangedSquares::addPiece (juce::Point<float> a, juce::Point<float> b, float margin)
{
    const Reach reach { squareOf (std::min (a.x, b.x) - margin, size), squareOf (std::min (a.y, b.y) - margin, size),
                        squareOf (std::max (a.x, b.x) + margin, size), squareOf (std::max (a.y, b.y) + margin, size) };
    visitPiece (
        reach, a, b, margin, size, columns, rows, [this] (int i) { return marks[(size_t) i] == 0; },
        [this] (int i) {
            marks[(size_t) i] = 1;
            any = true;
        });
}

void ChangedSquares::addPolyline (const juce::Point<float>* points, int count, float margin, std::vector<int>* taken)
{
    if (taken != nullptr)
        taken->clear();
    if (count < 2)
        return;
    auto* const flags = marks.data();
    auto marked = false;
    auto last = -1; // neighbouring pieces mostly share their squares: one just taken is not listed again
    // Each point's reach is worked out once for both its pieces.
    auto from = reachOf (points[0], margin, size);
    for (int i = 1; i < count; ++i)
    {
        const auto to = reachOf (points[i], margin, size);
        visitPiece (
            spanOf (from, to), points[i - 1], points[i], margin, size, columns, rows,
            [flags, taken] (int k) { return taken != nullptr || flags[k] == 0; },
            [&] (int k) {
                flags[k] = 1;
                marked = true;
                if (taken != nullptr && k != last)
                {
                    taken->push_back (k);
                    last = k;
                }
            });
        from = to;
    }
    any = any || marked;
}

namespace
{
// The square a point's reach lies in alone, or -1 when it spans more than one or lies off the grid.
int soleSquare (const Reach& r, int columns, int rows)
{
    return r.left == r.right && r.top == r.bottom && juce::isPositiveAndBelow (r.left, columns)
                   && juce::isPositiveAndBelow (r.top, rows)
               ? r.top * columns + r.left
               : -1;
}
} // namespace

void ChangedSquares::addSpan (const Reach& a, const Reach& b, juce::Point<float> from, juce::Point<float> to,
                              float margin)
{
    visitPiece (
        spanOf (a, b), from, to, margin, size, columns, rows, [this] (int k) { return marks[(size_t) k] == 0; },
        [this] (int k) {
            marks[(size_t) k] = 1;
            any = true;
        });
}

void ChangedSquares::addMovedPieces (const juce::Point<float>* before, const juce::Point<float>* after, int count,
                                     float margin, KeptReaches& kept)
{
    if (count <= 0)
        return;
    // Each point's reach, worked out once for both its pieces, and the square it lies in alone;
    // where it was, as kept when it was.
    const auto known = kept.valid && sameGrid (kept.size, kept.columns, kept.rows) && kept.margin == margin
                       && (int) kept.reaches.size() == count && (int) kept.squares.size() == count;
    const auto fill = [this, margin, count] (const juce::Point<float>* points, std::vector<Reach>& into,
                                             std::vector<int>& squares) {
        into.resize ((size_t) count);
        squares.resize ((size_t) count);
        const auto c = columns, r = rows;
        for (int i = 0; i < count; ++i)
        {
            into[(size_t) i] = reachOf (points[i], margin, size);
            squares[(size_t) i] = soleSquare (into[(size_t) i], c, r);
        }
    };
    if (! known)
        fill (before, kept.reaches, kept.squares);
    fill (after, reaches, soleSquares);

    // A piece whose ends lie in one square alone marks that one; one whose reach is two squares
    // side by side or one over the other inside the grid marks both (as addPiece); the rest as
    // addPiece finds them.
    auto* const flags = marks.data();
    const auto gridColumns = columns, gridRows = rows;
    const auto addOne = [&] (const Reach* reach, const int* sole, int i, const juce::Point<float>* points) {
        if (sole[i] >= 0 && sole[i] == sole[i + 1])
        {
            flags[sole[i]] = 1;
            return;
        }
        const auto span = spanOf (reach[i], reach[i + 1]);
        const auto across = span.right - span.left, down = span.bottom - span.top;
        if (across + down == 1 && span.left >= 0 && span.top >= 0 && span.right < gridColumns && span.bottom < gridRows)
        {
            const auto first = span.top * gridColumns + span.left;
            flags[first] = 1;
            flags[first + (across == 1 ? 1 : gridColumns)] = 1;
            return;
        }
        addSpan (reach[i], reach[i + 1], points[i], points[i + 1], margin);
    };
    auto anyMoved = false;
    for (int i = 0; i + 1 < count; ++i)
        if (before[i] != after[i] || before[i + 1] != after[i + 1])
        {
            addOne (kept.reaches.data(), kept.squares.data(), i, before);
            addOne (reaches.data(), soleSquares.data(), i, after);
            anyMoved = true;
        }
    // A moved piece marks a square unless it lies off the grid: `any` may then be set with none
    // marked, which only costs a look at the empty grid.
    any = any || anyMoved;
    std::swap (kept.reaches, reaches);
    std::swap (kept.squares, soleSquares);
    kept.valid = true;
    kept.size = size;
    kept.columns = columns;
    kept.rows = rows;
    kept.margin = margin;
}

void ChangedSquares::addSquares (const std::vector<int>& indices)
{
    for (const auto i : indices)
        if (juce::isPositiveAndBelow (i, (int) marks.size()))
        {
            marks[(size_t) i] = 1;
            any = true;
        }
}

bool ChangedSquares::sameGrid (float squareSize, int gridColumns, int gridRows) const
{
    return squareSize == size && gridColumns == columns && gridRows == rows;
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
