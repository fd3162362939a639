#include "editor/GuiTestSupport.h"
#include "panels/LayerPaint.h"
#include "panels/widgets/HoldButton.h"
#include "panels/widgets/LampRepaintBatch.h"
#include "panels/widgets/Led.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

using tulvex::test::coloursClose;

TEST (Led, LevelMixesTheFaceAndAddsAGlow)
{
    tulvex::Led led;
    led.setSize (30, 30); // lamp (5, 5, 20, 20); the face centre (15, 15) is clear of the highlight
    const juce::Colour dark (0xff33100c);
    struct Case
    {
        float level;
        juce::Colour face;
        bool glow;
    };
    const Case cases[] = {
        { 0.0f, dark, false },
        { 0.5f, dark.interpolatedWith (led.colour, 0.5f), true },
        { 1.0f, led.colour, true },
    };
    for (const auto& c : cases)
    {
        led.level = c.level;
        const auto image = led.createComponentSnapshot (led.getLocalBounds());
        EXPECT_TRUE (coloursClose (image.getPixelAt (15, 15), c.face, 3)) << c.level;
        // (2, 15) lies 3 px outside the lamp: reached only by a glow of at least 3.25 px.
        EXPECT_EQ (image.getPixelAt (2, 15).getAlpha() > 10, c.glow) << c.level;
    }
}

// Large lights keep a 5 px glow margin around the lamp; small ones give the margin up first
// (down to 1 px for the rim) so the lamp keeps the size the bounds give it.
TEST (Led, LampTakesTheSizeItsBoundsGive)
{
    struct Case
    {
        int width, height;
        int lamp; // lamp diameter in px
    };
    const Case cases[] = { { 30, 30, 20 }, { 22, 22, 12 }, { 20, 20, 10 }, { 16, 16, 10 },
                           { 12, 12, 10 }, { 8, 8, 6 },    { 40, 12, 10 } };
    for (const auto& c : cases)
    {
        tulvex::Led led;
        led.setSize (c.width, c.height);
        const auto image = led.createComponentSnapshot (led.getLocalBounds());
        const auto opaque = [&image] (int x, int y) { return image.getPixelAt (x, y).getAlpha() > 128; };
        int left = -1, right = -1, top = -1, bottom = -1;
        for (int x = 0; x < c.width; ++x)
            if (opaque (x, c.height / 2))
                right = (left < 0 ? (left = x) : x);
        for (int y = 0; y < c.height; ++y)
            if (opaque (c.width / 2, y))
                bottom = (top < 0 ? (top = y) : y);
        ASSERT_GE (left, 0) << c.width << " x " << c.height;
        EXPECT_NEAR (right - left + 1, c.lamp, 1) << c.width << " x " << c.height;
        EXPECT_NEAR (bottom - top + 1, c.lamp, 1) << c.width << " x " << c.height;
        // Centred in its bounds.
        EXPECT_NEAR (left + right, c.width - 1, 1) << c.width << " x " << c.height;
        EXPECT_NEAR (top + bottom, c.height - 1, 1) << c.width << " x " << c.height;
    }
}

namespace
{
// A lamp alone in a layer, drawn over a face-like background.
struct LampInLayer
{
    juce::Component layer;
    tulvex::Led led;

    LampInLayer (int size, juce::Point<int> at, float level, juce::Colour colour)
    {
        layer.setSize (at.x + size + 6, at.y + size + 6);
        led.setBounds (at.x, at.y, size, size);
        led.level = level;
        led.colour = colour;
        layer.addAndMakeVisible (led);
    }
};
} // namespace

// In the rack's layer the lamp is rasterised into the image by its own routine: it must look as
// the renderer draws the same lamp, at every size, level, colour, scale and sub-pixel position.
// Both fill the same edge tables with the same filler; the tables are built under the transform
// the renderer composes, so they may differ in the last bit of a coordinate: at most one level.
TEST (Led, DrawnIntoTheLayerLooksAsTheRendererDrawsIt)
{
    struct Case
    {
        int size;
        float level;
        juce::Colour colour;
    };
    const Case cases[] = {
        { 24, 0.0f, juce::Colour (0xffd8402e) },  { 24, 1.0f, juce::Colour (0xffd8402e) },
        { 22, 0.5f, juce::Colour (0xff3fd07a) },  { 20, 0.03f, juce::Colour (0xff2e8cd8) },
        { 16, 0.75f, juce::Colour (0xfff0e8d0) }, { 12, 0.9f, juce::Colour (0xffd8402e) },
        { 30, 0.25f, juce::Colour (0x90ffb000) },
    };
    for (const auto& c : cases)
        for (const auto scale : { 0.63f, 0.9f, 1.0f, 1.37f })
            for (const auto at : { juce::Point<int> (3, 3), juce::Point<int> (7, 4), juce::Point<int> (12, 9) })
            {
                LampInLayer scene (c.size, at, c.level, c.colour);
                // The same lamp at other levels after: its kept shapes follow the glow, and a
                // level it showed before (a gate's lamp going on and off) finds its glow kept.
                const float levels[] = { c.level, 0.8f, 0.0f, c.level };
                for (size_t n = 0; n < std::size (levels); ++n)
                {
                    const auto level = levels[n];
                    scene.led.level = level;
                    const auto before = scene.led.directDraws;
                    const auto builds = scene.led.shapes.tableBuilds;
                    const auto drawn = tulvex::test::paintLayer (scene.layer, scale, true, true);
                    const auto rendered = tulvex::test::paintLayer (scene.layer, scale, false);
                    EXPECT_EQ (scene.led.directDraws, before + 1);
                    if (n + 1 == std::size (levels))
                    {
                        EXPECT_EQ (scene.led.shapes.tableBuilds, builds) << "level " << level << " built again";
                    }
                    EXPECT_LE (tulvex::test::differenceOf (drawn, rendered).largest, 1)
                        << c.size << " at level " << level << " after " << c.level << ", scale " << scale << ", "
                        << at.toString();
                }
            }
}

// The rack's layer redraws a box at a time over what lay under it: a box cutting through a lamp
// must leave the layer exactly as drawing it whole does, the glow blended once.
TEST (Led, RedrawingPartOfTheLayerLeavesItAsDrawnWhole)
{
    for (const auto scale : { 0.63f, 0.9f, 1.0f })
    {
        LampInLayer scene (24, { 7, 4 }, 0.9f, juce::Colour (0xffd8402e));
        const auto whole = tulvex::test::paintLayer (scene.layer, scale, true, true);
        const auto centre = (scene.led.getBounds().getCentre().toFloat() * scale).toInt();
        const juce::Rectangle<int> boxes[] = { { 0, 0, centre.x, centre.y },
                                               { centre.x - 3, centre.y - 2, 5, 4 },
                                               { centre.x, 0, 40, whole.getHeight() },
                                               { 0, centre.y + 1, whole.getWidth(), 2 } };
        auto image = whole.createCopy();
        for (const auto& box : boxes)
        {
            // As the layer redraws a box: what lies under it first, then the component clipped to it.
            juce::Graphics g (image);
            g.reduceClipRegion (box);
            g.addTransform (juce::AffineTransform::scale (scale));
            g.fillAll (juce::Colour (0xff2b2018));
            const juce::RectangleList<int> area (box);
            const tulvex::ScopedPixelGrid grid (scene.layer, scale, image, area, g);
            scene.layer.paintEntireComponent (g, true);
        }
        EXPECT_EQ (tulvex::test::differenceOf (image, whole).largest, 0) << "scale " << scale;
    }
}

namespace
{
// Notes the areas a component asks its cached picture to redraw (the component's coordinates).
struct RepaintLog : juce::CachedComponentImage
{
    juce::RectangleList<int> asked;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return false; }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        asked.add (area);
        return true;
    }
    void releaseResources() override {}
};
} // namespace

// A level change repaints the pixels the lamp's glow and face cover at the old level and at the
// new one: every pixel that changed lies in it, and a dim lamp does not ask for the margin its
// glow leaves clear (a widget beside it, such as a selector, is not drawn again).
TEST (Led, ALevelChangeRepaintsWhereItsGlowWasAndIs)
{
    struct Case
    {
        int size;
        float from, to;
        bool withinMargin; // the area asked for keeps off the bounds' outer pixel
    };
    const Case cases[] = {
        { 24, 0.0f, 1.0f, false }, { 24, 1.0f, 0.0f, false }, { 24, 0.9f, 0.3f, false },
        { 24, 0.2f, 0.25f, true }, { 24, 0.03f, 0.0f, true }, { 22, 0.6f, 0.1f, true },
        { 20, 0.0f, 0.5f, true },  { 12, 0.7f, 0.0f, false }, { 30, 0.35f, 0.65f, true },
    };
    for (const auto& c : cases)
        for (const auto scale : { 0.63f, 1.0f, 1.37f })
        {
            LampInLayer scene (c.size, { 7, 4 }, c.from, juce::Colour (0xffd8402e));
            auto* log = new RepaintLog();
            scene.layer.setCachedComponentImage (log);
            scene.layer.setVisible (true);
            const auto before = tulvex::test::paintLayer (scene.layer, scale, true, true);
            log->asked.clear();
            ASSERT_TRUE (scene.led.updateLevel (c.to));
            const auto after = tulvex::test::paintLayer (scene.layer, scale, true, true);
            const auto asked = log->asked.getBounds();
            const auto what = juce::String (c.size) + " from " + juce::String (c.from) + " to " + juce::String (c.to)
                              + " at scale " + juce::String (scale);
            const auto pixels = (asked.toFloat() * scale).getSmallestIntegerContainer();
            int changed = 0;
            for (int y = 0; y < before.getHeight(); ++y)
                for (int x = 0; x < before.getWidth(); ++x)
                    if (before.getPixelAt (x, y).getARGB() != after.getPixelAt (x, y).getARGB())
                    {
                        ++changed;
                        EXPECT_TRUE (pixels.contains (x, y))
                            << what << ": (" << x << ", " << y << ") outside " << pixels.toString();
                    }
            EXPECT_GT (changed, 0) << what;
            EXPECT_TRUE (scene.led.getBounds().contains (asked)) << what << ": " << asked.toString();
            EXPECT_EQ (scene.led.getBounds().reduced (1).contains (asked), c.withinMargin)
                << what << ": " << asked.toString();
            scene.layer.setCachedComponentImage (nullptr);
        }
}

// During the editor's tick the lamps of a panel that change together are repainted when the tick's
// batch closes, those side by side in one box, one far from them in its own; a batch opened
// inside another waits for the outer one.
TEST (Led, LampsChangedInOneBatchRepaintTogetherWhenItCloses)
{
    juce::Component panel;
    panel.setSize (300, 100);
    auto* log = new RepaintLog();
    panel.setCachedComponentImage (log);
    panel.setVisible (true);
    tulvex::Led left, right, far;
    left.setBounds (10, 10, 24, 24);
    right.setBounds (36, 10, 24, 24);
    far.setBounds (240, 60, 24, 24);
    for (auto* led : { &left, &right, &far })
        panel.addAndMakeVisible (led);
    const auto changed = [] (const tulvex::Led& led) {
        // Dark to full: the glow reaches the bounds.
        return led.getBounds();
    };

    for (const auto nested : { false, true })
    {
        for (auto* led : { &left, &right, &far })
            led->level = 0.0f;
        log->asked.clear();
        {
            const tulvex::LampRepaintBatch batch;
            std::optional<tulvex::LampRepaintBatch> inner;
            if (nested)
                inner.emplace();
            for (auto* led : { &left, &right, &far })
                EXPECT_TRUE (led->updateLevel (1.0f));
            inner.reset();
            EXPECT_TRUE (log->asked.isEmpty()) << "nested " << nested;
        }
        std::vector<juce::Rectangle<int>> boxes (log->asked.begin(), log->asked.end());
        ASSERT_EQ (boxes.size(), 2u) << "nested " << nested;
        EXPECT_TRUE (log->asked.containsRectangle (changed (left).getUnion (changed (right))));
        EXPECT_TRUE (log->asked.containsRectangle (changed (far)));
        EXPECT_FALSE (log->asked.intersects (juce::Rectangle<int> (70, 10, 160, 40))) << "nested " << nested;
    }

    // Outside a batch a lamp repaints at once.
    log->asked.clear();
    EXPECT_TRUE (far.updateLevel (0.0f));
    EXPECT_TRUE (log->asked.containsRectangle (changed (far)));
    panel.setCachedComponentImage (nullptr);
}

TEST (Led, RepaintsOnlyForChangesAboveTwoHundredths)
{
    tulvex::Led led;
    EXPECT_FALSE (led.updateLevel (0.015f));
    EXPECT_FLOAT_EQ (led.level, 0.0f);
    EXPECT_TRUE (led.updateLevel (0.5f));
    EXPECT_FLOAT_EQ (led.level, 0.5f);
    EXPECT_TRUE (led.updateLevel (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FLOAT_EQ (led.level, 0.0f);
    bool clicks = true, childClicks = true;
    led.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

TEST (HoldButton, ReportsWhetherItIsDownAtEveryStateChange)
{
    tulvex::HoldButton button ("HOLD");
    std::vector<bool> reports;
    button.onHoldChanged = [&reports] (bool down) { reports.push_back (down); };
    button.setState (juce::Button::buttonOver);
    button.setState (juce::Button::buttonDown);
    button.setState (juce::Button::buttonNormal);
    EXPECT_EQ (reports, (std::vector<bool> { false, true, false }));
}
