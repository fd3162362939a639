#include "editor/CableDrawing.h"
#include "editor/CableOverlay.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;

namespace
{
// An overlay of 400 x 300 with one cable from (40, 50) to (200, 50), and optionally a second one
// lower down.
struct OverlayRig
{
    explicit OverlayRig (bool second = false)
    {
        overlay.setSize (400, 300);
        overlay.views.push_back (
            view ({ 40.0f, 50.0f }, { 200.0f, 50.0f }, juce::Colour (0xff2080e0), { 0, 0, 1, 0, 2 }));
        if (second)
            overlay.views.push_back (
                view ({ 40.0f, 150.0f }, { 200.0f, 150.0f }, juce::Colour (0xffe04020), { 0, 1, 1, 1, 3 }));
    }

    static tulvex::CableView view (juce::Point<float> a, juce::Point<float> b, juce::Colour colour, tulvex::Cable cable)
    {
        tulvex::CableView v;
        v.start = a;
        v.end = b;
        v.colour = colour;
        v.cable = cable;
        return v;
    }

    juce::Image snapshot (float scale)
    {
        return overlay.createComponentSnapshot (overlay.getLocalBounds(), true, scale);
    }

    tulvex::CableOverlay overlay;
};

// The curve's midpoint worked out by hand: the sag is 0.16 x 160 + 26 = 51.6 below the ends
// (room enough above the bottom), both control points at y = 101.6, so at t = 0.5
// y = (50 + 3 x 101.6 + 3 x 101.6 + 50) / 8 = 88.7 and x = 120.
constexpr float midX = 120.0f, midY = 88.7f;
} // namespace

TEST (CableOverlayPaint, CableColourAtItsMidpointAtEveryScale)
{
    for (const auto scale : { 1.0f, 0.5f, 2.0f })
    {
        OverlayRig rig;
        const auto image = rig.snapshot (scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (400 * scale));
        // The core of the cable at its midpoint, a little below the highlight stripe.
        const auto x = juce::roundToInt (midX * scale), y = (int) std::floor ((midY + 0.6f) * scale);
        EXPECT_TRUE (coloursClose (image.getPixelAt (x, y), juce::Colour (0xff2080e0), 24))
            << scale << " " << image.getPixelAt (x, y).toString();
        // Well above the cable and well below its shadow, nothing is drawn.
        EXPECT_EQ (image.getPixelAt (x, juce::roundToInt ((midY - 12.0f) * scale)).getAlpha(), 0) << scale;
        EXPECT_EQ (image.getPixelAt (x, juce::roundToInt ((midY + 14.0f) * scale)).getAlpha(), 0) << scale;
    }
}

TEST (CableOverlayPaint, StillCablesAreDrawnOnceAndRedrawnWhereTheyChange)
{
    OverlayRig rig (true);
    auto& overlay = rig.overlay;
    rig.snapshot (1.0f);
    EXPECT_EQ (overlay.cableLayerDraws, 1);
    rig.snapshot (1.0f);
    EXPECT_EQ (overlay.cableLayerDraws, 1);

    // Selecting the first cable dims the second one: its shadow (5 %), outline and core (22 % each)
    // cover its middle, 1 - 0.95 x 0.78 x 0.78 of full opacity.
    overlay.selectCable (overlay.views[0].cable);
    auto image = rig.snapshot (1.0f);
    EXPECT_EQ (overlay.cableLayerDraws, 2);
    const auto dimmed = image.getPixelAt ((int) midX, (int) (midY + 100.6f));
    EXPECT_NEAR (dimmed.getAlpha(), (1.0f - 0.95f * 0.78f * 0.78f) * 255.0f, 8.0f) << dimmed.toString();
    EXPECT_TRUE (coloursClose (image.getPixelAt ((int) midX, (int) (midY + 0.6f)), juce::Colour (0xff2080e0), 24));

    // A moved plug redraws the old and new areas of its cable only.
    const auto before = tulvex::cableBounds (overlay.views[1].start, overlay.views[1].end);
    overlay.views[1].end = { 300.0f, 150.0f };
    const auto after = tulvex::cableBounds (overlay.views[1].start, overlay.views[1].end);
    rig.snapshot (1.0f);
    EXPECT_EQ (overlay.cableLayerDraws, 3);
    EXPECT_TRUE (overlay.lastLayerDraw.toFloat().contains (before.getUnion (after)));
    EXPECT_LT (overlay.lastLayerDraw.getHeight(), before.getUnion (after).getHeight() + 4);

    // A repaint of a small area draws no more of a new layer than that area.
    rig.snapshot (0.5f);
    EXPECT_EQ (overlay.cableLayerDraws, 4);
    overlay.views[0].colour = juce::Colours::yellow;
    {
        juce::Image part (juce::Image::ARGB, 400, 300, true);
        juce::Graphics g (part);
        g.reduceClipRegion (0, 0, 100, 60);
        overlay.paintEntireComponent (g, false);
    }
    EXPECT_EQ (overlay.cableLayerDraws, 5);
    EXPECT_TRUE (juce::Rectangle<int> (-1, -1, 102, 62).contains (overlay.lastLayerDraw));
}

TEST (CableOverlayPaint, ALayerRedrawnInPartEqualsOneDrawnWhole)
{
    // Twelve crossing cables; then one moves, one goes and one comes, each followed by a repaint
    // that redraws only what changed and what was never drawn. Every pixel must match an overlay drawn from scratch.
    const auto build = [] (tulvex::CableOverlay& overlay) {
        overlay.setSize (400, 300);
        juce::Random rng (99);
        for (int i = 0; i < 12; ++i)
            overlay.views.push_back (OverlayRig::view (
                { rng.nextFloat() * 400.0f, rng.nextFloat() * 200.0f },
                { rng.nextFloat() * 400.0f, rng.nextFloat() * 200.0f },
                juce::Colour (0xff000000 | (juce::uint32) rng.nextInt (0xffffff)), { i, 0, i + 1, 0, i % 6 }));
    };
    const std::function<void (std::vector<tulvex::CableView>&)> edits[] = {
        [] (auto& views) {
            views[3].end = { 60.0f, 40.0f };
        },
        [] (auto& views) { views.erase (views.begin() + 7); },
        [] (auto& views) {
            views.push_back (
                OverlayRig::view ({ 10.0f, 10.0f }, { 90.0f, 30.0f }, juce::Colours::green, { 40, 1, 41, 2, 1 }));
        },
    };
    for (const auto scale : { 1.0f, 0.5f })
    {
        tulvex::CableOverlay patched;
        build (patched);
        // Only the top left quarter is painted first; the rest of the layer waits for a repaint.
        patched.createComponentSnapshot ({ 0, 0, 200, 150 }, true, scale);
        for (const auto& edit : edits)
        {
            edit (patched.views);
            const auto image = patched.createComponentSnapshot (patched.getLocalBounds(), true, scale);

            tulvex::CableOverlay fresh;
            fresh.setSize (400, 300);
            fresh.views = patched.views;
            const auto expected = fresh.createComponentSnapshot (fresh.getLocalBounds(), true, scale);
            int differing = 0, worst = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    const auto a = image.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                    const auto d =
                        juce::jmax (std::abs (a.getAlpha() - b.getAlpha()), std::abs (a.getRed() - b.getRed()),
                                    std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
                    differing += d > 0 ? 1 : 0;
                    worst = juce::jmax (worst, d);
                }
            // The renderer rounds coverage a little differently inside a clip: two steps at most.
            EXPECT_LE (worst, 2) << scale << ", pixels differing: " << differing;
        }
        EXPECT_EQ (patched.cableLayerDraws, 4) << scale;
    }
}
