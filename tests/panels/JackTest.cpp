#include "editor/GuiTestSupport.h"
#include "panels/LookColours.h"
#include "panels/widgets/Jack.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::rightButton;

namespace
{
// Records every gesture as text, in order.
struct RecordingHost : tulvex::CableHost
{
    bool shouldShowHints() override { return hints; }
    void jackPressed (tulvex::Jack& jack) override { calls.add ("pressed " + jack.label); }
    void jackDragged (juce::Point<int>) override { calls.add ("dragged"); }
    void jackDragEnded (juce::Point<int>) override { calls.add ("ended"); }
    void jackRightClicked (tulvex::Jack& jack) override { calls.add ("right " + jack.label); }

    bool hints = true;
    juce::StringArray calls;
};

juce::Colour pixel (tulvex::Jack& jack, int x, int y)
{
    return jack.createComponentSnapshot (jack.getLocalBounds()).getPixelAt (x, y);
}

struct JackTest : ::testing::Test
{
    void TearDown() override { tulvex::applyPanelFinish (4); }
};
} // namespace

TEST_F (JackTest, GesturesGoToTheHost)
{
    RecordingHost host;
    tulvex::Jack jack (&host, 3, 1, true, 0, "OUT");
    EXPECT_EQ (jack.getBounds(), juce::Rectangle<int> (0, 0, 34, 40));
    EXPECT_EQ (jack.plugPoint(), juce::Point<float> (17.0f, 13.0f));

    // A right press only asks to remove; its drags still report, its release nothing.
    jack.mouseDown (mouseEventAt (jack, { 17, 13 }, rightButton));
    jack.mouseDrag (mouseEventAt (jack, { 30, 13 }, rightButton, true));
    jack.mouseUp (mouseEventAt (jack, { 30, 13 }, rightButton, true));
    EXPECT_EQ (host.calls, juce::StringArray ("right OUT", "dragged"));

    host.calls.clear();
    jack.mouseDown (mouseEventAt (jack, { 17, 13 }, leftButton));
    jack.mouseDrag (mouseEventAt (jack, { 30, 13 }, leftButton, true));
    jack.mouseUp (mouseEventAt (jack, { 30, 13 }, leftButton, true));
    EXPECT_EQ (host.calls, juce::StringArray ("pressed OUT", "dragged", "ended"));
}

TEST_F (JackTest, DirectionTagsFollowTheHostsHintSetting)
{
    // (24, 13) lies inside the tag box (7..27, 8..18) beside its text, and on the socket body
    // of a round input (between the hole, radius 4.2, and the ring, from radius 8.7).
    RecordingHost host;
    tulvex::Jack input (&host, 0, 0, false, 0, "IN");
    tulvex::Jack output (&host, 0, 0, true, 0, "OUT");

    EXPECT_TRUE (coloursClose (pixel (input, 24, 13), juce::Colour (0xff11151c), 4));
    EXPECT_TRUE (coloursClose (pixel (output, 24, 13), juce::Colours::white, 4));

    host.hints = false; // read again at each paint
    EXPECT_TRUE (coloursClose (pixel (input, 24, 13), juce::Colour (0xff2a2a2e), 4));
}

TEST_F (JackTest, RoundSocketsTakeTheFinishColoursAndAudioNutsStayGrey)
{
    RecordingHost host;
    host.hints = false;
    tulvex::Jack cv (&host, 0, 0, false, 0, "CV");
    tulvex::Jack gate (&host, 0, 1, false, 2, "GATE");
    tulvex::Jack audio (&host, 0, 2, false, 1, "IN");

    // (17, 3): inside the 2.6 px ring of radius 10 around (17, 13), above the nut's flat top.
    for (const int finish : { 4, 9 })
    {
        tulvex::applyPanelFinish (finish);
        EXPECT_TRUE (
            coloursClose (pixel (cv, 17, 3), juce::Colour (tulvex::panelFinishes[(size_t) finish].cvColour), 6))
            << finish;
        EXPECT_TRUE (
            coloursClose (pixel (gate, 17, 3), juce::Colour (tulvex::panelFinishes[(size_t) finish].gateColour), 6))
            << finish;
        // The audio socket's hole is black under any finish.
        EXPECT_TRUE (coloursClose (pixel (audio, 17, 13), juce::Colours::black, 2)) << finish;
    }
}
