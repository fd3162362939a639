#include "editor/ChangedSquares.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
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
