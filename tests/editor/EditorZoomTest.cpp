/*
 * Checks how the editor picks, keeps and changes its zoom, and how its drawer buttons and rack
 * chrome follow the visible area. Each test builds an EditorRig, often seeding properties in the
 * processor's parameter state before the editor opens. The test then reads back the editor's
 * fields, its size, its buttons and the stored state. The zoom lives in that state, so it survives
 * a reopen, and the expected fits are worked from the fixed test screen size.
 */
#include "editor/GuiTestSupport.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;

namespace
{
// The Xvfb screen of the GUI tests is 1920 x 1080; an editor that is not on the desktop has no
// window frame of its own, so the default one applies.
constexpr double availableWidth = 1920 - 8, availableHeight = 1080 - 34;

// Written with no undo manager, before the rig builds the editor, so the editor finds this zoom
// when it opens.
void setZoomState (TulvexProcessor& p, double zoom)
{
    p.parameters.state.setProperty ("zoom", zoom, nullptr);
}
} // namespace

TEST (EditorZoom, FirstOpenFitsTheScreenCappedAtOne)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    // Default rack: 24 spaces, module drawer open, COMPUTER drawer closed -> 2036 x 1830.
    const auto fit = std::min (availableHeight / 1830.0, availableWidth / 2036.0);
    // Height limits the fit: 1046 / 1830 ≈ 0.5716 against 1912 / 2036 ≈ 0.939. The size is then
    // 2036 × 0.5716 ≈ 1163.75, rounded to 1164, by 1046.
    EXPECT_NEAR (editor.zoom, fit, 1e-9);
    EXPECT_NEAR ((double) rig.state()["zoom"], fit, 1e-9);
    EXPECT_EQ (editor.getWidth(), std::min (juce::roundToInt (2036 * fit), (int) availableWidth));
    EXPECT_EQ (editor.getHeight(), std::min (juce::roundToInt (1830 * fit), (int) availableHeight));

    // A 4-space rack (1712 x 498) would fit at 1912 / 1712 and opens at 1.0.
    EditorRig small (
        [] (TulvexProcessor& p) { p.parameters.state.getChildWithName ("CABINET").setProperty ("size", 4, nullptr); });
    // The fit would be min(1912 / 1712 ≈ 1.117, 1046 / 498 ≈ 2.1), and the first-open fit is
    // capped at 1.0.
    EXPECT_DOUBLE_EQ (small.editor->zoom, 1.0);
}

TEST (EditorZoom, StoredZoomIsKept)
{
    EditorRig rig ([] (TulvexProcessor& p) { setZoomState (p, 0.4); });
    EXPECT_DOUBLE_EQ (rig.editor->zoom, 0.4);
    EXPECT_EQ (rig.editor->getWidth(), juce::roundToInt (2036 * 0.4));

    EditorRig outOfRange ([] (TulvexProcessor& p) { setZoomState (p, 9.0); });
    // A stored zoom beyond the upper limit is clamped to 3.0 rather than refitted.
    EXPECT_DOUBLE_EQ (outOfRange.editor->zoom, 3.0);
}

TEST (EditorZoom, ButtonsStepByFifteenPercentWithinLimitsAndNoUndoStep)
{
    struct Case
    {
        double start;
        bool zoomIn;
        double stored;
    };
    // Zooming in multiplies by 1.15 and zooming out divides by it, then the limits clamp the
    // result: 2.9 × 1.15 = 3.335 becomes 3.0, and 0.26 / 1.15 ≈ 0.226 becomes 0.25.
    const Case cases[] = {
        { 2.9, true, 3.0 },
        { 0.26, false, 0.25 },
        { 1.0, true, 1.15 },
        { 1.0, false, 1.0 / 1.15 },
    };
    for (const auto& c : cases)
    {
        EditorRig rig ([&] (TulvexProcessor& p) { setZoomState (p, c.start); });
        const auto steps = rig.processor->getUndoRevision();
        auto& button = c.zoomIn ? rig.editor->zoomInButton : rig.editor->zoomOutButton;
        button.onClick();
        EXPECT_NEAR ((double) rig.state()["zoom"], c.stored, 1e-12) << c.start;
        EXPECT_NEAR (rig.editor->zoom, c.stored, 1e-12);
        // A zoom change must not count as an undoable edit.
        EXPECT_EQ (rig.processor->getUndoRevision(), steps);
    }
}

TEST (EditorZoom, FitButtonAndContentTransform)
{
    EditorRig rig ([] (TulvexProcessor& p) { setZoomState (p, 0.3); });
    rig.editor->fitButton.onClick();
    const auto fit = std::min (availableHeight / 1830.0, availableWidth / 2036.0);
    EXPECT_NEAR (rig.editor->zoom, fit, 1e-9);
    // The zoom reaches the content as a uniform scale transform, seen on its diagonal.
    const auto transform = rig.editor->content.getTransform();
    EXPECT_NEAR (transform.mat00, fit, 1e-6);
    EXPECT_NEAR (transform.mat11, fit, 1e-6);
}

TEST (EditorZoom, FullScreenOnlyInAResizableWindow)
{
    EditorRig rig ([] (TulvexProcessor& p) { setZoomState (p, 0.5); });
    auto& editor = *rig.editor;
    EXPECT_FALSE (editor.isResizableWindowHost());
    EXPECT_FALSE (editor.fullScreenButton.isEnabled());
    editor.setFullScreen (true);
    // Outside a resizable window, asking for full screen records no zoom to return to.
    EXPECT_DOUBLE_EQ (editor.zoomBeforeFullScreen, 0.0);

    {
        // Not put on the desktop: the test server runs no window manager.
        juce::ResizableWindow window ("Vantorix", false);
        window.setContentNonOwned (&editor, true);
        EXPECT_TRUE (editor.isResizableWindowHost());
        EXPECT_TRUE (editor.fullScreenButton.isEnabled());
        EXPECT_EQ (editor.fullScreenButton.getButtonText(), "FULL");
        // Once detached, the editor is no longer hosted by a resizable window, so the full-screen
        // button is disabled again.
        window.clearContentComponent();
    }
    EXPECT_FALSE (editor.fullScreenButton.isEnabled());
}

TEST (EditorZoom, DrawerButtonsAndChromeFollowTheVisibleArea)
{
    EditorRig rig ([] (TulvexProcessor& p) { setZoomState (p, 0.5); });
    auto& editor = *rig.editor;
    // The viewport's view width is in scaled pixels; at zoom 0.5, doubling gives content pixels.
    const auto visibleWidth = editor.rackViewport.getViewWidth() * 2; // unscaled content pixels

    EXPECT_EQ (editor.computerButton.getX(), visibleWidth - 22);
    EXPECT_EQ (editor.modulesButton.getBounds(), juce::Rectangle<int> (4, 42, 178, 20));
    EXPECT_EQ (editor.modulesButton.getButtonText(), "MODULES");

    editor.computerButton.onClick();
    EXPECT_TRUE ((bool) rig.state()["sysOpen"]);
    EXPECT_EQ (editor.baseWidth, 2036 + 292);
    // Opening the COMPUTER drawer moves the button left by 314 − 22 = 292, the drawer's added
    // width.
    EXPECT_EQ (editor.computerButton.getX(), editor.rackViewport.getViewWidth() * 2 - 314);
    EXPECT_EQ (editor.computerButton.getButtonText(), "COMPUTER");

    editor.modulesButton.onClick();
    EXPECT_FALSE ((bool) rig.state()["shelfOpen"]);
    EXPECT_EQ (editor.modulesButton.getWidth(), 18);
    EXPECT_EQ (editor.modulesButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x25b8));
    EXPECT_EQ (editor.rackChrome.leftInset, 26);
    EXPECT_EQ (editor.rackChrome.rightInset, 318);

    // The chrome hit test lets presses on the rack through and takes the band and strips.
    auto& chrome = editor.rackChrome;
    // Points in the top band and the left strip hit the chrome; a point over the rack falls
    // through to the components below.
    EXPECT_TRUE (chrome.hitTest (500, 10));
    EXPECT_TRUE (chrome.hitTest (10, 300));
    EXPECT_FALSE (chrome.hitTest (500, 300));
}
