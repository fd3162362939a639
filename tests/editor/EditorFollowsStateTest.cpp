// The editor after the state or the rack changed under it: what it shows when it opens, and what
// follows a module added or a knob locked while the Animator runs.

#include "editor/GuiTestSupport.h"
#include "generation/Animator.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "panels/widgets/RClickSlider.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

// Opens the editor over processor states prepared in EditorRig's setup callback and checks what it
// shows before any timer tick: the flow toggle and overlay mode from the stored flow settings, and
// random-generator defaults migrated by their marker. It then builds an animating rack and checks
// that adding an env module, from a shelf tile or from the add-module menu, makes the Animator
// target it and badges its panel at once. It also checks that right-click locking each osc1 knob
// drops that parameter from the Animator's targets, adds one history step, and keeps the badge in
// step with whether any osc1 parameter still moves. animatesModule and animatesParameter answer by
// scanning the Animator's target list.
TEST (EditorOpen, FlowToggleAndOverlayFollowTheStoredFlowMode)
{
    struct Case
    {
        const char* name;
        juce::var flow, flowMode; // void: not stored
        int mode;
    };
    // A stored flowMode decides over flow: true with mode 0 still gives 0. With nothing stored the
    // mode is 1, and a mode of 7 is expected to come out as 2, the last one.
    const Case cases[] = {
        { "nothing stored: simple", {}, {}, 1 },
        { "flow off", false, {}, 0 },
        { "detailed", true, 2, 2 },
        { "mode off although flow is on", true, 0, 0 },
        { "mode past the last one", {}, 7, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig ([&] (TulvexProcessor& p) {
            auto state = p.parameters.state;
            state.setProperty ("zoom", 0.5, nullptr);
            // A void var leaves the property unset, so the editor's default path is what gets
            // exercised.
            if (! c.flow.isVoid())
                state.setProperty ("flow", c.flow, nullptr);
            if (! c.flowMode.isVoid())
                state.setProperty ("flowMode", c.flowMode, nullptr);
        });
        // Before any timer tick.
        EXPECT_EQ (rig.editor->cableOverlay.flowMode, c.mode);
        // The toggle is on for every nonzero mode, so detailed (2) shows it on just as simple (1)
        // does.
        EXPECT_EQ (rig.editor->flowButton.getToggleState(), c.mode != 0);
    }
}

TEST (EditorOpen, StatesFromBeforeTheRandomDefaultsMarkerAreMigrated)
{
    struct Case
    {
        const char* name;
        juce::var version; // void: not stored
        int direction;
        bool theme, cableWay;
    };
    // Every state stores Explore and both looks locked; only the marker differs.
    const Case cases[] = {
        { "no marker", {}, 4, true, true },
        { "marker 1", 1, 4, true, true },
        { "marker 2", 2, 0, false, false },
        { "a later marker", 3, 0, false, false },
    };
    // With no marker or marker 1, the stored Explore (0) and the two false looks are expected to
    // become direction 4 with both looks true. From marker 2 on, the stored values stand.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorRig rig ([&] (TulvexProcessor& p) {
            auto state = p.parameters.state;
            state.setProperty ("zoom", 0.5, nullptr);
            state.setProperty ("soundDirection", 0, nullptr);
            state.setProperty ("randTheme", false, nullptr);
            state.setProperty ("randCableWay", false, nullptr);
            if (! c.version.isVoid())
                state.setProperty ("randomDefaultsVersion", c.version, nullptr);
        });
        const auto state = rig.state();
        EXPECT_EQ ((int) state["soundDirection"], c.direction);
        EXPECT_EQ ((bool) state["randTheme"], c.theme);
        EXPECT_EQ ((bool) state["randCableWay"], c.cableWay);
        // After opening, the marker is at least 2: absent or 1 becomes 2, while 3 stays 3.
        EXPECT_EQ ((int) state["randomDefaultsVersion"], c.version.isVoid() ? 2 : juce::jmax (2, (int) c.version));
        // The RANDOM caption already shows the direction the generator will use.
        EXPECT_EQ (rig.editor->randomButton.getButtonText().containsIgnoreCase ("explore"), c.direction == 0)
            << rig.editor->randomButton.getButtonText();
    }
}

//==============================================================================================
// A 12-space rack at half zoom, the drawer open and ANIMATE on; no cables, so no press is
// taken by the overlay.
std::function<void (TulvexProcessor&)> animatingRack()
{
    return [] (TulvexProcessor& p) {
        storeRack (p, 12, "midi@0,osc1@1,out@6");
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
        p.parameters.state.setProperty ("animOn", true, nullptr);
        // setCables runs with the graph's editLock held; the scoped lock is released when the
        // lambda returns.
        const juce::ScopedLock edit (p.graph.editLock);
        p.graph.setCables ({});
    };
}

// Whether the running Animator moves any parameter of the module with this key.
bool animatesModule (TulvexProcessor& p, const juce::String& key)
{
    // A missing Animator, or one that is off, counts as moving nothing.
    if (p.animator == nullptr || ! p.animator->on)
        return false;
    // A module counts as animated when the ID of any non-null target parameter maps back to its
    // key.
    for (const auto& target : p.animator->targets)
        if (target.parameter != nullptr && p.moduleKeyForParameter (target.parameter->getParameterID()) == key)
            return true;
    return false;
}

// Unlike animatesModule, this does not check p.animator for null or on, so callers need a live
// Animator.
bool animatesParameter (TulvexProcessor& p, const juce::String& id)
{
    for (const auto& target : p.animator->targets)
        if (target.parameter != nullptr && target.parameter->getParameterID() == id)
            return true;
    return false;
}

TEST (EditorAnimation, AModuleAddedWhileAnimatingMovesAndShowsItsBadgeAtOnce)
{
    // Each way of adding the module gets a fresh rig, so the two runs never see each other's
    // module.
    for (const bool fromDrawer : { false, true })
    {
        SCOPED_TRACE (fromDrawer ? "drawer tile" : "add-module menu");
        EditorRig rig (animatingRack());
        auto& editor = *rig.editor;
        auto& p = *rig.processor;
        ASSERT_TRUE (p.animator != nullptr && p.animator->on);
        ASSERT_TRUE (animatesModule (p, "osc1"));
        ASSERT_FALSE (animatesModule (p, "envA"));

        if (fromDrawer)
        {
            tulvex::ShelfTile* tile = nullptr;
            // If several tiles carry this description, the last one found is used.
            for (auto& t : editor.shelfTiles)
                if (t->description == "type:env")
                    tile = t.get();
            ASSERT_NE (tile, nullptr);
            EditorMouse mouse (editor);
            const auto from = mouse.editorPoint (*tile, { 75.0f, 50.0f });
            // The press must reach the tile itself and not a component above it. The drop lands at
            // x 198 + 900 + 150 = 1248, y 256 in content coordinates.
            ASSERT_EQ (mouse.componentAt (from), tile);
            // The centre of space 3 on the rack surface (drawer open: spaces start at x 198).
            mouse.dragFromTo (from,
                              mouse.editorPoint (editor.content, { 198.0f + 3 * 300.0f + 150.0f, 40.0f + 216.0f }));
        }
        else
        {
            const auto title = editor.findRecord ("envA")->title;
            bool added = false;
            // The added flag makes only the first matching item with an action run, so a repeated
            // entry cannot add the module twice.
            for (const auto& item : menuItems (editor.buildAddModuleMenu (3)))
                if (! added && item.text.startsWith (title + " - ") && item.action != nullptr)
                {
                    item.action();
                    added = true;
                }
            ASSERT_TRUE (added);
        }

        auto* record = editor.findRecord ("envA");
        // record itself is not checked; the ASSERT stops the case before a null panel is
        // dereferenced.
        ASSERT_NE (record->panel, nullptr);
        ASSERT_TRUE (record->panel->isVisible());
        EXPECT_TRUE (animatesModule (p, "envA"));
        EXPECT_TRUE (record->panel->animBadge);
        // The module already on the rack keeps its badge after the Animator takes on the new one.
        EXPECT_TRUE (editor.findRecord ("osc1")->panel->animBadge);
    }
}

TEST (EditorAnimation, LockingKnobsWithRightClicksRetargetsAndRefreshesTheBadge)
{
    EditorRig rig (animatingRack());
    auto& editor = *rig.editor;
    auto& p = *rig.processor;
    // Clearing the locks at the start and again at the end means the test begins with none and
    // leaves none behind.
    tulvex::restoreKnobLocks ({});
    auto& panel = *editor.findRecord ("osc1")->panel;
    ASSERT_TRUE (panel.animBadge);

    std::vector<tulvex::RClickSlider*> knobs;
    // The search stops at a knob that has a parameter. Any other child, including a knob without a
    // parameter, is searched further.
    std::function<void (juce::Component&)> collect = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
            if (auto* knob = dynamic_cast<tulvex::RClickSlider*> (child); knob != nullptr && knob->parameter != nullptr)
                knobs.push_back (knob);
            else
                collect (*child);
    };
    collect (panel);
    ASSERT_FALSE (knobs.empty());

    EditorMouse mouse (editor);
    for (auto* knob : knobs)
    {
        const auto id = knob->parameter->getParameterID();
        SCOPED_TRACE (id);
        const auto entries = p.getUndoEntryCount();
        // The press goes to the knob's centre in editor coordinates. The ASSERT confirms the knob
        // itself, not an overlay, takes it.
        const auto at = mouse.editorPoint (*knob, knob->getLocalBounds().getCentre().toFloat());
        ASSERT_EQ (mouse.componentAt (at), knob);
        mouse.press (at, rightButton);
        mouse.release (at);

        EXPECT_TRUE (rig.state()["knobHeld"].toString().contains (id));
        // From an empty history the count is expected to reach 2; otherwise it grows by exactly
        // one.
        EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1); // one step of the history
        EXPECT_FALSE (animatesParameter (p, id));
        // The badge stays on while any other osc1 parameter is still animated. It goes off once
        // every one of them is locked.
        EXPECT_EQ (panel.animBadge, animatesModule (p, "osc1"));
    }
    tulvex::restoreKnobLocks ({});
}

} // namespace
} // namespace tulvex::test
