// The overlay's frame: squares brought up to date only where stale, and marks filled only there.

#include "editor/FlowFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tulvex::test
{
namespace
{
int whitePixels (const juce::Image& image, int right = 1 << 20)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < std::min (right, image.getWidth()); ++x)
            count += image.getPixelAt (x, y) == juce::Colours::white ? 1 : 0; // fully covered
    return count;
}
} // namespace

TEST (FlowFrame, MarksFillOnlyStaleSquaresAndFollowTheFrameSize)
{
    const juce::Image black (juce::Image::RGB, 400, 96, true);
    // A bar 20 px wide with round ends, across the squares from x = 300 to 380: 60 x 20 px and
    // a disc of radius 10.
    const std::array<juce::Point<float>, 2> bar { juce::Point<float> (310.0f, 20.0f), { 370.0f, 20.0f } };
    MarkRaster::Kept kept;
    const auto drawBar = [&] (MarkTarget& marks) {
        marks.strokeRound (bar.data(), 2, 20.0f, juce::Colours::white, &kept);
    };

    FlowFrame frame;
    frame.fit (400, 96, 1.0f);
    frame.refresh ({ 0, 0, 400, 96 }, black, drawBar);
    const auto whole = whitePixels (frame.getImage());
    // Every pixel inside the straight part, and most of those inside the round ends.
    EXPECT_GE (whole, 60 * 20 + 200);
    EXPECT_LE (whole, 60 * 20 + 314);
    const auto leftPart = whitePixels (frame.getImage(), 340);

    // Only the square x 352..383, y 0..31 goes stale: the bar is filled again there alone, over a
    // picture under it that is now grey.
    juce::Image grey (juce::Image::RGB, 400, 96, false);
    grey.clear (grey.getBounds(), juce::Colour (0xff404040));
    frame.invalidate ({ 360, 0, 1, 1 });
    frame.refresh ({ 0, 0, 400, 96 }, grey, drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), whole);
    EXPECT_EQ (frame.getImage().getPixelAt (370, 5), juce::Colour (0xff404040));
    EXPECT_EQ (frame.getImage().getPixelAt (340, 5), juce::Colours::black);
    EXPECT_EQ (frame.getImage().getPixelAt (370, 40), juce::Colours::black);

    // The frame shrinks to 340 px at the same scale: only the bar's part left of 340 lies inside
    // it (a rasterisation kept for the wider frame would run past the rows' ends into the next
    // rows).
    frame.fit (340, 96, 1.0f);
    frame.refresh ({ 0, 0, 340, 96 }, juce::Image (juce::Image::RGB, 340, 96, true), drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), leftPart);
    EXPECT_EQ (frame.getImage().getPixelAt (2, 21), juce::Colours::black);

    // Back to its width: the bar is made again for this frame and shows whole.
    frame.fit (400, 96, 1.0f);
    frame.refresh ({ 0, 0, 400, 96 }, black, drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), whole);
}

// What lies under the marks is drawn again only where it changed, and kept apart in squares where
// marks move (the next ticks refresh them again): a tick that moves marks alone copies it back
// from there, while a change under the marks reaches every square it touches.
TEST (FlowFrame, KeepsWhatLiesUnderTheMarksOnlyWhereTheyMove)
{
    // 4 x 2 squares of 32 px.
    juce::Image picture (juce::Image::RGB, 128, 64, false);
    picture.clear (picture.getBounds(), juce::Colours::red);
    FlowFrame frame;
    frame.fit (128, 64, 1.0f);

    std::vector<juce::Rectangle<int>> draws; // the bounds of each call's runs
    const FlowFrame::DrawUnder drawUnder = [&] (juce::Image& target, const juce::RectangleList<int>& runs) {
        EXPECT_EQ (&target, &frame.getImage());
        draws.push_back (runs.getBounds());
        for (const auto& run : runs)
            for (int y = run.getY(); y < run.getBottom(); ++y)
                for (int x = run.getX(); x < run.getRight(); ++x)
                    target.setPixelAt (x, y, picture.getPixelAt (x, y));
    };
    const auto noMarks = [] (MarkTarget&) {};
    const auto refresh = [&] {
        draws.clear();
        frame.refresh ({ 0, 0, 128, 64 }, drawUnder, noMarks);
    };
    const auto pixel = [&frame] (int x, int y) { return frame.getImage().getPixelAt (x, y); };

    refresh();
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0], juce::Rectangle<int> (0, 0, 128, 64));
    EXPECT_EQ (pixel (100, 50), juce::Colours::red);

    // Marks moved in the square at (32, 0): nothing was kept there yet, so it is drawn once more.
    frame.invalidate ({ 40, 10, 4, 4 });
    refresh();
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0], juce::Rectangle<int> (32, 0, 32, 32));

    // The picture changes but nothing says so: marks moving again there are laid over the kept
    // copy, not over a new drawing.
    picture.clear (picture.getBounds(), juce::Colours::grey);
    frame.invalidate ({ 40, 10, 4, 4 });
    refresh();
    EXPECT_TRUE (draws.empty());
    EXPECT_EQ (pixel (40, 10), juce::Colours::red);
    EXPECT_EQ (frame.squaresDrawnUnder, 8 + 1);

    // Now the change under the top row is told: every square of it is drawn again, the one where
    // marks move too, and its kept copy follows; the bottom row is not touched.
    frame.invalidateUnder ({ 0, 0, 128, 32 });
    refresh();
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0], juce::Rectangle<int> (0, 0, 128, 32));
    EXPECT_EQ (pixel (40, 10), juce::Colours::grey);
    EXPECT_EQ (pixel (100, 10), juce::Colours::grey);
    EXPECT_EQ (pixel (100, 50), juce::Colours::red);
    picture.clear (picture.getBounds(), juce::Colours::blue);
    frame.invalidate ({ 40, 10, 4, 4 });
    refresh();
    EXPECT_TRUE (draws.empty());
    EXPECT_EQ (pixel (40, 10), juce::Colours::grey);

    // Marks and the picture under them change in one tick: drawn once, then kept.
    frame.invalidate ({ 100, 40, 4, 4 });
    frame.invalidateUnder ({ 0, 32, 128, 32 });
    refresh();
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0], juce::Rectangle<int> (0, 32, 128, 32));
    picture.clear (picture.getBounds(), juce::Colours::green);
    frame.invalidate ({ 100, 40, 4, 4 });
    refresh();
    EXPECT_TRUE (draws.empty());
    EXPECT_EQ (pixel (100, 50), juce::Colours::blue);

    // Made stale whole (the marks may lie elsewhere now): nothing is kept where they moved before.
    frame.invalidateAll();
    frame.invalidateUnder ({ 0, 0, 128, 64 });
    refresh();
    frame.invalidate ({ 100, 40, 4, 4 });
    refresh();
    ASSERT_EQ (draws.size(), 1u);
    EXPECT_EQ (draws[0], juce::Rectangle<int> (96, 32, 32, 32));
}

// A layer blended while squares are brought up to date reaches the pixels of those squares that lie
// inside the area it is given, and no others: not the rest of their rows or columns, nor squares
// that were not stale.
TEST (FlowFrame, ALayerIsBlendedOverTheRefreshedSquaresInsideItsAreaOnly)
{
    const juce::Image black (juce::Image::RGB, 200, 96, true);
    juce::Image layer (juce::Image::ARGB, 200, 96, false);
    layer.clear (layer.getBounds(), juce::Colours::white);
    FlowFrame frame;
    frame.fit (200, 96, 1.0f);
    frame.refresh ({ 0, 0, 200, 96 }, black, [] (MarkTarget&) {});
    // Stale: the two squares x 32..95 of the first row and x 32..63 of the second.
    frame.invalidate ({ 40, 5, 50, 1 });
    frame.invalidate ({ 33, 40, 1, 1 });
    const juce::Rectangle<int> area (40, 10, 50, 30); // across both rows of squares
    frame.refresh ({ 0, 0, 200, 96 }, black, [&] (MarkTarget&) { frame.blendOver (layer, area); });

    juce::RectangleList<int> white (juce::Rectangle<int> (40, 10, 50, 22));
    white.add (juce::Rectangle<int> (40, 32, 24, 8));
    int wrong = 0;
    juce::String first;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 200; ++x)
        {
            const auto expected =
                white.containsPoint (juce::Point<int> (x, y)) ? juce::Colours::white : juce::Colours::black;
            if (frame.getImage().getPixelAt (x, y) != expected && wrong++ == 0)
                first << x << "," << y;
        }
    EXPECT_EQ (wrong, 0) << "first at " << first;
}

} // namespace tulvex::test
