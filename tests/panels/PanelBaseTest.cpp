#include "editor/GuiTestSupport.h"
#include "panels/BlankPanel.h"
#include "panels/LookColours.h"
#include "panels/PanelBase.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::rightButton;

namespace
{
struct PanelTest : ::testing::Test
{
    void SetUp() override { tulvex::applyPanelFinish (4); }
    void TearDown() override { tulvex::applyPanelFinish (4); }

    static juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
    }
};

// The face gradient at height y of a 432 px panel, away from texture lines and the vignette.
juce::Colour faceAt (const tulvex::PanelFinish& finish, float y)
{
    return juce::Colour (finish.faceTop).interpolatedWith (juce::Colour (finish.faceBottom), y / 432.0f);
}

// The same under the vignette of a 300 x 432 panel: black growing linearly to 20 % from the
// centre (150, 216) to the corner distance 263.
juce::Colour vignettedFaceAt (const tulvex::PanelFinish& finish, float x, float y)
{
    const auto distance = std::hypot (x - 150.0f, y - 216.0f);
    return faceAt (finish, y).interpolatedWith (juce::Colours::black, 0.2f * distance / std::hypot (150.0f, 216.0f));
}
} // namespace

TEST_F (PanelTest, PresetBoxFollowsThePanelWidth)
{
    struct Case
    {
        int width;
        juce::Rectangle<int> box;
    };
    const Case cases[] = {
        { 300, { 178, 10, 100, 16 } }, // w / 3 = 100
        { 600, { 474, 10, 104, 16 } }, // capped at 104
        { 150, { 70, 10, 58, 16 } },   // raised to 58
    };
    for (const auto& c : cases)
        EXPECT_EQ (tulvex::PanelBase::presetBoxBounds (c.width), c.box) << c.width;
}

TEST_F (PanelTest, FacePixelsTakeTheFinishColours)
{
    // x = 149 lies between the brushed texture's lines (white at even x, black at x = 3 mod 4).
    for (const int finish : { 4, 0, 9 })
    {
        tulvex::applyPanelFinish (finish);
        tulvex::PanelBase panel ("PRISM", "TRIPLE MORPHING FILTER", "A");
        panel.setSize (300, 432);
        const auto image = snapshot (panel);
        const auto& row = tulvex::panelFinishes[(size_t) finish];
        EXPECT_TRUE (coloursClose (image.getPixelAt (149, 216), faceAt (row, 216.5f), 3))
            << finish << " " << image.getPixelAt (149, 216).toDisplayString (false);
        EXPECT_TRUE (coloursClose (image.getPixelAt (149, 300), vignettedFaceAt (row, 149.5f, 300.5f), 3)) << finish;

        // The screw head at (11, 11) is the same on every finish.
        EXPECT_TRUE (coloursClose (image.getPixelAt (11, 13), juce::Colour (0xffc3c2bd), 12)) << finish;
    }
}

TEST_F (PanelTest, HeaderTextAndMakerLineOnlyWithATitle)
{
    // Blueprint ink is near white on a dark blue face: count ink-like pixels in the header band
    // and the maker line.
    const auto inkPixels = [] (const juce::Image& image, juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return count;
    };

    tulvex::PanelBase titled ("PRISM", "TRIPLE MORPHING FILTER", "A");
    tulvex::PanelBase untitled ({}, {}, {});
    for (auto* panel : { &titled, &untitled })
        panel->setSize (300, 432);

    const auto withTitle = snapshot (titled), withoutTitle = snapshot (untitled);
    const juce::Rectangle<int> headerText (22, 12, 200, 12), maker (100, 419, 100, 8);
    EXPECT_GT (inkPixels (withTitle, headerText), 20);
    EXPECT_EQ (inkPixels (withoutTitle, headerText), 0);
    EXPECT_EQ (inkPixels (withoutTitle, maker), 0);
}

TEST_F (PanelTest, AnimBadgeIsDrawnInTheAccent)
{
    tulvex::PanelBase panel ("ORBIT", "TWELVE-STAGE CIRCULAR SEQUENCER", "B");
    panel.setSize (600, 432);
    EXPECT_FALSE (coloursClose (snapshot (panel).getPixelAt (600 - 62, 32), juce::Colours::white, 30));
    panel.animBadge = true;
    // The badge (w - 66, 30, 54, 14) is filled with Blueprint's white accent at 95 %; its left
    // edge stays clear of the "ANIM" text.
    EXPECT_TRUE (coloursClose (snapshot (panel).getPixelAt (600 - 62, 32), juce::Colours::white, 30));
}

TEST_F (PanelTest, MouseRoutingOfHeaderAndBody)
{
    tulvex::PanelBase panel ("DOPPLER", "FREQUENCY SHIFTER", "A");
    panel.setSize (300, 432);
    std::vector<int> dragPhases;
    int presetMenus = 0, contextMenus = 0;
    panel.onModuleDrag = [&] (tulvex::PanelBase&, int phase, juce::Point<int>) { dragPhases.push_back (phase); };
    panel.onContextMenu = [&] (tulvex::PanelBase&) { ++contextMenus; };

    // A release without a header press calls nothing.
    panel.mouseUp (mouseEventAt (panel, { 40, 20 }, leftButton));
    EXPECT_TRUE (dragPhases.empty());

    // A right press in the header without a preset hook does nothing, never the context menu.
    panel.mouseDown (mouseEventAt (panel, { 40, 20 }, rightButton));
    EXPECT_EQ (contextMenus, 0);

    panel.onPresetMenu = [&] (tulvex::PanelBase&) { ++presetMenus; };
    panel.mouseDown (mouseEventAt (panel, { 40, 20 }, rightButton));
    EXPECT_EQ (presetMenus, 1);
    panel.mouseDown (mouseEventAt (panel, { 200, 18 }, leftButton)); // inside the preset box
    EXPECT_EQ (presetMenus, 2);
    EXPECT_TRUE (dragPhases.empty());

    panel.mouseDown (mouseEventAt (panel, { 40, 20 }, leftButton));
    panel.mouseDrag (mouseEventAt (panel, { 60, 30 }, leftButton, true));
    panel.mouseUp (mouseEventAt (panel, { 80, 30 }, leftButton, true));
    EXPECT_EQ (dragPhases, (std::vector<int> { 0, 1, 2 }));
    EXPECT_FALSE (panel.moving);

    // Body: a right press opens the context menu, a left press nothing.
    panel.mouseDown (mouseEventAt (panel, { 150, 38 }, rightButton));
    panel.mouseDown (mouseEventAt (panel, { 150, 200 }, leftButton));
    EXPECT_EQ (contextMenus, 1);
    EXPECT_EQ (dragPhases.size(), 3u);

    // Hovering the preset box lights it.
    panel.mouseMove (mouseEventAt (panel, { 180, 12 }, {}));
    EXPECT_TRUE (panel.presetHover);
    panel.mouseExit (mouseEventAt (panel, { 180, 60 }, {}));
    EXPECT_FALSE (panel.presetHover);
}

TEST_F (PanelTest, FinishChangeRebuildsTheTexture)
{
    tulvex::PanelBase panel ("ATLAS", "MACRO OSCILLATOR", "A");
    panel.setSize (300, 432);
    const auto* first = panel.finishTexture().getPixelData();
    EXPECT_EQ (panel.finishTexture().getPixelData(), first); // cached
    tulvex::applyPanelFinish (tulvex::currentFinish);        // same finish, new revision
    const auto rebuilt = panel.finishTexture();
    EXPECT_EQ (rebuilt.getWidth(), 300);
    EXPECT_NE (rebuilt.getPixelData(), first);
    panel.setSize (600, 432);
    EXPECT_EQ (panel.finishTexture().getWidth(), 600);
}

TEST_F (PanelTest, GridTextureLinesSitWhereTheStyleSaysInTheAccent)
{
    tulvex::applyPanelFinish (15); // Reactor Core: grid, accent 0x3affd0
    tulvex::PanelBase panel ("SPECTRA", "SIXTEEN-BAND FILTER BANK", "A");
    panel.setSize (300, 432);
    const auto& texture = panel.finishTexture();
    // Horizontal line y = 58 at alpha 0.55 over the 0.1 band; vertical line x = 160 at 0.3.
    EXPECT_NEAR (texture.getPixelAt (100, 58).getFloatAlpha(), 0.55f + 0.1f * 0.45f, 0.02f);
    EXPECT_NEAR (texture.getPixelAt (100, 58).withAlpha (1.0f).getRed(), 0x3a, 1);
    EXPECT_NEAR (texture.getPixelAt (160, 120).getFloatAlpha(), 0.3f + 0.07f * 0.7f, 0.02f);
    EXPECT_EQ (texture.getPixelAt (100, 120).getAlpha(), 0);
}

TEST_F (PanelTest, BlankPanelHexagonsAndPrompt)
{
    const auto render = [this] (int finish, bool withCallback) {
        tulvex::applyPanelFinish (finish);
        tulvex::BlankPanel blank;
        blank.setSize (300, 432);
        if (withCallback)
            blank.onAddModule = [] {};
        return snapshot (blank);
    };

    // The upper hexagon's right edge is vertical at x = 150 + 44 sin 60 = 188.1, its centre at
    // y = 0.3 x 432: the pixel there is the accent at 85 % over the face.
    for (const int finish : { 4, 3, 0 })
    {
        const auto& row = tulvex::panelFinishes[(size_t) finish];
        const auto expected = faceAt (row, 130.0f).interpolatedWith (juce::Colour (row.accent), 0.85f);
        EXPECT_TRUE (coloursClose (render (finish, false).getPixelAt (188, 130), expected, 8))
            << finish << " " << render (finish, false).getPixelAt (188, 130).toDisplayString (false);
    }

    // "+ ADD MODULE" (Blueprint's near-white ink) appears only with an add callback.
    const auto inkInPrompt = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 205; y < 221; ++y) // left half of the text, clear of the hexagons
            for (int x = 60; x < 138; ++x)
                count += coloursClose (image.getPixelAt (x, y), juce::Colour (0xffe6eef8), 20) ? 1 : 0;
        return count;
    };
    EXPECT_GT (inkInPrompt (render (4, true)), 30);
    EXPECT_EQ (inkInPrompt (render (4, false)), 0);
}

TEST_F (PanelTest, BlankPanelAddsOnlyOnAPlainClick)
{
    tulvex::BlankPanel blank;
    blank.setSize (300, 432);
    int adds = 0;

    blank.mouseUp (mouseEventAt (blank, { 150, 200 }, leftButton)); // no callback yet: nothing
    blank.onAddModule = [&] { ++adds; };
    blank.mouseUp (mouseEventAt (blank, { 150, 200 }, leftButton, true)); // dragged
    blank.mouseUp (mouseEventAt (blank, { 150, 200 }, rightButton));
    EXPECT_EQ (adds, 0);
    blank.mouseUp (mouseEventAt (blank, { 150, 200 }, leftButton));
    EXPECT_EQ (adds, 1);
}
