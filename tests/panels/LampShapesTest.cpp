// A lamp's shapes filled straight into an RGB image must be the renderer's own fill of each
// shape's edge table, through a clip of the area drawn, in order: exactly, at every level (glow
// reach), transform and area, and again after the level moved (the still shapes drawn from what
// was kept of them).

#include "panels/widgets/LampShapes.h"

#include <gtest/gtest.h>

namespace
{
juce::Path ellipse (juce::Rectangle<float> r)
{
    juce::Path p;
    p.addEllipse (r);
    return p;
}

// The renderer's fill of the lamp's shapes (glow, body, face, highlight, rim) into `area`.
void fillAsTheRenderer (juce::Image& image, juce::Rectangle<float> lamp, float glowReach,
                        const juce::AffineTransform& transform,
                        const std::array<juce::Colour, tulvex::LampShapes::numShapes>& colours,
                        juce::Rectangle<int> area)
{
    const auto side = juce::jmax (lamp.getWidth() - 3.2f, 0.0f);
    const auto inner = lamp.reduced (1.6f);
    juce::Path ring;
    ring.addEllipse (lamp.expanded (0.5f));
    ring.addEllipse (lamp.reduced (0.5f));
    ring.setUsingNonZeroWinding (false);
    const juce::Path paths[] = {
        glowReach > 0.0f ? ellipse (lamp.expanded (glowReach)) : juce::Path(),
        ellipse (lamp),
        ellipse ({ inner.getX(), inner.getY(), side, side }),
        ellipse ({ inner.getX() + 0.22f * side, inner.getY() + 0.15f * side, 0.3f * side, 0.22f * side }),
        ring,
    };
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (size_t s = 0; s < std::size (paths); ++s)
    {
        if (paths[s].isEmpty())
            continue;
        juce::EdgeTable table (image.getBounds(), paths[s], transform);
        table.clipToRectangle (area);
        juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelRGB, false> fill (pixels,
                                                                                           colours[s].getPixelARGB());
        table.iterate (fill);
    }
}

juce::Image background (int size)
{
    juce::Image image (juce::Image::RGB, size, size, false, juce::SoftwareImageType());
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            image.setPixelAt (x, y,
                              juce::Colour ((juce::uint8) (40 + 5 * x), (juce::uint8) (90 + 3 * y), (juce::uint8) 70));
    return image;
}
} // namespace

TEST (LampShapes, FillsEachShapeAsTheRendererFillsItsEdgeTable)
{
    struct Case
    {
        juce::Rectangle<float> lamp;
        juce::AffineTransform transform;
    };
    const Case cases[] = {
        { { 5.0f, 5.0f, 14.0f, 14.0f }, juce::AffineTransform::scale (0.63f).translated (3.17f, 2.4f) },
        { { 5.0f, 5.0f, 12.0f, 12.0f }, juce::AffineTransform::scale (1.37f).translated (0.5f, 1.25f) },
        { { 1.0f, 1.0f, 10.0f, 10.0f }, juce::AffineTransform::scale (0.9f).translated (6.03f, 4.71f) },
        { { 5.0f, 5.0f, 20.0f, 20.0f }, juce::AffineTransform::scale (1.0f) },
    };
    // Levels in the order a lamp may go through them: each new glow, and one shown before.
    const float reaches[] = { 0.0f, 4.5f, 2.6f, 3.3f, 0.0f, 4.5f };
    const juce::Colour lampColour (0xffd8402e);
    // One lamp through every case: a new size or place builds what it keeps again.
    tulvex::LampShapes shapes;
    for (const auto& c : cases)
    {
        for (const auto reach : reaches)
        {
            shapes.setShape (c.lamp, reach, c.transform);
            const auto level = reach / 4.5f;
            shapes.colours = { lampColour.withAlpha (level * 0.45f), juce::Colour (0xff3c3c40),
                               juce::Colour (0xff33100c).interpolatedWith (lampColour, level),
                               juce::Colours::white.withAlpha (level * 0.45f + 0.22f), juce::Colour (0xff26262a) };
            const auto reachBox = shapes.reach();
            // The whole lamp, and boxes cutting through it as a redraw of part of the rack does.
            const juce::Rectangle<int> areas[] = { reachBox,
                                                   reachBox.withTrimmedLeft (reachBox.getWidth() / 2),
                                                   reachBox.reduced (3).withHeight (4),
                                                   { reachBox.getCentreX() - 1, reachBox.getY(), 3, 40 } };
            for (const auto& area : areas)
            {
                auto drawn = background (48);
                {
                    const juce::Image::BitmapData pixels (drawn, juce::Image::BitmapData::readWrite);
                    shapes.drawInto (pixels, area);
                }
                auto expected = background (48);
                fillAsTheRenderer (expected, c.lamp, reach, c.transform, shapes.colours,
                                   area.getIntersection (reachBox));
                int differing = 0;
                for (int y = 0; y < 48; ++y)
                    for (int x = 0; x < 48; ++x)
                        differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                EXPECT_EQ (differing, 0) << c.lamp.toString() << " reach " << reach << " area " << area.toString();
            }
        }
    }
}
