#include "editor/DriftLayer.h"

#include <gtest/gtest.h>

#include <functional>

namespace tulvex::test
{
namespace
{

using Drawing = std::function<void (juce::Graphics&, const AuroraColours&)>;

constexpr int size = 96;

juce::Image drawnAt (const Drawing& draw, const AuroraColours& colours)
{
    juce::Image image (juce::Image::RGB, size, size, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff20242a));
    draw (g, colours);
    return image;
}

// Measured as the rack's layer measures: one drawing per colour moved to black or white.
DriftLayer measure (const Drawing& draw, const AuroraColours& at, std::initializer_list<AuroraColours> checks = {})
{
    DriftLayer layer;
    layer.begin (drawnAt (draw, at), at);
    for (size_t k = 0; k < at.size(); ++k)
    {
        auto moved = at;
        moved[k] = at[k].getPerceivedBrightness() > 0.75f ? juce::Colours::white : juce::Colours::black;
        layer.addProbe ((int) k, moved[k], drawnAt (draw, moved));
    }
    layer.finish();
    for (const auto& c : checks)
        layer.check (drawnAt (draw, c), c, 2);
    layer.endMeasuring();
    return layer;
}

// The largest channel difference over the tiles the layer does not draw anew.
int largestDifference (const DriftLayer& layer, const juce::Image& a, const juce::Image& b)
{
    int largest = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const auto tile = (y / DriftLayer::tileSize) * layer.tilesAcross() + x / DriftLayer::tileSize;
            if (layer.drawnAnew (tile))
                continue;
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                  std::abs (p.getBlue() - q.getBlue()));
        }
    return largest;
}

int tileAt (const DriftLayer& layer, int x, int y)
{
    return (y / DriftLayer::tileSize) * layer.tilesAcross() + x / DriftLayer::tileSize;
}

// Shapes as the panels draw them: antialiased fills, a cap's gradient between a colour's brighter
// and darker forms, thin lines and text, a translucent colour over another.
void drawWidgets (juce::Graphics& g, const AuroraColours& c)
{
    g.setGradientFill (
        juce::ColourGradient (c[0].brighter (0.25f), 10.0f, 10.0f, c[0].darker (0.2f), 40.0f, 40.0f, true));
    g.fillEllipse (8.3f, 8.6f, 33.0f, 33.0f);
    g.setColour (c[0].darker (0.6f));
    g.drawEllipse (8.3f, 8.6f, 33.0f, 33.0f, 1.0f);
    g.setColour (c[1]);
    g.fillRoundedRectangle (52.4f, 10.2f, 30.0f, 14.0f, 3.0f);
    g.setColour (c[3]);
    g.drawLine (4.0f, 60.5f, 90.0f, 66.2f, 1.2f);
    g.setFont (11.0f);
    g.drawText ("LEVEL", 50, 40, 40, 14, juce::Justification::centred);
    g.setColour (c[2].withAlpha (0.6f));
    g.fillEllipse (20.0f, 70.0f, 18.0f, 18.0f);
    g.setColour (c[4].withAlpha (0.5f));
    g.fillEllipse (28.0f, 72.0f, 18.0f, 18.0f);
}

} // namespace

// A drawing that blends its colours (as every panel does) is written for colours all along the
// drift as a fresh drawing shows it, within a level or two of rounding, with AVX2 and without
// alike.
TEST (DriftLayer, DrawingsThatBlendTheirColoursFollowTheWholeDrift)
{
    const auto at = auroraColoursAt (0.1f);
    const auto layer = measure (drawWidgets, at);
    ASSERT_TRUE (layer.isKept());
    EXPECT_GT (layer.keptPixels(), 1000);
    for (int t = 0; t < layer.tilesAcross() * layer.tilesDown(); ++t)
        EXPECT_FALSE (layer.drawnAnew (t)) << "tile " << t;
    for (float phase = 0.0f; phase < 1.0f; phase += 0.05f)
    {
        const auto colours = auroraColoursAt (phase);
        auto written = drawnAt (drawWidgets, at);
        layer.apply (written, colours, {});
        EXPECT_LE (largestDifference (layer, written, drawnAt (drawWidgets, colours)), 2) << "phase " << phase;

        auto narrow = drawnAt (drawWidgets, at);
        DriftLayer::useAvx2 = false;
        layer.apply (narrow, colours, {});
        DriftLayer::useAvx2 = true;
        EXPECT_EQ (largestDifference (layer, written, narrow), 0) << "phase " << phase;
    }
    // The background holds no drifting pixel.
    EXPECT_FALSE (layer.holdsDrift (tileAt (layer, 90, 90)));
}

// What a drifting colour decides rather than blends (a pointer dark on a bright cap, else white),
// and a pixel of three drifting colours, cannot be written from weights: the checks drawn along the
// drift find those tiles, which are drawn anew, and the others still follow.
TEST (DriftLayer, TilesThatDoNotFollowASumAreDrawnAnew)
{
    const auto pointer = [] (juce::Graphics& g, const AuroraColours& c) {
        drawWidgets (g, c);
        g.setColour (c[0].getPerceivedBrightness() > 0.75f ? juce::Colour (0xff17171a) : juce::Colours::white);
        g.fillRect (70, 70, 3, 12);
        g.setColour (c[1].withAlpha (0.5f));
        g.fillRect (4, 40, 6, 6);
        g.setColour (c[2].withAlpha (0.5f));
        g.fillRect (4, 40, 6, 6);
        g.setColour (c[3].withAlpha (0.5f));
        g.fillRect (4, 40, 6, 6);
    };
    auto at = auroraColoursAt (0.1f);
    auto bright = at;
    bright[0] = juce::Colour (0xffe8f0e8);
    const auto layer = measure (pointer, at, { auroraColoursAt (0.6f), bright });
    EXPECT_TRUE (layer.drawnAnew (tileAt (layer, 71, 75))) << "the pointer";
    EXPECT_TRUE (layer.drawnAnew (tileAt (layer, 6, 42))) << "three colours";
    EXPECT_FALSE (layer.drawnAnew (tileAt (layer, 60, 15)));
    for (const auto& colours : { auroraColoursAt (0.35f), bright })
    {
        auto written = drawnAt (pointer, at);
        layer.apply (written, colours, {});
        EXPECT_LE (largestDifference (layer, written, drawnAt (pointer, colours)), 2);
    }
}

// Tiles marked to skip keep their pixels; `follows` tells a tile whose kept pixels were drawn over
// (a lamp's glow) from one left as measured, within the area asked about.
TEST (DriftLayer, SkippedTilesAreLeftAndPixelsDrawnOverNoLongerFollow)
{
    const auto at = auroraColoursAt (0.2f);
    const auto layer = measure (drawWidgets, at);
    const auto later = auroraColoursAt (0.7f);
    std::vector<uint8_t> skip ((size_t) (layer.tilesAcross() * layer.tilesDown()), 0);
    const auto capTile = tileAt (layer, 20, 20);
    skip[(size_t) capTile] = 1;
    auto written = drawnAt (drawWidgets, at);
    const auto before = written.createCopy();
    layer.apply (written, later, skip);
    EXPECT_EQ (written.getPixelAt (20, 20), before.getPixelAt (20, 20));
    EXPECT_NE (written.getPixelAt (60, 15), before.getPixelAt (60, 15));

    const auto labelTile = tileAt (layer, 60, 15);
    auto shown = drawnAt (drawWidgets, later);
    EXPECT_TRUE (layer.follows (shown, later, labelTile, shown.getBounds(), 1));
    {
        juce::Graphics g (shown);
        g.setColour (juce::Colours::orange.withAlpha (0.4f));
        g.fillEllipse (54.0f, 8.0f, 10.0f, 10.0f);
    }
    EXPECT_FALSE (layer.follows (shown, later, labelTile, shown.getBounds(), 1));
    // Outside the area asked about the glow is not looked at.
    EXPECT_TRUE (layer.follows (shown, later, labelTile, { 70, 0, 26, 32 }, 1));
}

} // namespace tulvex::test
