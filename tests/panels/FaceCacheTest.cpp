// A panel's face copied from its cached picture must look as the face painted directly, at a zoom
// and position that do not land on whole pixels, and must follow a finish change, in any finish.

#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/PanelBase.h"

#include <gtest/gtest.h>

using tulvex::test::expectAlike;
using tulvex::test::paintLayer;

namespace
{
// A panel on a layer, made in the Aurora finish; the finish in force before comes back at the end.
struct AuroraPanelLayer
{
    struct Finish
    {
        Finish() { tulvex::applyPanelFinish (5); }
        ~Finish() { tulvex::applyPanelFinish (saved); }
        const int saved = tulvex::currentFinish;
    };

    AuroraPanelLayer()
    {
        layer.setSize (420, 500);
        panel.setBounds (37, 19, 300, 432);
        layer.addAndMakeVisible (panel);
    }

    Finish finish; // first: in force before the panel is made
    juce::Component layer;
    tulvex::PanelBase panel { "ATLAS", "MACRO OSCILLATOR", "A" };
};
} // namespace

TEST (FaceCache, CopiedFaceMatchesThePaintedFaceAndFollowsTheFinish)
{
    AuroraPanelLayer scene;
    auto& layer = scene.layer;
    auto& panel = scene.panel;
    panel.onPresetMenu = [] (tulvex::PanelBase&) {};

    for (const auto finish : { 5, 4 }) // Aurora and Blueprint
    {
        tulvex::applyPanelFinish (finish);
        for (const auto scale : { 1.0f, 0.63f, 1.37f })
        {
            const auto what = "finish " + juce::String (finish) + " scale " + juce::String (scale);
            const auto direct = paintLayer (layer, scale, false);
            const auto rendersBefore = panel.faceCache.renders;
            const auto copied = paintLayer (layer, scale, true);
            EXPECT_EQ (panel.faceCache.renders, rendersBefore + 1) << what;
            expectAlike (direct, copied, what);

            // Painted again unchanged: the picture is reused.
            expectAlike (direct, paintLayer (layer, scale, true), "again, " + what);
            EXPECT_EQ (panel.faceCache.renders, rendersBefore + 1) << what;
        }
    }
    tulvex::applyPanelFinish (5);

    // Another finish paints its own picture afresh, and so does the way back to Aurora.
    paintLayer (layer, 0.63f, true);
    const auto rendersBefore = panel.faceCache.renders;
    tulvex::applyPanelFinish (2);
    expectAlike (paintLayer (layer, 0.63f, false), paintLayer (layer, 0.63f, true), "other finish");
    EXPECT_EQ (panel.faceCache.renders, rendersBefore + 1);
    tulvex::applyPanelFinish (5);
    tulvex::lookColours.faceTop = juce::Colour (0xff403020); // a face colour alone changes the look too
    expectAlike (paintLayer (layer, 0.63f, false), paintLayer (layer, 0.63f, true), "back to Aurora");
    EXPECT_EQ (panel.faceCache.renders, rendersBefore + 2);
}

// In the rack's layer the face is written into the layer's image itself where the clip covers
// whole pixels: level for level what the renderer's copy and blend give, for any sub-pixel
// placement and any part of the layer being redrawn (areas that cut through the face and its rim).
TEST (FaceCache, FaceWrittenIntoTheLayerIsTheRenderersCopy)
{
    AuroraPanelLayer scene;
    auto& layer = scene.layer;
    auto& panel = scene.panel;

    const std::vector<juce::RectangleList<int>> areas {
        juce::RectangleList<int> ({ 0, 0, 600, 700 }),
        [] {
            juce::RectangleList<int> list ({ 10, 5, 60, 90 }); // across the top left corner
            list.add ({ 100, 200, 150, 40 });                  // inside
            list.add ({ 200, 380, 300, 200 });                 // across the bottom right corner
            return list;
        }(),
    };
    for (const auto scale : { 1.0f, 0.63f, 0.9f, 1.37f })
        for (size_t a = 0; a < areas.size(); ++a)
        {
            const auto before = panel.faceCache.directDraws;
            const auto written = paintLayer (layer, scale, true, true, &areas[a]);
            const auto copied = paintLayer (layer, scale, true, false, &areas[a]);
            EXPECT_EQ (tulvex::test::differenceOf (written, copied).largest, 0) << "scale " << scale << " area " << a;
            EXPECT_EQ (panel.faceCache.directDraws, before + 1) << "scale " << scale << " area " << a;
        }
}

// The pixels a face notes as set outright while it is written into the layer hold the same values
// whatever the layer held before, at any scale and sub-pixel placement; they take in all of the
// face but a rim for its rounded corners and antialiased edge.
TEST (FaceCache, PixelsNotedAsSetDoNotDependOnWhatLayUnder)
{
    AuroraPanelLayer scene;
    auto& layer = scene.layer;
    auto& panel = scene.panel;

    const auto paintOver = [&layer] (float scale, juce::Colour before, juce::RectangleList<int>& noted) {
        juce::Image image (juce::Image::RGB, (int) std::ceil ((float) layer.getWidth() * scale),
                           (int) std::ceil ((float) layer.getHeight() * scale), false, juce::SoftwareImageType());
        image.clear (image.getBounds(), before);
        const tulvex::FaceCache::SetPixels set (image);
        {
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (scale));
            const tulvex::ScopedPixelGrid grid (layer, scale, image, juce::RectangleList<int> (image.getBounds()), g);
            layer.paintEntireComponent (g, true);
        }
        noted = set.area;
        return image;
    };
    for (const auto scale : { 1.0f, 0.63f, 0.9f, 1.37f })
    {
        juce::RectangleList<int> overBlack, overWhite;
        const auto black = paintOver (scale, juce::Colours::black, overBlack);
        const auto white = paintOver (scale, juce::Colours::white, overWhite);
        EXPECT_EQ (overBlack.getBounds(), overWhite.getBounds()) << "scale " << scale;
        int unlike = 0;
        for (const auto& r : overBlack)
            for (auto y = r.getY(); y < r.getBottom(); ++y)
                for (auto x = r.getX(); x < r.getRight(); ++x)
                    unlike += black.getPixelAt (x, y) != white.getPixelAt (x, y) ? 1 : 0;
        EXPECT_EQ (unlike, 0) << "scale " << scale;
        const auto inside = (panel.getBounds().toFloat() * scale).getSmallestIntegerContainer().reduced (8);
        EXPECT_TRUE (overBlack.containsRectangle (inside))
            << "scale " << scale << ": " << overBlack.getBounds().toString() << " vs " << inside.toString();
    }
}
