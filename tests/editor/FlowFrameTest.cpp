// The overlay's frame: squares brought up to date only where stale, and marks filled only there.

#include "editor/FlowFrame.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{
int whitePixels (const juce::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
    return count;
}
} // namespace

TEST (FlowFrame, MarksFillOnlyStaleSquaresAndKeptOutlinesFollowTheFrameSize)
{
    const juce::Image black (juce::Image::RGB, 400, 96, true);
    juce::Path bar; // 80 x 20 px, across the squares from x = 300 to 380
    bar.addRectangle (300.0f, 10.0f, 80.0f, 20.0f);
    std::shared_ptr<const OutlineSpans> kept;
    const auto drawBar = [&] (MarkTarget& marks) { marks.fill (bar, juce::Colours::white, &kept); };

    FlowFrame frame;
    frame.fit (400, 96, 1.0f);
    frame.refresh ({ 0, 0, 400, 96 }, black, drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), 80 * 20);

    // Only the square x 352..383, y 0..31 goes stale: the bar is filled again there alone, over a
    // picture under it that is now grey.
    juce::Image grey (juce::Image::RGB, 400, 96, false);
    grey.clear (grey.getBounds(), juce::Colour (0xff404040));
    frame.invalidate ({ 360, 0, 1, 1 });
    frame.refresh ({ 0, 0, 400, 96 }, grey, drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), 80 * 20);
    EXPECT_EQ (frame.getImage().getPixelAt (370, 5), juce::Colour (0xff404040));
    EXPECT_EQ (frame.getImage().getPixelAt (340, 5), juce::Colours::black);
    EXPECT_EQ (frame.getImage().getPixelAt (370, 40), juce::Colours::black);

    // The frame shrinks to 340 px at the same scale: only the bar's first 40 px lie inside it (a
    // table made for the wider frame would run past the rows' ends into the next rows).
    frame.fit (340, 96, 1.0f);
    frame.refresh ({ 0, 0, 340, 96 }, juce::Image (juce::Image::RGB, 340, 96, true), drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), 40 * 20);

    // Back to its width: the bar is made again for this frame and shows whole.
    frame.fit (400, 96, 1.0f);
    frame.refresh ({ 0, 0, 400, 96 }, black, drawBar);
    EXPECT_EQ (whitePixels (frame.getImage()), 80 * 20);
}

} // namespace tulvex::test
