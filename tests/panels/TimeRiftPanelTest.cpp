// The delay panel swaps its time knobs for the division knobs and TEMPO while SYNC is on, and
// hides X-FEED while PING-PONG is on, whether the switch was clicked or changed elsewhere.

#include "editor/GuiTestSupport.h"
#include "panels/PanelTableSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::PanelRig;

namespace
{
struct Shown
{
    bool time, division, xfeed;
};

Shown shownOn (const tulvex::TablePanel& panel)
{
    const auto visible = [&panel] (const char* suffix) { return panel.childFor (suffix)->isVisible(); };
    // The two time knobs, and the two division knobs with TEMPO, always change together.
    EXPECT_EQ (visible (".timeA"), visible (".timeB"));
    EXPECT_EQ (visible (".divA"), visible (".divB"));
    EXPECT_EQ (visible (".divA"), visible (".tempo"));
    return { visible (".timeA"), visible (".divA"), visible (".xfeed") };
}

// A press and release on a button, through the component interface (Button keeps them protected).
void click (juce::Component& button)
{
    button.mouseDown (mouseEventAt (button, { 5, 5 }, leftButton));
    button.mouseUp (mouseEventAt (button, { 5, 5 }, leftButton));
}
} // namespace

TEST (TimeRiftPanel, SyncAndPingPongFollowClicksAndOutsideChanges)
{
    PanelRig rig ("dly", 3);
    auto* panel = rig.table();
    ASSERT_NE (panel, nullptr);
    auto& processor = rig.processor;
    auto* sync = processor.parameters.getParameter (rig.key + ".sync");
    auto* pingPong = processor.parameters.getParameter (rig.key + ".pingpong");
    ASSERT_NE (sync, nullptr);
    ASSERT_NE (pingPong, nullptr);
    auto& syncButton = *panel->childFor (".sync");
    auto& pingPongButton = *panel->childFor (".pingpong");

    // Both switches start off: free-running times with cross feed.
    auto shown = shownOn (*panel);
    EXPECT_TRUE (shown.time && ! shown.division && shown.xfeed);

    click (syncButton);
    EXPECT_GT (sync->getValue(), 0.5f);
    shown = shownOn (*panel);
    EXPECT_TRUE (! shown.time && shown.division && shown.xfeed);

    click (pingPongButton);
    EXPECT_GT (pingPong->getValue(), 0.5f);
    shown = shownOn (*panel);
    EXPECT_TRUE (! shown.time && shown.division && ! shown.xfeed);

    // Changes from outside the panel: the generator or an AI apply writes the parameter.
    sync->setValueNotifyingHost (0.0f);
    shown = shownOn (*panel);
    EXPECT_TRUE (shown.time && ! shown.division && ! shown.xfeed);
    EXPECT_FALSE (dynamic_cast<juce::Button&> (syncButton).getToggleState());

    // An undo puts SYNC back on.
    processor.performUndoable ([&] { sync->setValueNotifyingHost (1.0f); });
    processor.performUndoable ([&] { sync->setValueNotifyingHost (0.0f); });
    EXPECT_TRUE (shownOn (*panel).time);
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_GT (sync->getValue(), 0.5f);
    EXPECT_TRUE (shownOn (*panel).division);

    // A whole-state restore with both switches off.
    sync->setValueNotifyingHost (0.0f);
    pingPong->setValueNotifyingHost (0.0f);
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    sync->setValueNotifyingHost (1.0f);
    pingPong->setValueNotifyingHost (1.0f);
    shown = shownOn (*panel);
    EXPECT_TRUE (shown.division && ! shown.xfeed);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    shown = shownOn (*panel);
    EXPECT_TRUE (shown.time && ! shown.division && shown.xfeed);
}

TEST (TimeRiftPanel, NewPanelShowsTheStoredSwitches)
{
    PanelRig first ("dly", 5);
    first.processor.parameters.getParameter (first.key + ".sync")->setValueNotifyingHost (1.0f);
    first.processor.parameters.getParameter (first.key + ".pingpong")->setValueNotifyingHost (1.0f);
    auto panel = tulvex::createModulePanel (
        "dly", { first.processor.parameters, &first.host, first.moduleIndex, first.key, "F", first.module() });
    auto* table = dynamic_cast<tulvex::TablePanel*> (panel.get());
    ASSERT_NE (table, nullptr);
    const auto shown = shownOn (*table);
    EXPECT_TRUE (! shown.time && shown.division && ! shown.xfeed);
}
