// A panel's face copied from its cached picture must look as the face painted directly, at a zoom
// and position that do not land on whole pixels, and must follow a finish change, in any finish.

#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/PanelBase.h"

#include <gtest/gtest.h>

using tulvex::test::expectAlike;
using tulvex::test::paintLayer;

TEST (FaceCache, CopiedFaceMatchesThePaintedFaceAndFollowsTheFinish)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (5);
    juce::Component layer;
    layer.setSize (420, 500);
    tulvex::PanelBase panel ("ATLAS", "MACRO OSCILLATOR", "A");
    panel.onPresetMenu = [] (tulvex::PanelBase&) {};
    panel.setBounds (37, 19, 300, 432);
    layer.addAndMakeVisible (panel);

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

    tulvex::applyPanelFinish (savedFinish);
}
