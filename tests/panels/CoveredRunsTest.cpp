// A layer of strokes drawn and redrawn a part at a time, blended through its covered runs, must
// look as the renderer draws the whole layer over the same background.

#include "panels/CoveredRuns.h"
#include "panels/PixelBlend.h"
#include "panels/PixelGrid.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
juce::Image background (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff203040), 0.0f, 0.0f, juce::Colour (0xffd0a070),
                                             (float) width, (float) height, false));
    g.fillAll();
    return image;
}

// Cables as the overlay draws them: a faint shadow, then an opaque stroke, at fractional places.
void drawStrokes (juce::Graphics& g, juce::Rectangle<float> box, juce::Colour colour, int seed)
{
    juce::Random rng (seed);
    for (int i = 0; i < 4; ++i)
    {
        juce::Path path;
        path.startNewSubPath (box.getX() + rng.nextFloat() * box.getWidth(), box.getY() + rng.nextFloat() * 9.0f);
        path.quadraticTo (box.getCentreX(), box.getBottom() + 10.0f, box.getX() + rng.nextFloat() * box.getWidth(),
                          box.getY() + rng.nextFloat() * box.getHeight());
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.strokePath (path, juce::PathStrokeType (6.5f), juce::AffineTransform::translation (0.0f, 3.0f));
        g.setColour (colour.withAlpha (i == 3 ? 0.22f : 1.0f));
        g.strokePath (path, juce::PathStrokeType (3.7f));
    }
}

void expectBlendAsRenderer (const tulvex::CoveredRuns& runs, const juce::Image& layer, juce::Rectangle<int> area,
                            const char* step)
{
    const auto under = background (layer.getWidth(), layer.getHeight());
    auto blended = under.createCopy();
    runs.blendOver (layer, blended, area);
    auto drawn = under.createCopy();
    {
        juce::Graphics g (drawn);
        g.reduceClipRegion (area);
        g.drawImageAt (layer, 0, 0);
    }
    juce::String first;
    EXPECT_EQ (tulvex::test::differingPixels (blended, drawn, 0, first), 0) << step << ", first at " << first;
}
} // namespace

TEST (CoveredRuns, ALayerRedrawnInPartsBlendsAsTheRendererDrawsIt)
{
    const juce::Rectangle<int> bounds (0, 0, 151, 93);
    juce::Image layer (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    tulvex::CoveredRuns runs;
    runs.reset (layer.getWidth(), layer.getHeight());
    expectBlendAsRenderer (runs, layer, bounds, "clear layer");

    {
        juce::Graphics g (layer);
        drawStrokes (g, bounds.toFloat(), juce::Colour (0xffe05040), 1);
    }
    runs.update (layer, bounds);
    expectBlendAsRenderer (runs, layer, bounds, "whole layer drawn");

    // Parts cleared and drawn again, as a changed cable redraws its bounds: strokes come, go and
    // meet the runs already there at the part's edges.
    const juce::Rectangle<int> parts[] = { { 40, 20, 50, 41 }, { 0, 0, 9, 93 }, { 77, 50, 74, 43 }, { 60, 10, 1, 60 } };
    int seed = 2;
    for (const auto& part : parts)
    {
        layer.clear (part);
        {
            juce::Graphics g (layer);
            g.reduceClipRegion (part);
            drawStrokes (g, part.toFloat().expanded (20.0f), juce::Colour (0xff40a0e0), seed++);
        }
        runs.update (layer, part);
        expectBlendAsRenderer (runs, layer, bounds, "part redrawn");
    }
    layer.clear ({ 30, 30, 60, 20 });
    runs.update (layer, { 30, 30, 60, 20 });
    expectBlendAsRenderer (runs, layer, bounds, "part cleared");

    // Only an area of the layer, onto a piece of the background of the area's size.
    {
        const juce::Rectangle<int> area (29, 11, 67, 41);
        const auto under = background (area.getWidth(), area.getHeight());
        auto blended = under.createCopy();
        runs.blendOver (layer, area, blended, {});
        auto drawn = under.createCopy();
        juce::Graphics (drawn).drawImageAt (layer, -area.getX(), -area.getY());
        juce::String first;
        EXPECT_EQ (tulvex::test::differingPixels (blended, drawn, 0, first), 0) << "piece, first at " << first;
    }

    // Only an area of the background, its edges inside runs.
    for (const auto& area : { juce::Rectangle<int> (13, 7, 101, 53), juce::Rectangle<int> (50, 0, 1, 93),
                              juce::Rectangle<int> (140, 80, 40, 40) })
        expectBlendAsRenderer (runs, layer, area, "part of the background");
}

namespace
{
// What the blend did before it went by groups of four: blendRow over each covered run of the
// layer's pixels inside the area, found afresh from the pixels (as processors without AVX2 blend,
// a path apart from the AVX2 one).
void blendRunByRun (const juce::Image& layer, juce::Image& to, juce::Rectangle<int> area)
{
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (to, juce::Image::BitmapData::readWrite);
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y));
        auto* into = reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y));
        for (auto x = area.getX(); x < area.getRight();)
        {
            if (from[x].getNativeARGB() == 0)
            {
                ++x;
                continue;
            }
            auto end = x + 1;
            while (end < area.getRight() && from[end].getNativeARGB() != 0)
                ++end;
            tulvex::blendRowWithoutAvx2 (from + x, into + x, end - x);
            x = end;
        }
    }
}

// Random runs 1..70 px long of premultiplied pixels (many opaque, as a cable's core) with clear
// gaps of 1..9 px between them, into `part` of the layer.
void drawRandomRuns (juce::Image& layer, juce::Rectangle<int> part, juce::Random& rng)
{
    const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readWrite);
    for (auto y = part.getY(); y < part.getBottom(); ++y)
    {
        auto* row = reinterpret_cast<juce::PixelARGB*> (data.getLinePointer (y));
        for (auto x = part.getX(); x < part.getRight(); ++x)
            row[x] = juce::PixelARGB (0, 0, 0, 0);
        for (auto x = part.getX() + rng.nextInt (12); x < part.getRight();)
        {
            const auto end = juce::jmin (part.getRight(), x + 1 + rng.nextInt (70));
            for (; x < end; ++x)
            {
                const auto alpha = rng.nextBool() ? 255 : 1 + rng.nextInt (255);
                const auto channel = [&] { return (juce::uint8) rng.nextInt (alpha + 1); };
                row[x] = juce::PixelARGB ((juce::uint8) alpha, channel(), channel(), channel());
            }
            x += 1 + rng.nextInt (9);
        }
    }
}
} // namespace

// A cable layer's runs are blended by groups of four pixels, a row at a time: over squares, runs
// of squares and areas whose edges fall inside groups, of a layer drawn whole and then again in
// parts, the result must be what blending each covered run on its own gave, and so when the
// picture under the layer, and pictures shown in pieces over it, are copied in on the way.
TEST (CoveredRuns, BlendingByGroupsGivesWhatEachRunBlendedGave)
{
    const juce::Rectangle<int> bounds (0, 0, 163, 101); // not whole squares or groups
    juce::Image layer (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
    juce::Random rng (31);
    tulvex::CoveredRuns runs;
    runs.reset (layer.getWidth(), layer.getHeight());
    const juce::Rectangle<int> areas[] = {
        bounds,
        { 32, 32, 32, 32 },  // one square
        { 0, 64, 163, 32 },  // a band of squares, cut at the layer's edge
        { 96, 0, 64, 101 },  // two columns of squares
        { 13, 5, 101, 61 },  // edges inside groups
        { 50, 10, 1, 80 },   // one column of pixels
        { 161, 0, 10, 101 }, // past the right edge
        { 30, 40, 6, 2 },    // shorter than a group, across a group's edge
    };
    const auto under = tulvex::test::randomOpaqueImage (bounds.getWidth(), bounds.getHeight(), 9);
    const auto target = tulvex::test::randomOpaqueImage (bounds.getWidth(), bounds.getHeight(), 10);
    const auto piece = tulvex::test::randomOpaqueImage (bounds.getWidth(), bounds.getHeight(), 12);
    const auto check = [&] (const char* step) {
        for (const auto& area : areas)
        {
            auto grouped = under.createCopy(), expected = under.createCopy();
            runs.blendOver (layer, grouped, area);
            blendRunByRun (layer, expected, area.getIntersection (bounds));
            juce::String first;
            EXPECT_EQ (tulvex::test::differingPixels (grouped, expected, 0, first), 0)
                << step << ", area " << area.toString() << ", first at " << first;

            // The same with the picture under the layer copied in row by row on the way.
            auto copied = target.createCopy();
            runs.copyAndBlendOver (layer, under, copied, area);
            auto expectedCopy = target.createCopy();
            tulvex::copyPixels (expected, area.getIntersection (bounds).getPosition(), expectedCopy,
                                area.getIntersection (bounds));
            EXPECT_EQ (tulvex::test::differingPixels (copied, expectedCopy, 0, first), 0)
                << step << ", copied, area " << area.toString() << ", first at " << first;

            // And with pictures shown in pieces of it over what lies under (the later one over
            // the earlier where they meet), the layer blended over them all.
            const std::vector<tulvex::CoveredRuns::Piece> pieces { { &piece, { 0, 20, 40, 101 } },
                                                                   { &under, { 30, 40, 20, 20 } },
                                                                   { &piece, { 120, 0, 43, 40 } } };
            auto withPieces = target.createCopy();
            runs.copyAndBlendOver (layer, under, withPieces, area, pieces);
            auto pictured = under.createCopy();
            for (const auto& p : pieces)
                tulvex::copyPixels (*p.picture, p.area.getIntersection (bounds).getPosition(), pictured,
                                    p.area.getIntersection (bounds));
            blendRunByRun (layer, pictured, area.getIntersection (bounds));
            auto expectedPieces = target.createCopy();
            tulvex::copyPixels (pictured, area.getIntersection (bounds).getPosition(), expectedPieces,
                                area.getIntersection (bounds));
            EXPECT_EQ (tulvex::test::differingPixels (withPieces, expectedPieces, 0, first), 0)
                << step << ", pieces, area " << area.toString() << ", first at " << first;
        }
    };

    drawRandomRuns (layer, bounds, rng);
    runs.update (layer, bounds);
    check ("whole layer");
    // Parts drawn again, as a changed cable's bounds are: their edges cut runs and groups.
    for (const auto& part : { juce::Rectangle<int> (21, 9, 70, 40), juce::Rectangle<int> (0, 50, 5, 51),
                              juce::Rectangle<int> (130, 20, 33, 81), juce::Rectangle<int> (66, 0, 2, 101) })
    {
        drawRandomRuns (layer, part, rng);
        runs.update (layer, part);
        check ("part drawn again");
    }
    layer.clear ({ 40, 30, 80, 30 });
    runs.update (layer, { 40, 30, 80, 30 });
    check ("part cleared");
}
