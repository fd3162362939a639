// A kept outline hands a filler exactly what its EdgeTable would, and only for the rows asked.

#include "editor/OutlineSpans.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{
// Paints what it is handed into an image, the way the renderer's solid filler would.
juce::Image paintWith (
    const std::function<void (juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelRGB, false>&)>& iterate)
{
    juce::Image image (juce::Image::RGB, 120, 90, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelRGB, false> filler (
        pixels, juce::Colour (0xb0e0a040).getPixelARGB());
    iterate (filler);
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b, int top = 0, int bottom = 90)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace

TEST (OutlineSpans, ReplaysTheTableExactlyAndOnlyTheRowsAsked)
{
    // An antialiased curve with a gap in its rows (two pieces, one above the other) and a solid
    // disc: partial pixels, full runs and empty rows.
    juce::Path outline;
    outline.startNewSubPath (5.3f, 8.7f);
    outline.quadraticTo (60.0f, 40.0f, 110.2f, 12.4f);
    juce::PathStrokeType (4.3f).createStrokedPath (outline, outline);
    outline.addEllipse (30.5f, 55.25f, 24.0f, 24.0f);
    const juce::Rectangle<int> bounds (0, 0, 120, 90);
    const juce::EdgeTable table (bounds, outline, {});
    const OutlineSpans spans (table);
    EXPECT_EQ (spans.getBounds(), bounds);

    const auto direct = paintWith ([&] (auto& filler) { table.iterate (filler); });
    const auto replayed = paintWith ([&] (auto& filler) { spans.iterateRows (0, 90, filler); });
    EXPECT_GT (differingPixels (direct, juce::Image (juce::Image::RGB, 120, 90, true)), 400);
    EXPECT_EQ (differingPixels (direct, replayed), 0);

    // Rows 20..63 alone (asked for a wider range than the outline has at both ends too): they
    // match, and nothing lands outside them.
    const auto band = paintWith ([&] (auto& filler) { spans.iterateRows (20, 64, filler); });
    EXPECT_EQ (differingPixels (direct, band, 20, 64), 0);
    const juce::Image black (juce::Image::RGB, 120, 90, true);
    EXPECT_EQ (differingPixels (band, black, 0, 20) + differingPixels (band, black, 64, 90), 0);
    EXPECT_GT (differingPixels (direct, black, 64, 90), 0);
    const auto outside = paintWith ([&] (auto& filler) { spans.iterateRows (-40, 0, filler); });
    EXPECT_EQ (differingPixels (outside, black), 0);
}

} // namespace tulvex::test
