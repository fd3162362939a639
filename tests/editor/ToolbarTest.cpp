/*
 * Exercises the editor's header toolbar. At zoom 0.5 it checks each control's parent, bounds and
 * caption. It checks the undo and redo keys together with the history buttons' tooltips and
 * enabled state. It checks that RANDOM, REPATCH and REKNOB each add one undo step that a single
 * step back reverses. It checks that stepping through history first cancels a cable drag, a
 * carried plug or an open cable chooser. The dice buttons post their work, so those tests drain
 * posted messages before checking. Every test builds its own rig, and the gesture test builds a
 * fresh PatchRig for each case.
 */
#include "editor/PatchRig.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;

namespace
{
// commandModifier is Cmd on macOS and Ctrl elsewhere, matching the "Cmd/Ctrl" wording in the
// tooltips.
const juce::KeyPress ctrlZ ('z', juce::ModifierKeys::commandModifier, 0);
const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress ctrlY ('y', juce::ModifierKeys::commandModifier, 0);

// Joins the action name and the shortcut in the expected tooltip texts.
const juce::String dash = juce::String::fromUTF8 ("\xe2\x80\x94");
} // namespace

TEST (Toolbar, EveryControlHasItsPlaceAndCaption)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& e = *rig.editor;
    struct Case
    {
        juce::Button* button;
        int x, width;
        juce::String caption;
    };
    // Bounds are in header coordinates, and every control sits at y 8 with height 22. For example,
    // favoriteButton ends at 608 + 24 = 632 and previousButton starts at 638. The patch name box
    // and the random button take their caption from themselves, so only their place is checked
    // here.
    const Case cases[] = {
        { &e.aiButton, 264, 82, "AI BETA" },
        { &e.systemButton, 360, 70, "SYSTEM" },
        { &e.patchNameBox, 440, 162, e.patchNameBox.getButtonText() },
        { &e.favoriteButton, 608, 24, juce::String::charToString ((juce::juce_wchar) 0x2606) },
        { &e.previousButton, 638, 24, "<" },
        { &e.nextButton, 664, 24, ">" },
        { &e.libraryButton, 694, 74, "LIBRARY" },
        { &e.quickSaveButton, 774, 72, "QUICK SAVE" },
        { &e.flowButton, 852, 50, "FLOW" },
        { &e.hintsButton, 906, 54, "HINTS" },
        { &e.themeButton, 964, 58, "THEME" },
        { &e.historyBackButton, 1028, 24, juce::String::charToString ((juce::juce_wchar) 0x2190) },
        { &e.historyForwardButton, 1056, 24, juce::String::charToString ((juce::juce_wchar) 0x2192) },
        { &e.randomButton, 1086, 176, e.randomButton.getButtonText() },
        { &e.repatchButton, 1266, 72, "REPATCH" },
        { &e.reknobButton, 1342, 68, "REKNOB" },
        { &e.animateButton, 1414, 74, "ANIMATE" },
        { &e.zoomOutButton, 1566, 22, "-" },
        { &e.zoomInButton, 1590, 22, "+" },
        { &e.fitButton, 1614, 34, "FIT" },
        { &e.fullScreenButton, 1652, 46, "FULL" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.button->getParentComponent(), &e.header) << c.caption;
        EXPECT_EQ (c.button->getBounds(), juce::Rectangle<int> (c.x, 8, c.width, 22)) << c.caption;
        // Streams x so that a caption mismatch still shows which control failed.
        EXPECT_EQ (c.button->getButtonText(), c.caption) << c.x;
    }
    EXPECT_TRUE (e.randomButton.getButtonText().startsWith ("RANDOM / "));
    EXPECT_EQ (e.randomButton.getTooltip(), "Create a patch instantly with the offline generator.");
    EXPECT_EQ (e.repatchButton.getTooltip(), "Rewire this rack instantly with the offline generator.");
    EXPECT_TRUE (e.randomButton.isEnabled());
    EXPECT_TRUE (e.repatchButton.isEnabled());
    // Not in a resizable window: no full screen.
    EXPECT_FALSE (e.fullScreenButton.isEnabled());
    // F11 is reported as handled, but it does nothing outside a resizable window.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    EXPECT_FALSE (e.isHostFullScreen());
}

TEST (Toolbar, HistoryKeysAndTooltips)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    const auto size = [&] { return (int) rig.cabinet()["size"]; };

    // A fresh rig must have no history, or the tooltip and cursor checks below would be wrong.
    ASSERT_EQ (p.getUndoEntryCount(), 0);
    EXPECT_FALSE (e.historyBackButton.isEnabled());
    EXPECT_EQ (e.historyBackButton.getTooltip(),
               "Undo edit " + dash + " Cmd/Ctrl+Z (No edits yet). Keeps up to 100 patches this session.");
    const auto startSize = size();
    // Ctrl+Z is consumed even when there is nothing to undo, and the size stays as it was.
    EXPECT_TRUE (e.keyPressed (ctrlZ)); // used, but nothing to undo
    EXPECT_EQ (size(), startSize);

    // Two edits: three stored states, cursor on the last.
    const int first = startSize == 8 ? 10 : 8;
    p.performUndoable ([&] { p.setRackSize (first); });
    p.performUndoable ([&] { p.setRackSize (first + 2); });
    // The edits went to the processor directly, so the buttons are refreshed by hand.
    e.refreshHistoryButtons();
    // The stored states are the start and the two edits, which makes 3 entries with the cursor on
    // the last.
    ASSERT_EQ (p.getUndoEntryCount(), 3);
    EXPECT_EQ (e.historyForwardButton.getTooltip(),
               "Redo edit " + dash + " Cmd/Ctrl+Shift+Z (3 / 3). A new edit replaces the redo history.");

    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_TRUE (e.keyPressed (ctrlZ));
    EXPECT_EQ (size(), startSize);
    EXPECT_FALSE (e.historyBackButton.isEnabled());
    EXPECT_TRUE (e.historyForwardButton.isEnabled());

    EXPECT_TRUE (e.keyPressed (ctrlShiftZ));
    EXPECT_EQ (size(), first);
    // After one redo the cursor sits on entry 2 of 3.
    EXPECT_TRUE (e.historyBackButton.getTooltip().contains ("(2 / 3)"));
    // Ctrl+Y is a second redo key.
    EXPECT_TRUE (e.keyPressed (ctrlY));
    EXPECT_EQ (size(), first + 2);
    EXPECT_FALSE (e.historyForwardButton.isEnabled());

    // A plain z without a modifier must go unhandled.
    EXPECT_FALSE (e.keyPressed (juce::KeyPress ('z', juce::ModifierKeys(), 'z')));
}

TEST (Toolbar, RandomAndRepatchAreOneUndoStepEach)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    for (auto* dice : { &e.randomButton, &e.repatchButton })
    {
        const auto before = p.parameters.state.createCopy();
        const auto entries = p.getUndoEntryCount();
        dice->triggerClick();
        // The dice work runs in a posted message, so the queue is drained before the counts are
        // read.
        ASSERT_TRUE (tulvex::test::runPostedMessages());
        // As in the other history tests, an empty history gains 2 entries on its first step;
        // otherwise it gains 1.
        EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1) << dice->getName();
        EXPECT_FALSE (p.parameters.state.isEquivalentTo (before));
        EXPECT_TRUE (e.historyBackButton.isEnabled());

        e.stepHistory (-1);
        EXPECT_EQ (p.parameters.state["patchName"], before["patchName"]) << dice->getName();
        EXPECT_EQ (p.parameters.state.getChildWithName ("CABINET")["modules"],
                   before.getChildWithName ("CABINET")["modules"]);
        // Stepping forward again leaves the cursor at the end, so the next button's step does not
        // replace a redo history.
        e.stepHistory (+1);
    }
}

TEST (Toolbar, ReknobIsOneUndoStepThatUndoesExactly)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    ASSERT_TRUE (e.reknobButton.isEnabled());

    // The whole state as XML, so that the undo check below covers every knob.
    const auto before = p.createStateXml()->toString();
    const auto modules = rig.cabinet()["modules"].toString();
    const auto cables = p.copyCables().size();
    const auto entries = p.getUndoEntryCount();

    e.reknobButton.triggerClick();
    ASSERT_TRUE (tulvex::test::runPostedMessages());

    EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
    EXPECT_NE (p.createStateXml()->toString(), before); // some knob moved
    EXPECT_EQ (p.parameters.state["patchIdea"].toString(), "reknobbed");
    // Only knob values may change: the module list and the cable count stay as they were.
    EXPECT_EQ (rig.cabinet()["modules"].toString(), modules);
    EXPECT_EQ (p.copyCables().size(), cables);
    EXPECT_TRUE (e.historyBackButton.isEnabled());

    e.stepHistory (-1);
    // One step back must restore the XML state exactly.
    EXPECT_EQ (p.createStateXml()->toString(), before);
}

TEST (Toolbar, HistoryStepsFirstCancelADragACarryAndTheChooser)
{
    enum Gesture
    {
        newCable,
        carry,
        chooser
    };
    struct Case
    {
        const char* name;
        Gesture gesture;
        bool historyMoves; // false: the processor refuses the step (no edits yet)
    };
    const Case cases[] = {
        { "new cable, back", newCable, true },   { "new cable, nothing to undo", newCable, false },
        { "carried plug, back", carry, true },   { "carried plug, nothing to undo", carry, false },
        { "chooser open, back", chooser, true }, { "chooser open, nothing to undo", chooser, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        tulvex::test::PatchRig patch;
        auto& e = *patch.rig.editor;
        auto& p = *patch.rig.processor;
        auto& overlay = e.cableOverlay;
        // Two undoable edits give the cursor somewhere to step back to; without them the step is
        // refused.
        if (c.historyMoves)
        {
            p.performUndoable ([&] { p.addCable (patch.cable (0, 0)); });
            p.performUndoable ([&] { p.addCable (patch.cable (1, 0)); });
            e.refreshCables();
        }
        // Recorded after setup, so the comparison below measures only what stepHistory does.
        const auto cursor = p.getUndoCursor();

        switch (c.gesture)
        {
            case newCable: e.startCableDrag (patch.out0, nullptr, {}); break;
            case carry:
                // Added without performUndoable, so it records no step and leaves the cursor where
                // it was.
                p.addCable (patch.cable (0, 1));
                e.refreshCables();
                e.startCableDrag (patch.in1, patch.out0, patch.cable (0, 1));
                // Set by hand to reproduce the state of a plug being carried.
                overlay.carrying = true;
                break;
            case chooser:
                p.addCable (patch.cable (0, 1));
                p.addCable (patch.cable (1, 1));
                e.refreshCables();
                // Opens the list at in1's plug and arms the flags a press would set, so that every
                // chooser flag has something to clear.
                overlay.openCableList (overlay.views, e.plugPointOf (*patch.in1), true);
                overlay.pendingChooser = overlay.pressArmed = true;
                break;
        }
        // The gesture must be active, or the cancel checks below would pass trivially.
        ASSERT_TRUE (overlay.dragging || overlay.chooserMode);

        e.stepHistory (-1);
        // The cursor moves back by one only when there was an edit to undo.
        EXPECT_EQ (p.getUndoCursor(), c.historyMoves ? cursor - 1 : cursor);
        EXPECT_FALSE (overlay.dragging);
        EXPECT_FALSE (overlay.carrying);
        EXPECT_FALSE (overlay.pendingChooser);
        EXPECT_FALSE (overlay.pressArmed);
        EXPECT_FALSE (overlay.chooserMode);
        // Clearing the chooser's rows and drop targets as well ensures that no stale list survives
        // the history step.
        EXPECT_TRUE (overlay.rows.empty());
        EXPECT_TRUE (overlay.dropTargets.empty());
        // Both ends of the drag must be released, not just the overlay flags.
        EXPECT_EQ (e.dragOrigin, nullptr);
        EXPECT_EQ (e.dragFixed, nullptr);
    }
}
