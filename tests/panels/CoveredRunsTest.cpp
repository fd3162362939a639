// A layer of strokes drawn and redrawn a part at a time, blended through its covered runs, must
// look as the renderer draws the whole layer over the same background.

#include "panels/CoveredRuns.h"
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
