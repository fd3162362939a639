// Panels that do more than bind controls: the touch plate's pads and pressure, the envelope
// PULSE buttons, and the loop recorder's status line and CLEAR.

#include "editor/GuiTestSupport.h"
#include "modules/ContactPlate.h"
#include "modules/MemoryCore.h"
#include "modules/ThrusterArray.h"
#include "panels/ContactPlatePanel.h"
#include "panels/MemoryCorePanel.h"
#include "panels/PanelTableSupport.h"
#include "panels/widgets/HoldButton.h"

#include <gtest/gtest.h>

using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::PanelRig;
using tulvex::test::rightButton;

namespace
{
// Copy of the four atomics the panel writes on the plate, so one check can compare pad, pressure,
// touching and retrigger together.
struct Touch
{
    int pad;
    float pressure;
    bool touching;
    bool retrigger;
};

Touch touchOf (const tulvex::ContactPlate& plate)
{
    return { plate.touchKey.load(), plate.touchPressure.load(), plate.touching.load(), plate.retrigger.load() };
}

// Builds a rig for the "kbd" module at index 1 and casts its panel and module to the concrete
// types; either pointer stays null if the rig made another type, which the first test asserts
// before use.
struct PlateRig
{
    PlateRig() : rig ("kbd", 1)
    {
        panel = dynamic_cast<tulvex::ContactPlatePanel*> (rig.panel.get());
        plate = dynamic_cast<tulvex::ContactPlate*> (rig.module());
    }
    PanelRig rig;
    tulvex::ContactPlatePanel* panel = nullptr;
    tulvex::ContactPlate* plate = nullptr;
};
} // namespace

// The expectations fit pad = (x - 20) / 38 rounded down and pressure = 1 - (y - 150) / 170, with
// the plate's right and bottom edges still counted as inside.
TEST (ContactPlatePanel, TouchesMapToPadAndPressureAtTheCornersAndNothingOutside)
{
    PlateRig r;
    ASSERT_NE (r.panel, nullptr);
    ASSERT_NE (r.plate, nullptr);

    // Pad columns 38 px wide from x 20; pressure 1 at y 150 down to 0.1 at y 320.
    r.panel->touchAt ({ 20.0f, 150.0f }, true);
    // A first touch sets both touching and retrigger, and the panel's currentPad mirrors the pad
    // written to the plate.
    auto t = touchOf (*r.plate);
    EXPECT_EQ (t.pad, 0);
    EXPECT_FLOAT_EQ (t.pressure, 1.0f);
    EXPECT_TRUE (t.touching);
    EXPECT_TRUE (t.retrigger);
    EXPECT_EQ (r.panel->currentPad, 0);

    // At the bottom-right corner (590 - 20) / 38 is exactly 15, yet pad 14 is expected, and 1 -
    // 170 / 170 is 0, yet pressure 0.1 is expected, so the edge maps to the last pad and the
    // lowest pressure.
    r.panel->touchAt ({ 590.0f, 320.0f }, true);
    t = touchOf (*r.plate);
    EXPECT_EQ (t.pad, 14);
    EXPECT_FLOAT_EQ (t.pressure, 0.1f);

    // Half way down: 1 - 85 / 170.
    r.panel->touchAt ({ 300.0f, 235.0f }, true);
    EXPECT_EQ (touchOf (*r.plate).pad, 7); // (300 - 20) / 38 = 7.4
    EXPECT_NEAR (touchOf (*r.plate).pressure, 0.5f, 1e-6f);

    // Outside the plate nothing is written and the pad stays.
    r.plate->retrigger.store (false);
    // Each point lies just past one edge: x 600 to the right, x 19.9 to the left, y 149 above and
    // y 321 below.
    for (const auto& outside :
         { juce::Point<float> { 600.0f, 200.0f }, { 19.9f, 200.0f }, { 300.0f, 149.0f }, { 300.0f, 321.0f } })
    {
        r.panel->touchAt (outside, true);
        EXPECT_EQ (touchOf (*r.plate).pad, 7);
        EXPECT_FALSE (touchOf (*r.plate).retrigger);
        EXPECT_EQ (r.panel->currentPad, 7);
    }
}

TEST (ContactPlatePanel, DragsRetriggerOnlyWhenCrossingIntoAnotherPad)
{
    PlateRig r;
    auto& panel = *r.panel;
    panel.mouseDown (mouseEventAt (panel, { 80, 200 }, leftButton));
    EXPECT_EQ (touchOf (*r.plate).pad, 1);
    r.plate->retrigger.store (false); // the module consumed it

    // Within pad 1 only the pressure moves.
    panel.mouseDrag (mouseEventAt (panel, { 95, 260 }, leftButton, true));
    auto t = touchOf (*r.plate);
    EXPECT_EQ (t.pad, 1);
    EXPECT_FALSE (t.retrigger);
    // y 260 is 110 px below the plate's top, so pressure is 1 - 110 / 170, about 0.353.
    EXPECT_NEAR (t.pressure, 1.0f - 110.0f / 170.0f, 1e-6f);

    // x = 96 is the first column of pad 2.
    panel.mouseDrag (mouseEventAt (panel, { 96, 260 }, leftButton, true));
    t = touchOf (*r.plate);
    // (96 - 20) / 38 is exactly 2, so moving one pixel changes the pad and sets retrigger again.
    EXPECT_EQ (t.pad, 2);
    EXPECT_TRUE (t.retrigger);

    // Releasing outside the plate still lifts the finger.
    panel.mouseUp (mouseEventAt (panel, { 700, 500 }, leftButton));
    t = touchOf (*r.plate);
    EXPECT_FALSE (t.touching);
    // On release pressure drops to exactly 0 and currentPad goes to -1, the value for no pad.
    EXPECT_EQ (t.pressure, 0.0f);
    EXPECT_EQ (panel.currentPad, -1);
}

TEST (ContactPlatePanel, ARightPressPlaysAPadAndAHeaderPressPlaysNone)
{
    PlateRig r;
    auto& panel = *r.panel;
    int contextMenus = 0;
    // Counting hook calls shows that a right press on a pad plays it instead of opening the
    // context menu.
    panel.onContextMenu = [&] (tulvex::PanelBase&) { ++contextMenus; };

    panel.mouseDown (mouseEventAt (panel, { 480, 170 }, rightButton));
    EXPECT_EQ (touchOf (*r.plate).pad, 12); // (480 - 20) / 38 = 12.1
    EXPECT_TRUE (touchOf (*r.plate).touching);
    EXPECT_EQ (contextMenus, 0);
    panel.mouseUp (mouseEventAt (panel, { 480, 170 }, rightButton));

    // y 20 is above the plate's top at y 150, so this left press starts no touch and leaves
    // currentPad at -1.
    panel.mouseDown (mouseEventAt (panel, { 300, 20 }, leftButton));
    EXPECT_FALSE (touchOf (*r.plate).touching);
    EXPECT_EQ (panel.currentPad, -1);
}

TEST (ThrusterArrayPanel, PulseHoldsTheChannelsManualGateWhileTheButtonIsDown)
{
    // The "env" module at index 2; its table holds four HoldButtons, and the third one drives the
    // third manualGate entry.
    PanelRig rig ("env", 2);
    auto* envelopes = dynamic_cast<tulvex::ThrusterArray*> (rig.module());
    ASSERT_NE (envelopes, nullptr);
    std::vector<tulvex::HoldButton*> pulses;
    for (const auto& p : rig.table()->placedChildren())
        if (auto* b = dynamic_cast<tulvex::HoldButton*> (p.component.get()))
            pulses.push_back (b);
    ASSERT_EQ (pulses.size(), 4u);

    // Snapshots every manualGate flag in order, so each check covers all four channels, not only
    // the one pressed.
    const auto gates = [&] {
        std::vector<bool> g;
        for (const auto& flag : envelopes->manualGate)
            g.push_back (flag.load());
        return g;
    };
    // Channel 3: pressed, dragged off, dragged back, released.
    auto& pulse = *pulses[2];
    // setState drives the button directly: only buttonDown raises the gate, while buttonNormal
    // (dragged off) and buttonOver (released over it) both drop it.
    pulse.setState (juce::Button::buttonDown);
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, true, false }));
    pulse.setState (juce::Button::buttonNormal);
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));
    pulse.setState (juce::Button::buttonDown);
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, true, false }));
    pulse.setState (juce::Button::buttonOver);
    EXPECT_EQ (gates(), (std::vector<bool> { false, false, false, false }));
}

TEST (MemoryCorePanel, StatusLineFollowsTheRecordedNotes)
{
    EXPECT_EQ (tulvex::MemoryCorePanel::statusText (0), "empty  -  arm REC and play");
    EXPECT_EQ (tulvex::MemoryCorePanel::statusText (5), "5 notes recorded");

    PanelRig rig ("loop", 1);
    auto* panel = dynamic_cast<tulvex::MemoryCorePanel*> (rig.panel.get());
    auto* loop = dynamic_cast<tulvex::MemoryCore*> (rig.module());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (loop, nullptr);

    // refreshDisplays copies recordedCount, positionDisplay and recordingDisplay from the module
    // into the panel's noteCount, playhead and recording.
    loop->recordedCount.store (5);
    loop->positionDisplay.store (0.25f);
    loop->recordingDisplay.store (true);
    panel->refreshDisplays();
    EXPECT_EQ (panel->noteCount, 5);
    EXPECT_FLOAT_EQ (panel->playhead, 0.25f);
    EXPECT_TRUE (panel->recording);

    // Playhead moves of 0.004 or less wait for the next visible step.
    EXPECT_FALSE (panel->updateTake (0.253f, 5, true));
    EXPECT_TRUE (panel->updateTake (0.255f, 5, true));
    EXPECT_TRUE (panel->updateTake (0.255f, 0, true));
}

TEST (MemoryCorePanel, ClearEmptiesTheLoopOrLeavesItToTheHook)
{
    PanelRig rig ("loop", 0);
    auto* panel = dynamic_cast<tulvex::MemoryCorePanel*> (rig.panel.get());
    auto* loop = dynamic_cast<tulvex::MemoryCore*> (rig.module());
    juce::Button* clear = nullptr;
    // The CLEAR button is taken as the last table child whose row kind is button.
    for (const auto& p : rig.table()->placedChildren())
        if (p.row->kind == tulvex::PanelChild::button)
            clear = static_cast<juce::Button*> (p.component.get());
    ASSERT_NE (clear, nullptr);
    EXPECT_EQ (clear->getButtonText(), "CLEAR");

    const juce::String take = "0:0.5000:1,100:0.5000:0,200:0.2500:1,";
    // eventsToText must give back this exact string, so text equality later shows whether the take
    // was touched.
    loop->setEventsFromText (take);
    ASSERT_EQ (loop->recordedCount.load(), 2);

    int hookCalls = 0;
    // With a hook set, CLEAR only calls it and leaves the events as they were; with the hook null,
    // the panel empties the loop itself.
    panel->onClear = [&] { ++hookCalls; };
    clear->onClick();
    EXPECT_EQ (hookCalls, 1);
    EXPECT_EQ (loop->eventsToText(), take);

    panel->onClear = nullptr;
    clear->onClick();
    EXPECT_EQ (loop->recordedCount.load(), 0);
    EXPECT_TRUE (loop->eventsToText().isEmpty());
}

TEST (MemoryCorePanel, TheEditorsClearIsOneUndoStep)
{
    tulvex::test::EditorRig rig;
    auto* record = rig.editor->findRecord ("loopB");
    ASSERT_NE (record, nullptr);
    auto* panel = dynamic_cast<tulvex::MemoryCorePanel*> (rig.editor->createPanel (*record));
    ASSERT_NE (panel, nullptr);
    // Unlike the bare rig above, a panel made by the editor comes with an onClear hook already
    // installed.
    ASSERT_NE (panel->onClear, nullptr);

    const juce::String take = "0:0.5000:1,100:0.5000:0,";
    panel->loop->setEventsFromText (take);
    panel->clearLoop();
    EXPECT_EQ (panel->loop->recordedCount.load(), 0);
    // stepUndoHistory returns true when there was a step to undo; a single step must bring the
    // whole take back.
    ASSERT_TRUE (rig.processor->stepUndoHistory (-1));
    EXPECT_EQ (panel->loop->eventsToText(), take);
}
