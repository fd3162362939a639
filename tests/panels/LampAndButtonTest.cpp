#include "editor/GuiTestSupport.h"
#include "panels/widgets/HoldButton.h"
#include "panels/widgets/Led.h"

#include <gtest/gtest.h>
#include <limits>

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
