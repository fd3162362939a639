/*
 * Checks jack-to-jack patching through simulated mouse and key events. It covers which drags
 * create a cable, where a second plug on the same jack sits, and what a cable's label says. It
 * then checks that plug moves, Delete, a pull onto empty rack space and a right press each add one
 * undo step that stepHistory(-1) reverses, while Escape cancels a drag. Every test builds its own
 * PatchRig, whose dragJack, cable and cables helpers create and compare the processor's cables.
 */
#include "editor/PatchRig.h"

#include <array>
#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::rightButton;

using tulvex::test::PatchRig;
using tulvex::test::sameCables;

TEST (CablePatching, JackDragGestures)
{
    struct Case
    {
        const char* name;
        // Pointers to members name which of the rig's jacks to use, so each case can be applied to
        // the fresh PatchRig built in the loop.
        tulvex::Jack* PatchRig::*from;
        tulvex::Jack* PatchRig::*to;
        bool adds;
    };
    const Case cases[] = {
        { "output to input", &PatchRig::out0, &PatchRig::in0, true },
        { "input to output", &PatchRig::in1, &PatchRig::out1, true },
        { "released on its own jack", &PatchRig::out0, &PatchRig::out0, false },
        { "output to output", &PatchRig::out0, &PatchRig::out1, false },
        { "CV onto an audio input", &PatchRig::out0, &PatchRig::audioIn, false },
    };
    for (const auto& c : cases)
    {
        PatchRig patch;
        auto& from = *(patch.*c.from);
        auto& to = *(patch.*c.to);
        // Taken before the drag, so a gesture that is refused can be shown to add no undo entry.
        const auto entries = patch.rig.processor->getUndoEntryCount();
        patch.dragJack (from, to);

        // Refused gestures leave no cable and no undo entry.
        if (! c.adds)
        {
            EXPECT_TRUE (patch.cables().empty()) << c.name;
            EXPECT_EQ (patch.rig.processor->getUndoEntryCount(), entries) << c.name;
            continue;
        }
        // The stored cable always runs from output to input whatever the drag direction. The in1
        // to out1 case expects (midiIndex, out1's index, outIndex, in1's index).
        const auto& source = from.isOutput ? from : to;
        const auto& destination = from.isOutput ? to : from;
        ASSERT_EQ (patch.cables().size(), 1u) << c.name;
        EXPECT_TRUE (patch.cables()[0].sameEnds (
            { patch.midiIndex, source.jackIndex, patch.outIndex, destination.jackIndex, -1 }))
            << c.name;
        ASSERT_EQ (patch.rig.editor->cableOverlay.views.size(), 1u);

        // Undoing the single step removes the cable again.
        patch.rig.editor->stepHistory (-1);
        EXPECT_TRUE (patch.cables().empty()) << c.name;
    }
}

TEST (CablePatching, SecondCableOnAJackPlugsHigherAndLabelsNameBothEnds)
{
    PatchRig patch;
    patch.dragJack (*patch.out0, *patch.in0);
    patch.dragJack (*patch.out0, *patch.in1);
    auto& editor = *patch.rig.editor;
    const auto& views = editor.cableOverlay.views;
    ASSERT_EQ (views.size(), 2u);
    EXPECT_EQ (views[0].start, editor.plugPointOf (*patch.out0));
    // The second cable on out0 plugs 3 px higher at the same x.
    EXPECT_FLOAT_EQ (views[1].start.y, views[0].start.y - 3.0f);
    EXPECT_FLOAT_EQ (views[1].start.x, views[0].start.x);
    EXPECT_EQ (views[1].end, editor.plugPointOf (*patch.in1));

    const auto* midi = editor.findRecord ("midi");
    const auto* out = editor.findRecord (patch.rig.processor->moduleKeyForIndex (patch.outIndex));
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    // Turns an instance number into a letter: 0 gives "A", 1 gives "B".
    const auto letter = [] (int instance) { return juce::String::charToString ((juce::juce_wchar) ('A' + instance)); };
    // The label is "OUT", the MIDI panel's title and letter, the separator and the output jack's
    // label, then the arrow string with "IN", the target module's title and letter, the separator
    // and the input jack's label.
    EXPECT_EQ (views[0].label, "OUT " + midi->title + " " + letter (midi->instance) + dot + patch.out0->label
                                   + juce::String::fromUTF8 (" \xe2\x86\x92 IN ") + out->title + " "
                                   + letter (out->instance) + dot + patch.in0->label);
}

TEST (CablePatching, PlugMovesDeleteAndRightClickAreOneUndoStepEach)
{
    PatchRig patch;
    auto& editor = *patch.rig.editor;
    auto& overlay = editor.cableOverlay;
    auto& processor = *patch.rig.processor;
    patch.dragJack (*patch.out0, *patch.in0);
    ASSERT_EQ (overlay.views.size(), 1u);

    // A press on the destination plug that moves less than the threshold only selects the cable.
    const auto end = overlay.views[0].end.roundToInt();
    overlay.mouseDown (mouseEventAt (overlay, end, leftButton));
    overlay.mouseDrag (mouseEventAt (overlay, end + juce::Point<int> (3, 0), leftButton, true));
    overlay.mouseUp (mouseEventAt (overlay, end + juce::Point<int> (3, 0), leftButton, true));
    EXPECT_TRUE (overlay.selected.sameEnds (patch.cable (0, 0)));
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 0) }));

    // Dragging the plug onto another input moves the cable.
    const auto entries = processor.getUndoEntryCount();
    // The in1 plug point is converted into overlay coordinates because the events go to the
    // overlay.
    const auto newEnd = overlay.getLocalPoint (patch.in1, patch.in1->plugPoint()).roundToInt();
    overlay.mouseDown (mouseEventAt (overlay, end, leftButton));
    overlay.mouseDrag (mouseEventAt (overlay, newEnd, leftButton, true));
    overlay.mouseUp (mouseEventAt (overlay, newEnd, leftButton, true));
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));
    // The move is one undo entry, not a removal plus an add.
    EXPECT_EQ (processor.getUndoEntryCount(), entries + 1);

    // Delete removes the selected cable.
    ASSERT_EQ (overlay.views.size(), 1u);
    overlay.selectCable (overlay.views[0].cable);
    // keyPressed returns true once the selected cable is deleted, and the undo below restores it.
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (patch.cables().empty());
    editor.stepHistory (-1);
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));

    // Pulling the plug onto empty rack space (the space right of the MIDI panel) removes the
    // cable as one step, and one undo brings it back; onto a jack of its own side, nothing happens.
    const auto* midiRecord = editor.findRecord ("midi");
    const auto midiArea = overlay.getLocalArea (&*midiRecord->panel, midiRecord->panel->getLocalBounds());
    // The centre of the MIDI panel shifted right by one panel width lands in slot 1, which the
    // loop below asserts is empty.
    const auto emptySpace = midiArea.getCentre() + juce::Point<int> (midiArea.getWidth(), 0);
    for (const auto& entry : processor.getRackEntries())
    {
        if (entry.key == "midi")
        {
            ASSERT_EQ (entry.slot, 0);
        }
        ASSERT_NE (entry.slot, 1) << "the space beside the MIDI panel must be empty";
    }
    const auto pluggedEnd = overlay.views[0].end.roundToInt();
    const auto outputJack = overlay.getLocalPoint (patch.out1, patch.out1->plugPoint()).roundToInt();

    // Dropping the input end on out1, an output, must change neither the cables nor the undo
    // revision.
    const auto revisionBeforeWrongSide = processor.getUndoRevision();
    overlay.mouseDown (mouseEventAt (overlay, pluggedEnd, leftButton));
    overlay.mouseDrag (mouseEventAt (overlay, outputJack, leftButton, true));
    overlay.mouseUp (mouseEventAt (overlay, outputJack, leftButton, true));
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));
    EXPECT_EQ (processor.getUndoRevision(), revisionBeforeWrongSide);

    const auto cursorBeforePull = processor.getUndoCursor();
    overlay.mouseDown (mouseEventAt (overlay, pluggedEnd, leftButton));
    overlay.mouseDrag (mouseEventAt (overlay, emptySpace, leftButton, true));
    overlay.mouseUp (mouseEventAt (overlay, emptySpace, leftButton, true));
    EXPECT_TRUE (patch.cables().empty());
    // The pull adds one step, and the entry count shows that new entry is the last one.
    EXPECT_EQ (processor.getUndoCursor(), cursorBeforePull + 1);
    EXPECT_EQ (processor.getUndoEntryCount(), processor.getUndoCursor() + 1);
    editor.stepHistory (-1);
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));
    EXPECT_EQ (processor.getUndoCursor(), cursorBeforePull);
    ASSERT_EQ (overlay.views.size(), 1u);

    // A right press on a jack removes its latest cable.
    patch.in1->mouseDown (mouseEventAt (*patch.in1, { 17, 13 }, rightButton));
    patch.in1->mouseUp (mouseEventAt (*patch.in1, { 17, 13 }, rightButton));
    EXPECT_TRUE (patch.cables().empty());
    editor.stepHistory (-1);
    EXPECT_EQ (patch.cables().size(), 1u);
}

TEST (CablePatching, EscapeCancelsADragInProgress)
{
    PatchRig patch;
    auto& from = *patch.out0;
    // The target is converted into out0's coordinates because the drag events are sent to out0.
    const auto target = from.getLocalPoint (patch.in0, patch.in0->plugPoint()).roundToInt();
    from.mouseDown (mouseEventAt (from, { 17, 13 }, leftButton));
    from.mouseDrag (mouseEventAt (from, target, leftButton, true));
    EXPECT_TRUE (patch.rig.editor->cableOverlay.dragging);
    // Escape during the drag is taken, returning true.
    EXPECT_TRUE (patch.rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // A release after Escape adds nothing, since the drag is already cancelled.
    from.mouseUp (mouseEventAt (from, target, leftButton, true));
    EXPECT_FALSE (patch.rig.editor->cableOverlay.dragging);
    EXPECT_TRUE (patch.cables().empty());
    // Without a drag, Escape is left to others.
    EXPECT_FALSE (patch.rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}
