/*
 * Drives the cable overlay's inspect list, delayed chooser, colour swatches, pages and flow
 * cycling with synthetic mouse, key and tick calls on a rig where two cables share one output
 * plug. Each test then checks the rows, the chooser flag, the selection, the processor's cables,
 * the undo revision and the colour. The table test builds a fresh StackRig for every case, so no
 * case sees another's state. The later tests script one longer sequence against a single rig. Some
 * call the editor's mouseDown, keyPressed, refreshCables or refreshFlow rather than the overlay's,
 * to check what reaches the overlay that way.
 */
#include "editor/PatchRig.h"
#include "panels/LookColours.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::PatchRig;
using tulvex::test::rightButton;
using tulvex::test::sameCables;

namespace
{
// Two cables from the first MIDI output (to the first and the second input): its plug holds a
// stack. The overlay is driven with mouse events at overlay points.
struct StackRig : PatchRig
{
    // Both cables start at out0, so views[0].start lies on the shared plug that stackedPlug aims
    // at.
    StackRig()
    {
        dragJack (*out0, *in0);
        dragJack (*out0, *in1);
    }

    tulvex::CableOverlay& overlay() { return rig.editor->cableOverlay; }
    juce::Point<int> stackedPlug() { return overlay().views[0].start.roundToInt(); }
    juce::Point<int> plugOf (tulvex::Jack& jack)
    {
        // plugPoint is in the jack's own coordinates; getLocalPoint converts it into the
        // overlay's, where the events are delivered.
        return overlay().getLocalPoint (&jack, jack.plugPoint()).roundToInt();
    }
    juce::Point<int> rowCentre (int k)
    {
        const auto box = overlay().listRect();
        // Row k's point is 60 px in from the list's left edge and 34 + 38k + 16 px below its top:
        // row 0 lands at top + 50, row 1 at top + 88.
        return juce::Point<float> (box.getX() + 60.0f, box.getY() + 34.0f + 38.0f * (float) k + 16.0f).roundToInt();
    }
    juce::Point<int> swatchCentre (int i)
    {
        // The swatch position is taken from the current list rectangle, so it follows the list
        // wherever it is anchored.
        return tulvex::CableOverlay::swatchBox (overlay().listRect(), i, true).getCentre().roundToInt();
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods = leftButton)
    {
        // Sends only the press, so cases that go on to drag or hold build on whatever state the
        // press leaves in the overlay.
        overlay().mouseDown (mouseEventAt (overlay(), at, mods));
    }
    void click (juce::Point<int> at, juce::ModifierKeys mods = leftButton)
    {
        press (at, mods);
        // The release comes at the pressed point, so the overlay sees no movement.
        overlay().mouseUp (mouseEventAt (overlay(), at, mods));
    }
    void dragFrom (juce::Point<int> at, juce::Point<int> offset)
    {
        press (at);
        // No release follows, so the gesture stays open; a case that needs the release sends its
        // own mouseUp.
        overlay().mouseDrag (mouseEventAt (overlay(), at + offset, leftButton, true));
    }
    // A press held until the chooser's delay has run out.
    void holdStill (juce::Point<int> at)
    {
        press (at);
        // Runs the message loop until pendingChooser clears. If it never does, the expectation
        // fails with the message but the case still goes on to its checks.
        EXPECT_TRUE (tulvex::test::pumpUntil ([this] { return ! overlay().pendingChooser; }))
            << "the chooser's delay never ran out";
    }
};

// Outcome of one case. colourSlot keeps -1 unless the case changes a colour, and only then is the
// colour checked and undone.
struct Expectation
{
    size_t rows;
    bool chooser;
    int selectedInput;                       // index of the selected cable's input among in0/in1, -1 for none
    std::vector<std::pair<int, int>> cables; // (MIDI output, input) pairs after the action
    int steps;                               // undo steps added
    int colourSlot = -1;                     // effective colour of the first cable, when >= 0
};
} // namespace

TEST (CableList, ChooserListAndSwatchActions)
{
    struct Case
    {
        const char* name;
        std::function<void (StackRig&)> act;
        Expectation expected;
    };
    // Both cables as the rig builds them, for cases that must leave the patch untouched.
    const std::vector<std::pair<int, int>> unchanged { { 0, 0 }, { 0, 1 } };
    const Case cases[] = {
        { "click on a stacked plug opens the inspect list",
          [] (StackRig& r) { r.click (r.stackedPlug()); },
          { 2, false, -1, unchanged, 0 } },
        { "a press held still opens the chooser",
          [] (StackRig& r) { r.holdStill (r.stackedPlug()); },
          { 2, true, -1, unchanged, 0 } },
        { "a drag of 5 px is still a click",
          [] (StackRig& r) {
              // A 5 px move still counts as a click, while the 6 px case below opens the chooser,
              // so the drag threshold lies between the two.
              r.dragFrom (r.stackedPlug(), { 5, 0 });
              r.overlay().mouseUp (mouseEventAt (r.overlay(), r.stackedPlug() + juce::Point<int> (5, 0), leftButton));
          },
          { 2, false, -1, unchanged, 0 } },
        { "a drag from a stacked plug opens the chooser",
          [] (StackRig& r) {
              r.dragFrom (r.stackedPlug(), { 6, 0 });
          },
          { 2, true, -1, unchanged, 0 } },
        { "a chosen plug follows the mouse to the clicked jack",
          [] (StackRig& r) {
              // The 20 px drag opens the chooser, and the click on row 1 picks the out0 to in1
              // cable to carry. The click on out1's plug then re-plugs that cable's output end,
              // turning (0, 1) into (1, 1) as one undo step and closing the list.
              r.dragFrom (r.stackedPlug(), { 20, 0 });
              r.click (r.rowCentre (1));
              EXPECT_TRUE (r.overlay().carrying);
              EXPECT_TRUE (r.overlay().dragging);
              r.click (r.plugOf (*r.out1));
          },
          { 0, false, -1, { { 0, 0 }, { 1, 1 } }, 1 } },
        { "a right click drops the carried plug nowhere",
          [] (StackRig& r) {
              r.dragFrom (r.stackedPlug(), { 20, 0 });
              r.click (r.rowCentre (0));
              // A right click ends the carry with no change and no undo step, and cable (0, 0),
              // picked from row 0, stays selected.
              r.click (r.plugOf (*r.out1), rightButton);
              EXPECT_FALSE (r.overlay().dragging);
          },
          { 0, false, 0, unchanged, 0 } },
        { "Escape drops the carried plug",
          [] (StackRig& r) {
              r.dragFrom (r.stackedPlug(), { 20, 0 });
              r.click (r.rowCentre (0));
              // keyPressed returning true shows the overlay took the Escape itself.
              EXPECT_TRUE (r.overlay().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
              EXPECT_FALSE (r.overlay().dragging);
          },
          { 0, false, 0, unchanged, 0 } },
        { "a row of the inspect list selects its cable",
          [] (StackRig& r) {
              r.click (r.stackedPlug());
              // Selecting from the list keeps it open with both rows.
              r.click (r.rowCentre (1));
          },
          { 2, false, 1, unchanged, 0 } },
        { "a swatch sets the selected cable's colour",
          [] (StackRig& r) {
              r.click (r.stackedPlug());
              r.click (r.rowCentre (0));
              // Swatch 4 gives cable (0, 0) colour slot 4 as one undo step; the loop below checks
              // the slot and the drawn colour, then undoes it.
              r.click (r.swatchCentre (4));
          },
          { 2, false, 0, unchanged, 1, 4 } },
        { "the header's halves show the cable's ends",
          [] (StackRig& r) {
              r.click (r.stackedPlug());
              r.click (r.rowCentre (1));
              const auto& view = r.overlay().views[1];
              const auto header = [&] (float fraction) {
                  const auto box = r.overlay().listRect();
                  return juce::Point<float> (box.getX() + box.getWidth() * fraction, box.getY() + 14.0f).roundToInt();
              };
              // The header is clicked 14 px below the list's top, at 90 % and then at 10 % of its
              // width. The right half moves the anchor to the cable's destination end, and the
              // left half moves it back to the start.
              r.click (header (0.9f));
              EXPECT_EQ (r.overlay().listAnchor, view.end);
              EXPECT_TRUE (r.overlay().readoutAtDestination);
              r.click (header (0.1f));
              EXPECT_EQ (r.overlay().listAnchor, view.start);
              EXPECT_FALSE (r.overlay().readoutAtDestination);
          },
          { 2, false, 1, unchanged, 0 } },
        { "a press outside the list closes it",
          [] (StackRig& r) {
              r.click (r.stackedPlug());
              r.click (r.rowCentre (0));
              // A point 40 px beyond the list's bottom-right corner is outside the list: the press
              // closes it and clears the selection.
              r.click (r.overlay().listRect().getBottomRight().translated (40.0f, 40.0f).roundToInt());
          },
          { 0, false, -1, unchanged, 0 } },
        { "Escape closes the list",
          [] (StackRig& r) {
              r.click (r.stackedPlug());
              EXPECT_TRUE (r.overlay().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
          },
          { 0, false, -1, unchanged, 0 } },
        { "shift on a plug starts a new cable from its jack",
          [] (StackRig& r) {
              // With shift the press starts a new cable from out0 rather than lifting the stacked
              // plug. The release on in1 carries no shift, and since out0 already feeds in1, the
              // cables and undo history stay as they were.
              r.press (r.stackedPlug(), leftButton.withFlags (juce::ModifierKeys::shiftModifier));
              EXPECT_TRUE (r.overlay().dragging);
              EXPECT_FALSE (r.rig.editor->movingExisting);
              r.overlay().mouseUp (mouseEventAt (r.overlay(), r.plugOf (*r.in1), leftButton));
          },
          { 0, false, -1, unchanged, 0 } },
    };

    for (const auto& c : cases)
    {
        // Tags every failure inside this iteration with the case's name.
        SCOPED_TRACE (c.name);
        StackRig r;
        ASSERT_EQ (r.overlay().views.size(), 2u);
        // Taken before the action, so e.steps counts only the undo steps the action adds.
        const auto revision = r.rig.processor->getUndoRevision();
        // Kept so the colour case can prove that one undo restores the earlier slot.
        const auto slotBefore = tulvex::cableColourSlot (r.cables()[0]);
        c.act (r);

        const auto& e = c.expected;
        EXPECT_EQ (r.overlay().rows.size(), e.rows);
        EXPECT_EQ (r.overlay().chooserMode, e.chooser);
        // A selectedInput of -1 means the action must leave nothing selected.
        if (e.selectedInput < 0)
            EXPECT_FALSE (r.overlay().hasSelection());
        else
            EXPECT_TRUE (r.overlay().selected.sameEnds (r.cable (0, e.selectedInput)));
        std::vector<tulvex::Cable> expectedCables;
        for (const auto& [out, in] : e.cables)
            expectedCables.push_back (r.cable (out, in));
        EXPECT_TRUE (sameCables (r.cables(), expectedCables));
        // The revision must move by exactly e.steps, so an extra step or a missing one both fail.
        EXPECT_EQ (r.rig.processor->getUndoRevision(), revision + e.steps);
        if (e.colourSlot >= 0)
        {
            EXPECT_EQ (tulvex::cableColourSlot (r.cables()[0]), e.colourSlot);
            EXPECT_EQ (r.overlay().views[0].colour, tulvex::lookColours.cableColours[(size_t) e.colourSlot]);
            // One undo step has to bring back slotBefore, so the swatch change must be exactly one
            // step.
            r.rig.editor->stepHistory (-1);
            EXPECT_EQ (tulvex::cableColourSlot (r.cables()[0]), slotBefore);
        }
    }
}

TEST (CableList, PagesWrapAndTheListFollowsItsCables)
{
    StackRig r;
    auto& overlay = r.overlay();
    r.click (r.stackedPlug());
    ASSERT_EQ (overlay.rows.size(), 2u);

    // A view only 130 px high leaves room for one row a page: "Next >" steps and wraps.
    overlay.visibleArea = [&overlay] {
        return juce::Rectangle<float> (0.0f, 0.0f, (float) overlay.getWidth(), 130.0f);
    };
    // With 130 px of visible height, one row fits a page, so the two rows make two pages.
    EXPECT_EQ (overlay.rowsPerPage(), 1);
    EXPECT_EQ (overlay.pageCount(), 2);
    const auto next = [&] {
        const auto box = overlay.listRect();
        // The "Next >" button is hit 20 px in from the list's right edge and 10 px above its
        // bottom.
        r.click (juce::Point<float> (box.getRight() - 20.0f, box.getBottom() - 10.0f).roundToInt());
    };
    next();
    EXPECT_EQ (overlay.page, 1);
    next();
    // From the last page, "Next >" wraps back to page 0.
    EXPECT_EQ (overlay.page, 0);

    // The list sits inside the usable area, left of an anchor near its right edge.
    overlay.visibleArea = nullptr;
    overlay.listAnchor = { (float) overlay.getWidth() - 20.0f, (float) overlay.getHeight() - 20.0f };
    const auto box = overlay.listRect();
    EXPECT_TRUE (overlay.getLocalBounds().toFloat().reduced (8.0f).contains (box));
    // For an overlay W wide, the anchor is at W - 20, so the list's right edge must be at W - 36,
    // inside the bounds inset by 8 px.
    EXPECT_FLOAT_EQ (box.getRight(), overlay.listAnchor.x - 16.0f);

    // Removing a listed cable closes the list.
    r.rig.processor->removeCable (r.cable (0, 1));
    // The overlay only learns of the removal when refreshCables runs; after that, the list showing
    // the removed cable is gone.
    r.rig.editor->refreshCables();
    EXPECT_TRUE (overlay.rows.empty());
}

TEST (CableList, DropTargetsMarkTheJacksAPlugMayLandOn)
{
    PatchRig patch;
    patch.dragJack (*patch.out0, *patch.in0);
    auto& editor = *patch.rig.editor;
    // A new cable from the first output: every showing input is a target; the audio input and the
    // input it already feeds are not compatible.
    patch.out0->mouseDown (mouseEventAt (*patch.out0, { 17, 13 }, leftButton));
    const auto& targets = editor.cableOverlay.dropTargets;
    // Targets carry no jack, so each one is matched to a jack through the plug point the editor
    // reports for it.
    const auto targetAt = [&] (tulvex::Jack& jack) -> const tulvex::DropTarget* {
        for (const auto& t : targets)
            if (t.position == editor.plugPointOf (jack))
                return &t;
        return nullptr;
    };
    ASSERT_NE (targetAt (*patch.in1), nullptr);
    EXPECT_TRUE (targetAt (*patch.in1)->compatible);
    ASSERT_NE (targetAt (*patch.in0), nullptr);
    EXPECT_FALSE (targetAt (*patch.in0)->compatible);
    ASSERT_NE (targetAt (*patch.audioIn), nullptr);
    EXPECT_FALSE (targetAt (*patch.audioIn)->compatible);
    // An output is no target for a cable started at an output.
    EXPECT_EQ (targetAt (*patch.out1), nullptr);
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // Escape ends the drag, and the targets list is emptied with it.
    EXPECT_TRUE (targets.empty());
}

TEST (CableList, PressElsewhereInTheEditorClosesTheList)
{
    StackRig r;
    auto& editor = *r.rig.editor;
    r.click (r.stackedPlug());
    r.click (r.rowCentre (1));
    ASSERT_EQ (r.overlay().rows.size(), 2u);
    ASSERT_TRUE (r.overlay().hasSelection());

    // The overlay's own presses reach the editor too and leave the list alone.
    editor.mouseDown (mouseEventAt (r.overlay(), r.rowCentre (0), leftButton));
    EXPECT_EQ (r.overlay().rows.size(), 2u);
    EXPECT_TRUE (r.overlay().hasSelection());

    // A press on an input jack is elsewhere in the editor: it closes the list, clears the
    // selection and leaves cycling off.
    editor.mouseDown (mouseEventAt (*r.in0, { 2, 2 }, leftButton));
    EXPECT_TRUE (r.overlay().rows.empty());
    EXPECT_FALSE (r.overlay().hasSelection());
    EXPECT_FALSE (r.overlay().cycling);
}

TEST (CableList, FlowOffStopsCyclingAndTheFooterCannotStartIt)
{
    StackRig r;
    auto& editor = *r.rig.editor;
    auto& overlay = r.overlay();
    const auto footer = [&] {
        const auto box = overlay.listRect();
        // The footer is hit 40 px in from the list's left edge and 10 px above its bottom.
        r.click (juce::Point<float> (box.getX() + 40.0f, box.getBottom() - 10.0f).roundToInt());
    };
    editor.setFlowMode (1);
    r.click (r.stackedPlug());
    ASSERT_EQ (overlay.rows.size(), 2u);
    EXPECT_EQ (overlay.footerText(), "Cycle signals (2 seconds each)");
    footer();
    ASSERT_TRUE (overlay.cycling);
    EXPECT_TRUE (overlay.selected.sameEnds (r.cable (0, 0))); // the first row, as nothing was selected
    EXPECT_EQ (overlay.footerText(), "Stop cycling");

    // Off from the FLOW menu: the next tick stops the cycle; the footer then says so and refuses.
    editor.setFlowMode (3);
    // Only the tick after the mode change is checked to stop cycling.
    editor.refreshFlow();
    EXPECT_FALSE (overlay.cycling);
    EXPECT_EQ (overlay.footerText(), "Flow is off");
    footer();
    EXPECT_FALSE (overlay.cycling);
    EXPECT_EQ (overlay.rows.size(), 2u);

    // Detailed again: cycling steps to the next row after two seconds of ticks; removing the
    // selected cable while it cycles closes the list.
    editor.setFlowMode (2);
    footer();
    ASSERT_TRUE (overlay.cycling);
    // After 61 ticks the selection has moved from row 0 to row 1.
    for (int tick = 0; tick < 61; ++tick)
        editor.refreshFlow();
    EXPECT_TRUE (overlay.selected.sameEnds (r.cable (0, 1)));
    r.rig.processor->removeCable (r.cable (0, 1));
    editor.refreshCables();
    // The list closes and cycling stops once refreshCables and a tick have both run after the
    // removal.
    editor.refreshFlow();
    EXPECT_TRUE (overlay.rows.empty());
    EXPECT_FALSE (overlay.cycling);
    EXPECT_FALSE (overlay.hasSelection());
}
