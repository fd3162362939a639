// Popups over the rack (hint card, cable list, readout) in the whole editor at its default size:
// they keep to the open part of the visible rack, clear of the toolbar band and the drawers.

#include "editor/GuiTestSupport.h"
#include "modules/WaveformReactor.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// A 12-space rack with an oscillator, an Iris Gate and a filter; no "zoom" stored, so the editor
// opens at its fitting zoom.
std::function<void (TulvexProcessor&)> defaultSizeRack (bool computerDrawerOpen)
{
    return [computerDrawerOpen] (TulvexProcessor& p) {
        storeRack (p, 12, "osc1@0,lpgA@1,fltA@2");
        p.parameters.state.setProperty ("shelfOpen", true, nullptr);
        p.parameters.state.setProperty ("sysOpen", computerDrawerOpen, nullptr);
        const juce::ScopedLock edit (p.graph.editLock);
        p.graph.setCables ({});
    };
}

// The visible rack in overlay coordinates less the toolbar band and both drawer strips.
juce::Rectangle<float> expectedOpenArea (TulvexEditor& editor)
{
    auto area = editor.cableOverlay.getLocalArea (&editor.rackHolder, editor.rackViewport.getViewArea()).toFloat();
    area.removeFromTop (40.0f);
    area.removeFromLeft (editor.shelfOpen ? 186.0f : 26.0f);
    area.removeFromRight (editor.sysOpen ? 318.0f : 26.0f);
    return area;
}

// A popup (overlay coordinates) lies in the open area and, on screen, off every drawer and the
// toolbar.
void expectInOpenArea (TulvexEditor& editor, juce::Rectangle<float> popup, const juce::String& what)
{
    SCOPED_TRACE (what);
    ASSERT_FALSE (popup.isEmpty());
    const auto open = expectedOpenArea (editor);
    EXPECT_GE (popup.getX(), open.getX() - 0.01f);
    EXPECT_GE (popup.getY(), open.getY() - 0.01f);
    EXPECT_LE (popup.getRight(), open.getRight() + 0.01f);
    EXPECT_LE (popup.getBottom(), open.getBottom() + 0.01f);

    const auto onScreen = editor.getLocalArea (&editor.cableOverlay, popup).reduced (1.0f);
    std::vector<juce::Component*> covers { &editor.header, &editor.moduleDrawer, &editor.modulesButton,
                                           &editor.computerButton };
    if (editor.sysOpen)
        covers.push_back (&editor.computerDrawer);
    for (auto* cover : covers)
        EXPECT_FALSE (onScreen.intersects (editor.getLocalArea (cover, cover->getLocalBounds()).toFloat()))
            << cover->getName();
}

TEST (PopupPlacement, HintCardListAndReadoutStayInTheOpenArea)
{
    for (const bool computerDrawerOpen : { false, true })
    {
        SCOPED_TRACE (computerDrawerOpen ? "both drawers open" : "module drawer open");
        EditorRig rig (defaultSizeRack (computerDrawerOpen));
        auto& editor = *rig.editor;
        auto& overlay = editor.cableOverlay;
        ASSERT_TRUE (editor.shelfOpen);
        ASSERT_EQ (editor.sysOpen, computerDrawerOpen);

        // Hint card of a cable dragged from the oscillator's final output.
        auto* osc = editor.findJack (rig.processor->moduleIndexForKey ("osc1"), WaveformReactor::finalOut, true);
        ASSERT_NE (osc, nullptr);
        editor.startCableDrag (osc, nullptr, {});
        ASSERT_FALSE (overlay.suggestions.empty());
        const auto card = overlay.hintCardRect();
        expectInOpenArea (editor, card, "hint card");

        // Its heading is drawn: the card's fill at its top-left corner and bright text where the
        // heading begins, both on the finished picture of the editor.
        const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        const auto toImage = [&] (juce::Point<float> p) { return editor.getLocalPoint (&overlay, p).roundToInt(); };
        const auto corner = toImage (card.getTopLeft() + juce::Point<float> (5.0f, 5.0f));
        EXPECT_TRUE (coloursClose (image.getPixelAt (corner.x, corner.y), juce::Colour (0xff15151a), 30))
            << image.getPixelAt (corner.x, corner.y).toDisplayString (false);
        const auto headingStart = editor.getLocalArea (
            &overlay, juce::Rectangle<float> (card.getX() + 12.0f, card.getY() + 12.0f, 40.0f, 18.0f));
        int bright = 0;
        for (int y = (int) headingStart.getY(); y < (int) headingStart.getBottom(); ++y)
            for (int x = (int) headingStart.getX(); x < (int) headingStart.getRight(); ++x)
                bright += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        EXPECT_GT (bright, 5);
        editor.cancelCableDrag();

        // The list and the readout anchored all over the visible rack, under the chrome too.
        const auto visible = overlay.getLocalArea (&editor.rackHolder, editor.rackViewport.getViewArea()).toFloat();
        const juce::Point<float> anchors[] = {
            visible.getTopLeft() + juce::Point<float> (4.0f, 4.0f),
            visible.getTopRight() + juce::Point<float> (-4.0f, 4.0f),
            visible.getBottomLeft() + juce::Point<float> (4.0f, -4.0f),
            visible.getBottomRight() + juce::Point<float> (-4.0f, -4.0f),
            visible.getCentre(),
            { visible.getX() + 100.0f, visible.getCentreY() },     // in the module drawer
            { visible.getRight() - 150.0f, visible.getCentreY() }, // in the right strip or drawer
        };
        for (const auto anchor : anchors)
        {
            const auto where = anchor.toString();
            CableView first;
            first.start = anchor;
            first.end = anchor + juce::Point<float> (300.0f, 0.0f);
            first.cable = { 1, 0, 2, 0, -1 };
            auto second = first;
            second.cable = { 1, 0, 3, 0, -1 };
            overlay.views = { first, second };

            overlay.flowMode = 2;
            overlay.openCableList (overlay.views, anchor, false);
            expectInOpenArea (editor, overlay.listRect(), "list at " + where);
            overlay.closeCableList();

            overlay.selected = first.cable;
            overlay.readoutAtDestination = false;
            ASSERT_TRUE (overlay.showsReadout());
            expectInOpenArea (editor, overlay.readoutRect(), "readout at " + where);
            overlay.clearSelection();
        }
        overlay.views.clear();
    }
}

} // namespace
} // namespace tulvex::test
