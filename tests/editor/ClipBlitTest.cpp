// A picture at device pixels copied onto a clip of rectangles: every pixel of the clip over the
// picture's part gets the picture's pixel, nothing else is touched, and the result is what the
// renderer's own image blit gives.

#include "editor/ClipBlit.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tulvex::test
{
namespace
{
const juce::Colour untouched (0xff123456);

// A picture whose every pixel differs from its neighbours and from `untouched`.
juce::Image patterned (juce::Image::PixelFormat format, int width, int height)
{
    juce::Image image (format, width, height, false, juce::SoftwareImageType());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (
                x, y,
                juce::Colour ((juce::uint8) (x * 7 + y), (juce::uint8) (y * 5 + 1), (juce::uint8) (x ^ y),
                              format == juce::Image::ARGB ? (juce::uint8) (40 + (x + y) % 200) : (juce::uint8) 255));
    return image;
}

juce::Image filledTarget (juce::Image::PixelFormat format)
{
    juce::Image target (format, 300, 200, false, juce::SoftwareImageType());
    target.clear (target.getBounds(), untouched);
    return target;
}

struct Placement
{
    juce::Point<int> origin; // where the picture's pixel (0, 0) lies on the target
    float scale;
    juce::RectangleList<int> clip; // target pixels
};

// Draws `part` of the picture onto the target through blitOntoClip, or through the renderer's own
// blit as the caller would without it.
bool draw (juce::Image& target, const Placement& s, const juce::Image& picture, juce::Rectangle<int> part, bool own,
           const std::function<void (juce::Graphics&)>& narrow = {})
{
    juce::LowLevelGraphicsSoftwareRenderer context (target, s.origin, s.clip);
    juce::Graphics g (context);
    g.addTransform (juce::AffineTransform::scale (s.scale));
    if (narrow != nullptr)
        narrow (g);
    if (! own)
        return blitOntoClip (g, picture, s.scale, part);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        picture.getClippedImage (part),
        juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / s.scale));
    return true;
}
} // namespace

TEST (ClipBlit, DrawsEveryPixelOfTheClipOverThePartAndNoOther)
{
    // Rectangles off the 32-px squares, one inside a single square, neighbours, and some running
    // off the picture and the target.
    juce::RectangleList<int> scattered;
    for (const auto r : { juce::Rectangle<int> (3, 2, 40, 9),
                          { 50, 40, 7, 5 },
                          { 100, 10, 90, 70 },
                          { 190, 10, 5, 70 },
                          { 20, 120, 250, 3 },
                          { 240, 150, 80, 80 },
                          { 0, 190, 300, 10 },
                          { 61, 33, 1, 1 } })
        scattered.add (r);
    struct Case
    {
        const char* name;
        Placement setup;
        juce::Rectangle<int> part; // picture pixels
        juce::Image::PixelFormat targetFormat = juce::Image::RGB;
    };
    const Case cases[] = {
        { "whole pixels", { { 0, 0 }, 1.0f, scattered }, { 0, 0, 260, 180 } },
        { "window scale, shifted", { { 13, 7 }, 0.9f, scattered }, { 0, 0, 260, 180 } },
        { "part of the picture", { { 13, 7 }, 0.9f, scattered }, { 37, 4, 150, 101 } },
        { "picture off the target's corner", { { -20, -9 }, 1.5f, scattered }, { 0, 0, 260, 180 } },
        { "onto an ARGB target", { { 13, 7 }, 0.9f, scattered }, { 5, 0, 200, 180 }, juce::Image::ARGB },
    };
    const auto picture = patterned (juce::Image::RGB, 260, 180);
    for (const auto& c : cases)
    {
        auto target = filledTarget (c.targetFormat);
        ASSERT_TRUE (draw (target, c.setup, picture, c.part, false)) << c.name;
        const auto drawn = (c.part + c.setup.origin).getIntersection (target.getBounds());
        int inside = 0, wrong = 0;
        juce::String first;
        for (int y = 0; y < target.getHeight(); ++y)
            for (int x = 0; x < target.getWidth(); ++x)
            {
                const auto in = drawn.contains (x, y) && c.setup.clip.containsPoint (juce::Point<int> (x, y));
                inside += in ? 1 : 0;
                const auto expected = in ? picture.getPixelAt (x - c.setup.origin.x, y - c.setup.origin.y) : untouched;
                if (target.getPixelAt (x, y) != expected && wrong++ == 0)
                    first << x << "," << y << (in ? " inside" : " outside");
            }
        EXPECT_GT (inside, 1000) << c.name;
        EXPECT_EQ (wrong, 0) << c.name << ": first at " << first;

        auto own = filledTarget (c.targetFormat);
        draw (own, c.setup, picture, c.part, true);
        EXPECT_EQ (unequalPixels (target, own), 0) << c.name;
    }
}

// A picture with transparent parts is blended as the renderer blends it; where the copy would not
// be a plain shift onto rectangles, nothing is drawn and the caller draws the picture itself.
TEST (ClipBlit, BlendsAsTheRendererAndLeavesOtherClipsToTheCaller)
{
    juce::RectangleList<int> clip (juce::Rectangle<int> (10, 10, 200, 150));
    clip.subtract (juce::Rectangle<int> (40, 30, 33, 17));
    const Placement setup { { 13, 7 }, 0.9f, clip };
    struct Case
    {
        const char* name;
        std::function<void (juce::Graphics&)> narrow;
        bool drawn;
    };
    const Case cases[] = {
        { "rectangles", {}, true },
        // Rounded to the nearest pixel as the renderer's low-quality blit places it.
        { "shifted by a fraction of a pixel",
          [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::translation (0.6f, 0.3f)); }, true },
        { "faded", [] (juce::Graphics& g) { g.setOpacity (0.5f); }, false },
        { "cut by a path",
          [] (juce::Graphics& g) {
              juce::Path disc;
              disc.addEllipse (20.0f, 20.0f, 90.0f, 90.0f);
              g.reduceClipRegion (disc);
          },
          false },
        { "turned", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::rotation (0.3f)); }, false },
        { "stretched", [] (juce::Graphics& g) { g.addTransform (juce::AffineTransform::scale (1.2f, 1.0f)); }, false },
    };
    const auto picture = patterned (juce::Image::ARGB, 260, 180);
    for (const auto& c : cases)
    {
        auto target = filledTarget (juce::Image::RGB);
        EXPECT_EQ (draw (target, setup, picture, { 0, 0, 260, 180 }, false, c.narrow), c.drawn) << c.name;
        auto own = filledTarget (juce::Image::RGB);
        if (c.drawn)
            draw (own, setup, picture, { 0, 0, 260, 180 }, true, c.narrow);
        EXPECT_EQ (unequalPixels (target, own), 0) << c.name;
        if (c.drawn)
        {
            EXPECT_NE (target.getPixelAt (100, 100), untouched) << c.name;
        }
    }
}

} // namespace tulvex::test
