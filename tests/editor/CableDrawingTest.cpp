/*
 * Tests the cable drawing helpers. cableSag decides how far a cable hangs from its length and the
 * room below it, and cableBounds uses that sag to enclose a cable with its plug ends. drawCable
 * paints the cable, PlugStacker lifts further plugs on one jack, and cableLabel names both ends.
 */
#include "editor/CableDrawing.h"
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;

TEST (CableDrawing, SagGrowsWithLengthAndKeepsClearOfTheBottom)
{
    struct Case
    {
        juce::Point<float> a, b;
        float height, sag;
    };
    // Sag is 0.16 x length + 26, capped by the room below the lower end (height - 12 - its y) but
    // never less than 8 px; the last case has only 3 px of room and still gets 8.
    const Case cases[] = {
        { { 40, 50 }, { 200, 50 }, 400, 51.6f },  // 0.16 * 160 + 26
        { { 0, 0 }, { 300, 400 }, 2000, 106.0f }, // length 500
        { { 40, 50 }, { 200, 50 }, 100, 38.0f },  // room 100 - 12 - 50
        { { 40, 50 }, { 200, 85 }, 100, 8.0f },   // room 3: the smallest sag
    };
    for (const auto& c : cases)
        EXPECT_NEAR (tulvex::cableSag (c.a, c.b, c.height), c.sag, 1.0e-3f) << c.a.toString() << " " << c.height;
}

TEST (CableDrawing, BoundsCoverBothEndsAndTheSag)
{
    // Length 500: 0.16 * 500 + 26 + 400 + 28 = 534 high.
    EXPECT_EQ (tulvex::cableBounds ({ 300, 400 }, { 0, 0 }), juce::Rectangle<float> (-14, -14, 328, 534));
}

TEST (CableDrawing, CableCrossesItsComputedMidpoint)
{
    // A level cable from (40, 50) to (200, 50) with sag 51.6: control points at y 101.6, so the
    // curve's middle (t = 0.5) is at ((40 + 200) / 2, (50 + 6 * 101.6 + 50) / 8) = (120, 88.7),
    // where it runs level; the 4 px core covers rows 86.7..90.7, the highlight ends at 88.3.
    juce::Image image (juce::Image::ARGB, 260, 400, true);
    {
        juce::Graphics g (image);
        tulvex::drawCable (g, { 40, 50 }, { 200, 50 }, juce::Colour (0xff2080e0), 1.0f, 400.0f);
    }
    // Row 89 lies inside the 4 px core around 88.7 and below the highlight, so it shows the plain
    // cable colour. Rows 95 and 80 are outside the cable and stay transparent.
    EXPECT_TRUE (coloursClose (image.getPixelAt (120, 89), juce::Colour (0xff2080e0), 3));
    EXPECT_EQ (image.getPixelAt (120, 95).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (120, 80).getAlpha(), 0);
    // The plug end's dark centre at each end.
    EXPECT_TRUE (coloursClose (image.getPixelAt (40, 50), juce::Colour (0xff141416), 3));
    EXPECT_TRUE (coloursClose (image.getPixelAt (200, 50), juce::Colour (0xff141416), 3));
}

TEST (CableDrawing, FurtherCablesOnAJackPlugThreePixelsHigherEach)
{
    int outputJack = 0, inputJack = 0;
    tulvex::PlugStacker stacker;
    const juce::Point<float> out (100, 200), in (300, 220);
    // Jacks are keyed by address. The first plug on a jack sits at the given point and each
    // further one on the same jack sits 3 px higher, counted separately for each jack.
    EXPECT_EQ (stacker.place (&outputJack, out), juce::Point<float> (100, 200));
    EXPECT_EQ (stacker.place (&inputJack, in), juce::Point<float> (300, 220));
    EXPECT_EQ (stacker.place (&outputJack, out), juce::Point<float> (100, 197));
    EXPECT_EQ (stacker.place (&outputJack, out), juce::Point<float> (100, 194));
    EXPECT_EQ (stacker.place (&inputJack, in), juce::Point<float> (300, 217));
}

TEST (CableDrawing, LabelNamesBothEnds)
{
    // The label puts OUT before the source name and IN before the destination name, joined by a
    // separator.
    EXPECT_EQ (tulvex::cableLabel (juce::String::fromUTF8 ("Pulse B \xc2\xb7 OUT"),
                                   juce::String::fromUTF8 ("Filter A \xc2\xb7 IN")),
               juce::String::fromUTF8 ("OUT Pulse B \xc2\xb7 OUT \xe2\x86\x92 IN Filter A \xc2\xb7 IN"));
}
