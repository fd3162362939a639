// The whole editor under the mouse: every event enters at an editor point and goes where the
// editor's own hit-testing sends it, so a layer lying over the wrong thing fails here.

#include "editor/CableDrawing.h"
#include "editor/GuiTestSupport.h"
#include "generation/KnobLocks.h"
#include "modules/IrisGate.h"
#include "modules/WaveformReactor.h"
#include "panels/BlankPanel.h"
#include "panels/widgets/RClickSlider.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// An oscillator and an Iris Gate side by side in a 12-space rack at half zoom, drawer open.
std::function<void (TulvexProcessor&)> twoModuleRack (bool withCable)
{
    // The cables are replaced while graph.editLock is held; with withCable the one cable runs from
    // the oscillator's finalOut to the gate's in1, otherwise the graph is left with none.
    return [withCable] (TulvexProcessor& p) {
        storeRack (p, 12, "osc1@0,lpgA@1");
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        const juce::ScopedLock edit (p.graph.editLock);
        if (withCable)
            p.graph.setCables ({ { p.moduleIndexForKey ("osc1"), WaveformReactor::finalOut,
                                   p.moduleIndexForKey ("lpgA"), IrisGate::in1, -1 } });
        else
            p.graph.setCables ({});
    };
}

// Depth-first in child order: a visible RClickSlider is taken and not searched further, while any
// other child, a hidden knob included, is searched for knobs inside it; front() is therefore the
// first visible knob in tree order.
std::vector<RClickSlider*> knobsOf (juce::Component& panel)
{
    std::vector<RClickSlider*> knobs;
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
            if (auto* knob = dynamic_cast<RClickSlider*> (child); knob != nullptr && knob->isVisible())
                knobs.push_back (knob);
            else
                collect (*child);
    };
    collect (panel);
    return knobs;
}

TEST (EditorMouse, PressesReachTheComponentOnTop)
{
    // No cable here, so the overlay has nothing under any of the points that could take a press.
    EditorRig rig (twoModuleRack (false));
    auto& editor = *rig.editor;
    EditorMouse mouse (editor);
    auto& osc = *editor.findRecord ("osc1")->panel;
    auto* knob = knobsOf (osc).front();
    auto* jack = editor.findJack (rig.processor->moduleIndexForKey ("osc1"), WaveformReactor::finalOut, true);
    ASSERT_NE (jack, nullptr);

    struct Case
    {
        const char* name;
        juce::Point<int> at;
        std::function<bool (juce::Component*)> expected;
    };
    // Builds a predicate that matches one component by address.
    const auto is = [] (juce::Component* wanted) { return [wanted] (juce::Component* c) { return c == wanted; }; };
    // Each point is turned into editor coordinates by editorPoint from a point local to a
    // component; x = 198 + 4 * 300 + 150 is the middle of space 4, since the rack starts at x 198
    // and its spaces are 300 wide.
    const Case cases[] = {
        { "a toolbar button", mouse.editorPoint (editor.themeButton, { 20.0f, 11.0f }), is (&editor.themeButton) },
        { "a knob of a racked panel", mouse.editorPoint (*knob, knob->getLocalBounds().getCentre().toFloat()),
          is (knob) },
        { "a jack's socket", mouse.editorPoint (*jack, jack->plugPoint()), is (jack) },
        // Space 4 is empty; its blank panel lies under nothing.
        { "an empty rack space", mouse.editorPoint (editor.content, { 198.0f + 4 * 300.0f + 150.0f, 240.0f }),
          [] (juce::Component* c) { return dynamic_cast<BlankPanel*> (c) != nullptr; } },
        // The rack surface runs on under the drawer: the drawer takes the press.
        { "the module drawer over the rack", mouse.editorPoint (editor.content, { 100.0f, 300.0f }),
          [&] (juce::Component* c) { return c != nullptr && editor.moduleDrawer.isParentOf (c); } },
        { "the toolbar band over the rack", mouse.editorPoint (editor.content, { 1540.0f, 20.0f }),
          [&] (juce::Component* c) { return c == &editor.header || c == &editor.toolbarChrome; } },
    };
    for (const auto& c : cases)
    {
        // componentAt uses the editor's own hit-testing, so a transparent layer that intercepts
        // clicks over a case shows up as the wrong component.
        auto* found = mouse.componentAt (c.at);
        EXPECT_TRUE (c.expected (found)) << c.name << ": " << (found != nullptr ? found->getName() : "nothing");
    }
}

TEST (EditorMouse, DraggingAKnobTurnsItAsOneUndoStep)
{
    EditorRig rig (twoModuleRack (false));
    auto& editor = *rig.editor;
    auto& p = *rig.processor;
    EditorMouse mouse (editor);
    auto* knob = knobsOf (*editor.findRecord ("lpgA")->panel).front();
    ASSERT_NE (knob->parameter, nullptr);
    // The drag pop-up goes into the editor rather than onto the test server's desktop.
    knob->setPopupDisplayEnabled (true, false, &editor, 2000);
    // Starting at 0.2 leaves room for the upward drag to raise the value by more than 0.05.
    knob->parameter->setValueNotifyingHost (0.2f);
    const auto before = knob->parameter->getValue();
    const auto entries = p.getUndoEntryCount();

    const auto centre = mouse.editorPoint (*knob, knob->getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (mouse.componentAt (centre), knob);
    // While the mouse is held the knob's parameter is listed in tulvex::heldKnobs; the release
    // must take it out.
    mouse.press (centre);
    EXPECT_EQ (tulvex::heldKnobs.count (knob->parameter), 1u);
    // Eight moves of 5 px upward, 40 px in all; y decreasing is an upward drag.
    for (int dy = 5; dy <= 40; dy += 5)
        mouse.drag (centre - juce::Point<int> (0, dy));
    mouse.release (centre - juce::Point<int> (0, 40));

    EXPECT_GT (knob->parameter->getValue(), before + 0.05f);
    EXPECT_EQ (tulvex::heldKnobs.count (knob->parameter), 0u);
    // The whole gesture counts as one entry in the undo history, not one per move.
    EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
}

TEST (EditorMouse, DraggingFromJackToJackPatchesACable)
{
    EditorRig rig (twoModuleRack (false));
    auto& editor = *rig.editor;
    auto& p = *rig.processor;
    EditorMouse mouse (editor);
    const auto oscIndex = p.moduleIndexForKey ("osc1"), gateIndex = p.moduleIndexForKey ("lpgA");
    auto* out = editor.findJack (oscIndex, WaveformReactor::finalOut, true);
    auto* in = editor.findJack (gateIndex, IrisGate::in1, false);
    ASSERT_NE (out, nullptr);
    ASSERT_NE (in, nullptr);
    const auto entries = p.getUndoEntryCount();

    const auto from = mouse.editorPoint (*out, out->plugPoint());
    const auto to = mouse.editorPoint (*in, in->plugPoint());
    // dragFromTo reports the component that took the press, which must be the output jack, not the
    // overlay over it.
    EXPECT_EQ (mouse.dragFromTo (from, to), out);

    const auto cables = p.copyCables();
    ASSERT_EQ (cables.size(), 1u);
    // sameEnds compares the cable's two modules and jacks; exactly one cable must exist.
    EXPECT_TRUE (cables[0].sameEnds ({ oscIndex, WaveformReactor::finalOut, gateIndex, IrisGate::in1, -1 }));
    EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
    // The overlay's drag state is cleared on release, so a later press starts no cable.
    EXPECT_FALSE (editor.cableOverlay.dragging);
}

TEST (EditorMouse, ATileDraggedOutOfTheDrawerLandsOnTheSpaceUnderTheMouse)
{
    EditorRig rig (twoModuleRack (false));
    auto& editor = *rig.editor;
    auto& p = *rig.processor;
    EditorMouse mouse (editor);
    tulvex::ShelfTile* tile = nullptr;
    // The last tile whose description is "type:env" is taken.
    for (auto& t : editor.shelfTiles)
        if (t->description == "type:env")
            tile = t.get();
    ASSERT_NE (tile, nullptr);
    const auto entries = p.getUndoEntryCount();

    // Space 9 is the second row's fourth: its centre on the rack surface, drawer open.
    const auto from = mouse.editorPoint (*tile, { 75.0f, 50.0f });
    // Space 9 is row 9 / 6 = 1, column 9 % 6 = 3: x = 198 + 3 * 300 + 150, y = 40 + 444 (one row
    // pitch) + 216 (half of a 432-high panel).
    const auto to = mouse.editorPoint (editor.content, { 198.0f + 3 * 300.0f + 150.0f, 40.0f + 444.0f + 216.0f });
    EXPECT_EQ (mouse.dragFromTo (from, to), tile);

    // slot stays -1 when no envA is racked, which fails the next check.
    int slot = -1;
    for (const auto& entry : p.getRackEntries())
        if (entry.key == "envA")
            slot = entry.slot;
    EXPECT_EQ (slot, 9);
    EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
    auto* panel = editor.findRecord ("envA")->panel.get();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isVisible());
    // The new panel now takes presses at the drop point.
    EXPECT_TRUE (mouse.componentAt (to) == panel || panel->isParentOf (mouse.componentAt (to)));
}

TEST (EditorMouse, ACableOverAKnobLetsTheKnobTakeThePressButNotElsewhere)
{
    // An oscillator and an Iris Gate with a filter between them: some cable from the one to the
    // other crosses a knob of the filter.
    EditorRig rig ([] (TulvexProcessor& p) {
        twoModuleRack (false) (p);
        // The module list is rewritten so the filter sits between the two, moving the gate to
        // space 2.
        p.parameters.state.getChildWithName ("CABINET").setProperty ("modules", "osc1@0,fltA@1,lpgA@2", nullptr);
    });
    auto& editor = *rig.editor;
    auto& p = *rig.processor;
    auto& overlay = editor.cableOverlay;
    EditorMouse mouse (editor);
    const auto oscIndex = p.moduleIndexForKey ("osc1"), gateIndex = p.moduleIndexForKey ("lpgA");

    // Along the cable (away from its plugs): one point over a knob, one over no knob.
    std::optional<juce::Point<float>> overKnob, overFace;
    const auto& outputs = p.graph.getModule (oscIndex)->outputs;
    const auto& inputs = p.graph.getModule (gateIndex)->inputs;
    // Every valid output and input pair is tried as the only cable, until one crosses a knob; both
    // loops end right after that cable, so the overlay still shows it below.
    for (int out = 0; out < (int) outputs.size() && ! overKnob; ++out)
        for (int in = 0; in < (int) inputs.size() && ! overKnob; ++in)
        {
            const tulvex::Cable cable { oscIndex, out, gateIndex, in, -1 };
            if (! p.graph.isValidCable (cable))
                continue;
            {
                const juce::ScopedLock edit (p.graph.editLock);
                p.graph.setCables ({ cable });
            }
            // refreshCables rebuilds the overlay's views from the graph; a pair whose cable got no
            // single view is skipped.
            editor.refreshCables();
            if (overlay.views.size() != 1)
                continue;
            const auto& view = overlay.views.front();
            // The curve is sampled at t = 0.05 to 0.95 in steps of 0.01; points within 20 px of
            // either plug are skipped so a jack is never what lies under them.
            const auto curve = cableCurve (view.start, view.end, (float) overlay.getHeight());
            // overFace is reset per cable so that it lies on the same cable as overKnob.
            overFace.reset();
            for (int i = 5; i <= 95; ++i)
            {
                const auto point = curve.at ((float) i / 100.0f);
                if (point.getDistanceFrom (view.start) < 20.0f || point.getDistanceFrom (view.end) < 20.0f)
                    continue;
                if (editor.knobAt (point))
                    overKnob = overKnob.value_or (point);
                else
                    overFace = overFace.value_or (point);
            }
        }
    ASSERT_TRUE (overKnob.has_value());
    ASSERT_TRUE (overFace.has_value());
    const auto& view = overlay.views.front();

    const auto atKnob = mouse.editorPoint (overlay, *overKnob);
    // Over a knob, hit-testing passes through the overlay to the slider.
    EXPECT_NE (dynamic_cast<RClickSlider*> (mouse.componentAt (atKnob)), nullptr);

    const auto atCable = mouse.editorPoint (overlay, *overFace);
    // Over the panel's face the overlay itself takes the press, and a release without a drag
    // selects that cable.
    EXPECT_EQ (mouse.press (atCable), &overlay);
    mouse.release (atCable);
    EXPECT_TRUE (overlay.hasSelection());
    EXPECT_TRUE (overlay.selected.sameEnds (view.cable));

    // A press on a panel's face elsewhere reaches the editor too, which drops the selection.
    auto& gatePanel = *editor.findRecord ("lpgA")->panel;
    const auto elsewhere = mouse.editorPoint (gatePanel, { 150.0f, 424.0f });
    // The point is checked to be bare face, not a control, before pressing there.
    ASSERT_EQ (mouse.componentAt (elsewhere), &gatePanel);
    mouse.press (elsewhere);
    mouse.release (elsewhere);
    EXPECT_FALSE (overlay.hasSelection());
}

} // namespace
} // namespace tulvex::test
