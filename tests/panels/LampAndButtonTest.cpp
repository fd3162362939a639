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
