#include "editor/ChangedSquares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace tulvex::test
{
// Squares of 10 px over 100 x 100: a segment marks exactly the squares within its margin, a box
// the squares it touches, and the runs cover the marked squares row by row.
TEST (ChangedSquares, MarksTheSquaresNearAPieceOrTouchedByABox)
{
    struct Case
    {
        const char* what;
        std::function<void (ChangedSquares&)> mark;
        std::function<bool (int column, int row)> expected;
    };
    const Case cases[] = {
        { "level piece, y 23..27",
          [] (ChangedSquares& s) {
              s.addPiece ({ 15.0f, 25.0f }, { 75.0f, 25.0f }, 2.0f);
          },
          [] (int c, int r) { return r == 2 && c >= 1 && c <= 7; } },
        { "level piece over a row's edge, y 27..31",
          [] (ChangedSquares& s) {
              s.addPiece ({ 15.0f, 29.0f }, { 45.0f, 29.0f }, 2.0f);
          },
          [] (int c, int r) { return (r == 2 || r == 3) && c >= 1 && c <= 4; } },
        // The diagonal passes through the corners shared by (c, c) and (c + 1, c); squares two off
        // it lie 7 px away.
        { "diagonal piece",
          [] (ChangedSquares& s) {
              s.addPiece ({ 5.0f, 5.0f }, { 95.0f, 95.0f }, 1.0f);
          },
          [] (int c, int r) { return std::abs (c - r) <= 1; } },
        { "a point",
          [] (ChangedSquares& s) {
              s.addPiece ({ 55.0f, 55.0f }, { 55.0f, 55.0f }, 3.0f);
          },
          [] (int c, int r) { return c == 5 && r == 5; } },
        { "box, x 12.5..32.5, y 37..42",
          [] (ChangedSquares& s) { s.add (juce::Rectangle<float> (12.5f, 37.0f, 20.0f, 5.0f)); },
          [] (int c, int r) { return c >= 1 && c <= 3 && (r == 3 || r == 4); } },
        { "box past the edge", [] (ChangedSquares& s) { s.add (juce::Rectangle<float> (-20.0f, 95.0f, 30.0f, 30.0f)); },
          [] (int c, int r) { return c == 0 && r == 9; } },
    };
    for (const auto& c : cases)
    {
        ChangedSquares squares;
        squares.reset ({ 0, 0, 100, 100 }, 10.0f);
        EXPECT_TRUE (squares.isEmpty());
        c.mark (squares);
        EXPECT_FALSE (squares.isEmpty()) << c.what;
        juce::RectangleList<int> expected;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 10; ++column)
            {
                EXPECT_EQ (squares.marked (column, row), c.expected (column, row))
                    << c.what << ": square " << column << ", " << row;
                if (c.expected (column, row))
                    expected.add ({ column * 10, row * 10, 10, 10 });
            }
        // The runs cover exactly the marked squares, one rectangle per run.
        const auto runs = squares.runs();
        juce::RectangleList<int> covered;
        for (const auto& r : runs)
        {
            EXPECT_EQ (r.getHeight(), 10) << c.what;
            covered.add (r);
        }
        auto missing = expected, extra = covered;
        missing.subtract (covered);
        extra.subtract (expected);
        EXPECT_TRUE (missing.isEmpty() && extra.isEmpty()) << c.what;
    }

    // In blocks of 2 x 2 squares: squares (3, 1) and (4, 1) lie in blocks (1, 0) and (2, 0), one
    // run; (7, 6) in block (3, 3); the block past the last row is cut at the bounds.
    {
        ChangedSquares squares;
        squares.reset ({ 0, 0, 100, 95 }, 10.0f);
        squares.add ({ 35.0f, 15.0f, 10.0f, 1.0f });
        squares.add ({ 75.0f, 65.0f, 1.0f, 1.0f });
        squares.add ({ 5.0f, 91.0f, 1.0f, 1.0f });
        juce::RectangleList<int> expected;
        expected.add ({ 20, 0, 40, 20 });
        expected.add ({ 60, 60, 20, 20 });
        expected.add ({ 0, 80, 20, 15 });
        const auto blocks = squares.runs (2);
        EXPECT_EQ (blocks.getNumRectangles(), 3);
        auto missing = expected, extra = blocks;
        missing.subtract (blocks);
        extra.subtract (expected);
        EXPECT_TRUE (missing.isEmpty() && extra.isEmpty());
    }

    // Bands two squares high over 100 x 40 (squares of 10 px, two bands): a run goes from the first
    // to the last column with a marked square in the band, across at most `joinGap` unmarked
    // columns, never across bands.
    {
        struct JoinCase
        {
            const char* what;
            std::vector<juce::Point<int>> marked; // squares (column, row)
            int joinGap;
            std::vector<juce::Rectangle<int>> expected;
        };
        const JoinCase joins[] = {
            { "apart without joining", { { 1, 0 }, { 3, 1 } }, 0, { { 10, 0, 10, 20 }, { 30, 0, 10, 20 } } },
            { "side by side", { { 1, 0 }, { 2, 1 } }, 0, { { 10, 0, 20, 20 } } },
            { "a gap of one joined", { { 1, 0 }, { 3, 1 } }, 1, { { 10, 0, 30, 20 } } },
            { "gaps of two joined, to the last column",
              { { 0, 1 }, { 3, 0 }, { 6, 0 }, { 9, 1 } },
              2,
              { { 0, 0, 100, 20 } } },
            { "a gap of three kept", { { 1, 0 }, { 5, 1 } }, 2, { { 10, 0, 10, 20 }, { 50, 0, 10, 20 } } },
            { "bands stay apart", { { 1, 1 }, { 1, 2 } }, 2, { { 10, 0, 10, 20 }, { 10, 20, 10, 20 } } },
        };
        for (const auto& c : joins)
        {
            ChangedSquares squares;
            squares.reset ({ 0, 0, 100, 40 }, 10.0f);
            for (const auto m : c.marked)
                squares.add ({ (float) m.x * 10.0f + 5.0f, (float) m.y * 10.0f + 5.0f, 1.0f, 1.0f });
            const auto runs = squares.bandRuns (2, c.joinGap);
            std::vector<juce::Rectangle<int>> got (runs.begin(), runs.end());
            std::sort (got.begin(), got.end(), [] (auto a, auto b) {
                return std::make_pair (a.getY(), a.getX()) < std::make_pair (b.getY(), b.getX());
            });
            EXPECT_EQ (got, c.expected) << c.what;
        }
    }

    // Marks start again from nothing, at any square size.
    ChangedSquares squares;
    squares.reset ({ 0, 0, 100, 100 }, 10.0f);
    squares.add ({ 0.0f, 0.0f, 100.0f, 100.0f });
    squares.reset ({ 0, 0, 100, 100 }, 35.5f);
    EXPECT_TRUE (squares.isEmpty());
    EXPECT_TRUE (squares.runs().isEmpty());
    EXPECT_EQ (squares.getColumns(), 3);
    squares.add ({ 80.0f, 80.0f, 1.0f, 1.0f });
    EXPECT_EQ (squares.runs().getBounds(), juce::Rectangle<int> (71, 71, 29, 29)); // 71..106.5, inside the bounds
}
} // namespace tulvex::test

namespace tulvex::test
{
namespace
{
// The distance from p to the nearest point of square (column, row) of `size`.
float distanceToSquare (juce::Point<float> p, int column, int row, float size)
{
    const auto x0 = (float) column * size, y0 = (float) row * size;
    const auto dx = std::max ({ x0 - p.x, 0.0f, p.x - (x0 + size) });
    const auto dy = std::max ({ y0 - p.y, 0.0f, p.y - (y0 + size) });
    return std::sqrt (dx * dx + dy * dy);
}

// Random polylines of 64 points like a detailed trace: along a line of random length and slant,
// each point up to 11 px off it, some reaching past the grid's edges.
std::vector<juce::Point<float>> randomTrace (juce::Random& random)
{
    const juce::Point<float> start (random.nextFloat() * 1300.0f - 60.0f, random.nextFloat() * 1150.0f - 60.0f);
    const auto angle = random.nextFloat() * juce::MathConstants<float>::twoPi;
    const auto length = 40.0f + random.nextFloat() * 1100.0f;
    std::vector<juce::Point<float>> points;
    for (int i = 0; i < 64; ++i)
    {
        const auto along = length * (float) i / 63.0f;
        const auto off = (random.nextFloat() * 2.0f - 1.0f) * 11.0f;
        points.push_back (start + juce::Point<float> (std::cos (angle), std::sin (angle)) * along
                          + juce::Point<float> (-std::sin (angle), std::cos (angle)) * off);
    }
    return points;
}
} // namespace

// A polyline moved from one tick to the next, its reaches kept between moves, marks every square
// that comes within the margin of a piece with a moved end, where it was and where it is, and
// none that is not near one (at most the margin's diagonal off: squares grown by the margin are
// clipped). Moves of the whole line, of stretches of it and of nothing, with the kept reaches
// lost, on another grid or for another margin.
TEST (ChangedSquares, MovedPiecesMarkTheSquaresNearWhereTheyWereAndWhereTheyAre)
{
    struct Move
    {
        const char* what;
        int first, last; // the points given new places
        float size, margin;
        bool forget; // the kept reaches are dropped first
    };
    const Move moves[] = {
        { "first move", 0, 63, 35.5f, 2.2f, false },
        { "whole line", 0, 63, 35.5f, 2.2f, false },
        { "a stretch", 20, 30, 35.5f, 2.2f, false },
        { "its first point", 0, 0, 35.5f, 2.2f, false },
        { "its last two points", 62, 63, 35.5f, 2.2f, false },
        { "nothing", 1, 0, 35.5f, 2.2f, false },
        { "two stretches over the kept", 5, 40, 35.5f, 2.2f, false },
        { "on another grid", 0, 63, 32.0f, 2.2f, false },
        { "with another margin", 10, 50, 32.0f, 4.25f, false },
        { "kept reaches dropped", 0, 63, 32.0f, 4.25f, true },
    };
    juce::Random random (20261213);
    for (int line = 0; line < 24; ++line)
    {
        auto points = randomTrace (random);
        ChangedSquares::KeptReaches kept;
        for (const auto& m : moves)
        {
            auto moved = points;
            const auto fresh = randomTrace (random);
            for (int i = m.first; i <= m.last; ++i)
                moved[(size_t) i] = fresh[(size_t) i];
            if (m.forget)
                kept = {};
            ChangedSquares squares;
            squares.reset ({ 0, 0, 1164, 1046 }, m.size);
            squares.addMovedPieces (points.data(), moved.data(), 64, m.margin, kept);

            // Every point of every piece with a moved end, where it was and where it is.
            std::vector<std::pair<juce::Point<float>, juce::Point<float>>> pieces;
            for (size_t i = 0; i + 1 < points.size(); ++i)
                if (points[i] != moved[i] || points[i + 1] != moved[i + 1])
                {
                    pieces.emplace_back (points[i], points[i + 1]);
                    pieces.emplace_back (moved[i], moved[i + 1]);
                }
            // The nearest any of them comes to each square, from points 0.1 px apart along them.
            const auto columns = (int) std::ceil (1164.0f / m.size), rows = (int) std::ceil (1046.0f / m.size);
            std::vector<float> nearest ((size_t) (columns * rows), std::numeric_limits<float>::max());
            for (const auto& [a, b] : pieces)
            {
                const auto steps = std::max (1, (int) std::ceil (a.getDistanceFrom (b) / 0.1f));
                for (int k = 0; k <= steps; ++k)
                {
                    const auto p = a + (b - a) * ((float) k / (float) steps);
                    const auto column = (int) std::floor (p.x / m.size), row = (int) std::floor (p.y / m.size);
                    for (int y = std::max (0, row - 1); y <= std::min (rows - 1, row + 1); ++y)
                        for (int x = std::max (0, column - 1); x <= std::min (columns - 1, column + 1); ++x)
                        {
                            auto& d = nearest[(size_t) (y * columns + x)];
                            d = std::min (d, distanceToSquare (p, x, y, m.size));
                        }
                }
            }
            int missing = 0, extra = 0;
            for (int row = 0; row < rows; ++row)
                for (int column = 0; column < columns; ++column)
                {
                    const auto d = nearest[(size_t) (row * columns + column)];
                    if (d < m.margin - 0.06f && ! squares.marked (column, row))
                        ++missing;
                    if (squares.marked (column, row) && d > m.margin * std::sqrt (2.0f) + 0.06f)
                        ++extra;
                }
            EXPECT_EQ (missing, 0) << m.what << ", line " << line;
            EXPECT_EQ (extra, 0) << m.what << ", line " << line;
            if (pieces.empty())
            {
                EXPECT_TRUE (squares.isEmpty()) << m.what << ", line " << line;
            }
            points = moved;
        }
    }
}
} // namespace tulvex::test
