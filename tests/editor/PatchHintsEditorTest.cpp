/*
 * Checks that dragging a cable from an oscillator output fills the cable overlay with patch
 * suggestions and drop targets, and that cancelling the drag empties both. HintsRig builds a
 * 12-space rack of oscillator, Iris Gate and filter at half zoom with the drawer shut and no
 * cables, then sizes the editor and collects its jacks before any test looks one up. The first two
 * tests drag through the whole editor; the last drives a lone CableOverlay to check where the hint
 * card goes and when it gets no room.
 */
#include "editor/GuiTestSupport.h"
#include "modules/IrisGate.h"
#include "modules/WaveformReactor.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

struct HintsRig
{
    HintsRig() :
        rig ([] (TulvexProcessor& p) {
            storeRack (p, 12, "osc1@0,lpgA@1,fltA@2");
            p.parameters.state.setProperty ("zoom", 0.5, nullptr);
            p.parameters.state.setProperty ("shelfOpen", false, nullptr);
            const juce::ScopedLock edit (p.graph.editLock);
            // Cables are replaced under the graph's edit lock, so the rack starts unpatched and
            // every gate input counts as free.
            p.graph.setCables ({});
        })
    {
        rig.editor->setSize (1824, 936);
        // Jacks are collected only after the editor has its size, before jack() or plugPointOf is
        // used.
        rig.editor->collectJacks();
    }

    Jack* jack (const char* key, int port, bool output)
    {
        return rig.editor->findJack (rig.processor->moduleIndexForKey (key), port, output);
    }

    void dragFromOscillator()
    {
        auto* osc = jack ("osc1", WaveformReactor::finalOut, true);
        // ASSERT_NE in a void member returns from it on failure, so a missing jack never reaches
        // startCableDrag.
        ASSERT_NE (osc, nullptr);
        rig.editor->startCableDrag (osc, nullptr, {});
    }

    EditorRig rig;
};

TEST (PatchHintsEditor, DragFromAnOscillatorSuggestsTheFreeIrisGateFirst)
{
    HintsRig h;
    auto& overlay = h.rig.editor->cableOverlay;
    auto* gateIn = h.jack ("lpgA", IrisGate::in1, false);
    auto* gateCv = h.jack ("lpgA", IrisGate::cv1, false);
    ASSERT_NE (gateIn, nullptr);
    ASSERT_NE (gateCv, nullptr);

    h.dragFromOscillator();
    ASSERT_FALSE (overlay.suggestions.empty());
    const auto& first = overlay.suggestions.front();
    EXPECT_TRUE (first.text.startsWith ("The classic struck voice.")) << first.text;
    EXPECT_FALSE (first.text.contains ("already has"));
    // The suggestion points at the gate input's plug point, the same point the drop targets use.
    EXPECT_EQ (first.position, h.rig.editor->plugPointOf (*gateIn));
    // The panel's title, a blank and the jack's own label.
    EXPECT_EQ (first.title, "IRIS GATE IN");
    EXPECT_LE (overlay.suggestions.size(), 3u);

    // Every input is a target; audio cannot go into the gate's CV input, and only the suggested
    // plug points are marked.
    const auto targetAt = [&] (juce::Point<float> p) {
        for (const auto& t : overlay.dropTargets)
            if (t.position == p)
                return t;
        // When no target sits at the point, a default-constructed DropTarget comes back.
        return DropTarget {};
    };
    EXPECT_TRUE (targetAt (h.rig.editor->plugPointOf (*gateIn)).compatible);
    EXPECT_TRUE (targetAt (h.rig.editor->plugPointOf (*gateIn)).suggested);
    EXPECT_FALSE (targetAt (h.rig.editor->plugPointOf (*gateCv)).compatible);
    EXPECT_FALSE (targetAt (h.rig.editor->plugPointOf (*gateCv)).suggested);

    h.rig.editor->cancelCableDrag();
    // Cancelling clears the targets and the suggestions together.
    EXPECT_TRUE (overlay.dropTargets.empty());
    EXPECT_TRUE (overlay.suggestions.empty());
}

TEST (PatchHintsEditor, StackedInputIsWordedAndHintsOffLeavesOnlyTargets)
{
    HintsRig h;
    auto& p = *h.rig.processor;
    auto& overlay = h.rig.editor->cableOverlay;
    // Every other Iris Gate input taken, so only the first one is free of the rule's rivals.
    for (int in : { IrisGate::in1, IrisGate::in2, IrisGate::in3, IrisGate::in4 })
        p.addCable ({ p.moduleIndexForKey ("osc2"), WaveformReactor::finalOut, p.moduleIndexForKey ("lpgA"), in, -1 });

    h.dragFromOscillator();
    ASSERT_FALSE (overlay.suggestions.empty());
    const auto gate = std::find_if (overlay.suggestions.begin(), overlay.suggestions.end(),
                                    [] (const auto& s) { return s.text.startsWith ("The classic struck voice."); });
    ASSERT_NE (gate, overlay.suggestions.end());
    // The wording counts the cables already on the suggested input; here that count is 1.
    EXPECT_TRUE (gate->text.endsWith (" That input already has 1 cable; stacking adds them together."));
    h.rig.editor->cancelCableDrag();

    // With "patchHints" false in the state, a drag still builds drop targets but no suggestions,
    // and none of the targets is marked suggested.
    p.parameters.state.setProperty ("patchHints", false, nullptr);
    h.dragFromOscillator();
    EXPECT_FALSE (overlay.dropTargets.empty());
    EXPECT_TRUE (overlay.suggestions.empty());
    EXPECT_TRUE (std::none_of (overlay.dropTargets.begin(), overlay.dropTargets.end(),
                               [] (const auto& t) { return t.suggested; }));
    h.rig.editor->cancelCableDrag();
}

TEST (PatchHintsEditor, HintCardKeepsClearOfTheCableAndNeedsRoom)
{
    // A bare overlay with no editor, so only the bounds and drag points set here decide the card.
    CableOverlay overlay;
    overlay.setBounds (0, 0, 1200, 700);
    overlay.dragging = true;
    // A cable in the bottom-left corner rules that corner out: the card goes bottom right.
    overlay.dragAnchor = { 40.0f, 600.0f };
    overlay.dragEnd = { 200.0f, 620.0f };
    // hintCardRect also sets hintCorner, so hintCorner is read after the call.
    const auto card = overlay.hintCardRect();
    EXPECT_EQ (overlay.hintCorner, 1);
    EXPECT_FLOAT_EQ (card.getWidth(), 520.0f);
    EXPECT_FLOAT_EQ (card.getHeight(), 204.0f);
    EXPECT_FLOAT_EQ (card.getRight(), 1200.0f - 14.0f);

    overlay.setBounds (0, 0, 251, 400); // usable width 235 - 12 < 240
    EXPECT_TRUE (overlay.hintCardRect().isEmpty());
    // Too short this time rather than too narrow, and the card is again empty.
    overlay.setBounds (0, 0, 600, 131);
    EXPECT_TRUE (overlay.hintCardRect().isEmpty());
}

} // namespace
} // namespace tulvex::test
