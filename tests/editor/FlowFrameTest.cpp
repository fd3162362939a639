// The overlay's frame: squares brought up to date only where stale, and marks filled only there.

#include "editor/FlowFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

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

} // namespace tulvex::test
