/*
 * Checks rack geometry against worked numbers: computeRackGeometry for stored size and drawer
 * states, the placing of spaces in rows of six, and the zoom helpers clampZoom, availableArea and
 * fitZoomFor. Each row of geometryCases gives a stored size and two drawer flags together with the
 * spaces, rows, rack height and base size expected. One test calls the function directly; the
 * other builds an EditorRig from the same state at zoom 0.5 and compares the editor's fields.
 */
#include "editor/GuiTestSupport.h"
#include "editor/RackGeometry.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;

namespace
{
// One case: the stored size and drawer flags, then the values expected back.
struct GeometryCase
{
    int storedSize;
    bool shelfOpen, computerOpen;
    int spaces, rows, rackHeight, baseWidth, baseHeight;
};

// rows x 444 + 40 for the rack, + 14 below it; width max(1712, margin + 300 per column + drawer).
const GeometryCase geometryCases[] = {
    { 4, true, false, 4, 1, 484, 1712, 498 },    // 198 + 1200 + 38 = 1436 -> 1712
    { 24, true, true, 24, 4, 1816, 2328, 1830 }, // 198 + 1800 + 330
    { 30, true, true, 24, 4, 1816, 2328, 1830 }, // drawn as 24
    { 2, true, false, 4, 1, 484, 1712, 498 },    // drawn as 4
    { 12, false, false, 12, 2, 928, 1876, 942 }, // 38 + 1800 + 38
    { 7, false, true, 7, 2, 928, 2168, 942 },    // 38 + 1800 + 330
};
} // namespace

TEST (RackGeometry, SizesFollowRackSizeAndDrawers)
{
    for (const auto& c : geometryCases)
    {
        const auto g = tulvex::computeRackGeometry (c.storedSize, c.shelfOpen, c.computerOpen);
        EXPECT_EQ (g.spaces, c.spaces) << c.storedSize;
        EXPECT_EQ (g.rows, c.rows) << c.storedSize;
        EXPECT_EQ (g.rackHeight, c.rackHeight) << c.storedSize;
        EXPECT_EQ (g.baseWidth, c.baseWidth) << c.storedSize;
        EXPECT_EQ (g.baseHeight, c.baseHeight) << c.storedSize;
    }
}

TEST (RackGeometry, EditorSurfaceTakesTheGeometryOfItsState)
{
    for (const auto& c : geometryCases)
    {
        EditorRig rig ([&] (TulvexProcessor& p) {
            // The rack size is stored on the state's "CABINET" child, the drawers and zoom on the
            // state itself.
            p.parameters.state.getChildWithName ("CABINET").setProperty ("size", c.storedSize, nullptr);
            p.parameters.state.setProperty ("shelfOpen", c.shelfOpen, nullptr);
            p.parameters.state.setProperty ("sysOpen", c.computerOpen, nullptr);
            p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        });
        auto& editor = *rig.editor;
        EXPECT_EQ (editor.baseWidth, c.baseWidth) << c.storedSize;
        EXPECT_EQ (editor.baseHeight, c.baseHeight) << c.storedSize;
        EXPECT_EQ (editor.content.getBounds(), juce::Rectangle<int> (0, 0, c.baseWidth, c.baseHeight));
        EXPECT_EQ (editor.content.rows, c.rows);
        // Holder sizes are the base sizes at zoom 0.5, rounded; for example 1712 x 498 gives 856 x
        // 249.
        EXPECT_EQ (editor.rackHolder.getWidth(), juce::roundToInt (c.baseWidth * 0.5));
        EXPECT_EQ (editor.rackHolder.getHeight(), juce::roundToInt (c.baseHeight * 0.5));
    }
}

TEST (RackGeometry, SpaceBoundsRunSixToARow)
{
    const auto g = tulvex::computeRackGeometry (24, true, false);
    EXPECT_EQ (g.spaceBounds (0), juce::Rectangle<int> (198, 40, 300, 432));
    // Space 7 is row 7 / 6 = 1, column 1: x = 198 + 300 = 498, y = 40 + 444 = 484.
    EXPECT_EQ (g.spaceBounds (7), juce::Rectangle<int> (498, 484, 300, 432));
    // Space 22 is row 3, column 4, two spaces wide: x = 198 + 1200 = 1398, y = 40 + 3 x 444 =
    // 1372, width 600.
    EXPECT_EQ (g.spaceBounds (22, 2), juce::Rectangle<int> (1398, 1372, 600, 432));
}

TEST (RackGeometry, ZoomClampAndFit)
{
    // 2.9 x 1.15 = 3.335 is held to 3.0, 0.26 / 1.15 is about 0.226 and is raised to 0.25, and 1.2
    // lies between them and is kept.
    EXPECT_DOUBLE_EQ (tulvex::clampZoom (2.9 * 1.15), 3.0);
    EXPECT_DOUBLE_EQ (tulvex::clampZoom (0.26 / 1.15), 0.25);
    EXPECT_DOUBLE_EQ (tulvex::clampZoom (1.2), 1.2);

    // A 1920 x 1040 user area less the default frame (30 top, 4 on the other sides).
    const auto available = tulvex::availableArea ({ 0, 0, 1920, 1040 }, tulvex::defaultWindowFrame());
    EXPECT_EQ (available, juce::Rectangle<int> (4, 30, 1912, 1006));
    // Of the two ratios, 1912 / 2036 and 1006 / 1830, height's is smaller and is the one returned;
    // for 4000 x 500, width's 1912 / 4000 is the smaller.
    EXPECT_NEAR (tulvex::fitZoomFor (available, 2036, 1830), 1006.0 / 1830.0, 1e-12);
    EXPECT_NEAR (tulvex::fitZoomFor (available, 4000, 500), 1912.0 / 4000.0, 1e-12);
}
