/*
 * Checks the global look state that applyPanelFinish and applyCableStyle set, and the colours
 * TulvexLookAndFeel reads from it. Finish and cable indices are clamped to their tables. A finish
 * fills lookColours, faceStyle and finishAmount, and bumps finishRevision on every call. A chosen
 * cable style stays in place across finish changes. All tests share this process-wide state, so
 * the fixture puts back a fixed cable style and finish after each test, and no test depends on the
 * order they run in.
 */
#include "editor/TulvexLookAndFeel.h"
#include "panels/LookColours.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

using tulvex::lookColours;

namespace
{
// Exists only for its TearDown: every test here changes global look state that later tests would
// otherwise inherit.
struct LookReset : ::testing::Test
{
    void TearDown() override
    {
        tulvex::applyCableStyle (5);
        tulvex::applyPanelFinish (4);
    }
};

// Raw ARGB values let EXPECT_EQ compare whole six-colour arrays and print them as numbers.
std::array<juce::uint32, 6> argbOf (const std::array<juce::Colour, 6>& colours)
{
    std::array<juce::uint32, 6> values {};
    for (size_t i = 0; i < colours.size(); ++i)
        values[i] = colours[i].getARGB();
    return values;
}
} // namespace

TEST_F (LookReset, FinishIndexIsClampedToTheTable)
{
    struct Case
    {
        int index, selected;
        juce::uint32 faceTop, accent;
    };
    // -3 clamps to index 0 and 40 clamps to 16, so 16 is taken as the last finish; 9 is in range
    // and stays.
    const Case cases[] = {
        { -3, 0, 0xffdedcd7, 0xff3d72b4 },  // Spaceship Silver
        { 40, 16, 0xff101a10, 0xff8fff3a }, // Abduction Beam
        { 9, 9, 0xff2a2c30, 0xffe23c3c },   // Carbon
    };
    for (const auto& c : cases)
    {
        tulvex::applyPanelFinish (c.index);
        EXPECT_EQ (tulvex::currentFinish, c.selected) << c.index;
        EXPECT_EQ (lookColours.faceTop.getARGB(), c.faceTop) << c.index;
        EXPECT_EQ (lookColours.accent.getARGB(), c.accent) << c.index;
    }
}

TEST_F (LookReset, FinishFillsFaceStyleAmountAndDerivedColours)
{
    // The counter runs across tests, so only its increase from this starting value is checked.
    const auto revision = tulvex::finishRevision;
    tulvex::applyPanelFinish (14); // Xenoglyph: glyph texture
    EXPECT_EQ (tulvex::faceStyle, 3);
    EXPECT_FLOAT_EQ (tulvex::finishAmount, 0.22f);
    EXPECT_EQ (tulvex::finishRevision, revision + 1);

    // Applying the same finish again still counts, so textures rebuild.
    tulvex::applyPanelFinish (14);
    // A second call with the same index still adds one, giving revision + 2.
    EXPECT_EQ (tulvex::finishRevision, revision + 2);

    // faceMiddle halfway between 0x1b2b26 and 0x101d19; warmCap: gate 0x58e0a0 moved 45 % toward
    // 0xb43a32, worked by hand per channel.
    EXPECT_NEAR (lookColours.faceMiddle.getRed(), (0x1b + 0x10) / 2.0, 1.0);
    EXPECT_NEAR (lookColours.faceMiddle.getGreen(), (0x2b + 0x1d) / 2.0, 1.0);
    // Red 0x58 + 0.45 × (0xb4 − 0x58) = 88 + 41.4 = 129.4.
    EXPECT_NEAR (lookColours.warmCap.getRed(), 0x58 + 0.45 * (0xb4 - 0x58), 1.0);
    EXPECT_NEAR (lookColours.warmCap.getGreen(), 0xe0 + 0.45 * (0x3a - 0xe0), 1.0);
    EXPECT_NEAR (lookColours.warmCap.getBlue(), 0xa0 + 0.45 * (0x32 - 0xa0), 1.0);
    EXPECT_LT (lookColours.knobCapDark.getBrightness(), juce::Colour (0xffa8c8b8).getBrightness());
}

TEST_F (LookReset, CableStyleSurvivesFinishChanges)
{
    const std::array<juce::uint32, 6> highlighter { 0xffff3ea5, 0xff2ee6d6, 0xffb4ff3a,
                                                    0xffff9a2e, 0xff7a5aff, 0xffffe83a };
    const std::array<juce::uint32, 6> brass { 0xff164a5e, 0xff7a1f2c, 0xff23303f, 0xff2f6b52, 0xfff2e6c8, 0xff4a2360 };

    tulvex::applyCableStyle (3);
    tulvex::applyPanelFinish (7);
    EXPECT_EQ (argbOf (lookColours.cableColours), highlighter);
    tulvex::applyPanelFinish (1);
    EXPECT_EQ (argbOf (lookColours.cableColours), highlighter);

    tulvex::applyPanelFinish (7);
    tulvex::applyCableStyle (0); // "Match the finish" shows the finish's own cables at once
    EXPECT_EQ (argbOf (lookColours.cableColours), brass);

    // Cable styles clamp too: -2 gives 0 and 99 gives 6.
    tulvex::applyCableStyle (-2);
    EXPECT_EQ (tulvex::currentCableStyle, 0);
    tulvex::applyCableStyle (99);
    EXPECT_EQ (tulvex::currentCableStyle, 6);
    EXPECT_EQ (lookColours.cableColours[1].getARGB(), 0xffcfe8ffu); // "Copper + ice"
}

TEST_F (LookReset, HighlightedMenuTextContrastsWithTheAccent)
{
    tulvex::TulvexLookAndFeel lookAndFeel;
    struct Case
    {
        int finish;
        juce::Colour expected;
    };
    // A light accent expects black highlighted text and a dark one expects white.
    const Case cases[] = {
        { 4, juce::Colours::black },  // Blueprint: white accent
        { 6, juce::Colours::white },  // Chrome: dark blue accent 0x2f6ea8
        { 16, juce::Colours::black }, // Abduction Beam: bright green
        { 11, juce::Colours::black }, // Oxblood: gold 0xd8a24a
        { 8, juce::Colours::white },  // Copper: dark copper 0xa8532a
        { 7, juce::Colours::black },  // Brass: gold 0xb8862c
    };
    for (const auto& c : cases)
    {
        tulvex::applyPanelFinish (c.finish);
        // Called after each finish, before findColour is queried, so the colours under test are
        // those of the new finish.
        lookAndFeel.applyColours();
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedTextColourId), c.expected) << c.finish;
        EXPECT_EQ (lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId), lookColours.accent);
        EXPECT_EQ (lookAndFeel.findColour (juce::TextButton::buttonOnColourId), lookColours.gateColour);
    }
}

TEST_F (LookReset, KnobCapRoles)
{
    tulvex::applyPanelFinish (0);
    using LnF = tulvex::TulvexLookAndFeel;
    // An empty role and the unknown role 9 both fall back to knobCap.
    EXPECT_EQ (LnF::capColourForRole ({}), lookColours.knobCap);
    EXPECT_EQ (LnF::capColourForRole (1), lookColours.warmCap);
    EXPECT_EQ (LnF::capColourForRole (2), lookColours.knobCapMuted);
    EXPECT_EQ (LnF::capColourForRole (3), lookColours.knobCapDark);
    EXPECT_EQ (LnF::capColourForRole (4), lookColours.gateColour);
    EXPECT_EQ (LnF::capColourForRole (9), lookColours.knobCap);
}

TEST_F (LookReset, RotaryKnobDrawsItsPointerAtThePosition)
{
    tulvex::applyPanelFinish (4);
    tulvex::TulvexLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 64, 64);

    // Pointer straight up (angle 0) and straight right (pi/2): r = 30, R = 24, pointer drawn to
    // 0.95 R from the centre (32, 32).
    const auto drawAt = [&] (float angle) {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        // Position 0.5 between angle − 1 and angle + 1 puts the pointer exactly at angle.
        lookAndFeel.drawRotarySlider (g, 0, 0, 64, 64, 0.5f, angle - 1.0f, angle + 1.0f, knob);
        return image;
    };
    const auto capIsLight = lookColours.knobCap.getPerceivedBrightness() > 0.75f;
    const auto pointerColour = capIsLight ? juce::Colour (0xff17171a) : juce::Colours::white;

    const auto up = drawAt (0.0f);
    // 20 px above the centre lies within the pointer's reach of 0.95 × 24 = 22.8 px; at angle 0
    // the point 20 px to the right must not hold the pointer.
    EXPECT_TRUE (tulvex::test::coloursClose (up.getPixelAt (32, 32 - 20), pointerColour, 40));
    EXPECT_FALSE (tulvex::test::coloursClose (up.getPixelAt (32 + 20, 32), pointerColour, 40));

    const auto right = drawAt (juce::MathConstants<float>::halfPi);
    EXPECT_TRUE (tulvex::test::coloursClose (right.getPixelAt (32 + 20, 32), pointerColour, 40));
    knob.setLookAndFeel (nullptr);
}
