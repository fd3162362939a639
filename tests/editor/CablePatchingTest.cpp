#include "editor/GuiTestSupport.h"

#include <array>
#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;
using tulvex::test::rightButton;

namespace
{
// Non-audio ports (or audio ones) of a pool module, in port order.
std::vector<int> portsOf (TulvexProcessor& p, int module, bool outputs, bool audio)
{
    std::vector<int> found;
    if (p.graph.getModule (module) == nullptr)
        return found;
    const auto& ports = outputs ? p.graph.getModule (module)->outputs : p.graph.getModule (module)->inputs;
    for (int i = 0; i < (int) ports.size(); ++i)
        if ((ports[(size_t) i].kind == tulvex::PortKind::audio) == audio)
            found.push_back (i);
    return found;
}

// A rack of the MIDI module and the first module with two CV or gate inputs and an audio input:
// two outputs on the MIDI panel, three inputs on the other, the last of them audio. A panel's
// own jack for a port is used where it has one; otherwise a jack is put on the panel by hand.
struct PatchRig
{
    PatchRig() :
        rig ([this] (TulvexProcessor& p) {
            for (int i = 0; i < p.graph.getNumModules(); ++i)
            {
                const auto key = p.moduleKeyForIndex (i);
                if (key == "midi")
                    midiIndex = i;
                else if (outIndex < 0 && key != "out" && portsOf (p, i, false, false).size() >= 2
                         && ! portsOf (p, i, false, true).empty())
                    outIndex = i;
            }
            auto cabinet = p.parameters.state.getChildWithName ("CABINET");
            cabinet.setProperty ("size", 12, nullptr);
            cabinet.setProperty ("modules", "midi@0," + p.moduleKeyForIndex (outIndex) + "@3", nullptr);
            p.parameters.state.setProperty ("zoom", 0.5, nullptr);
            p.parameters.state.setProperty ("shelfOpen", false, nullptr);
        })
    {
        auto& editor = *rig.editor;
        auto& p = *rig.processor;
        for (const auto& c : p.copyCables())
            p.removeCable (c);
        auto* midi = editor.findRecord ("midi");
        auto* out = editor.findRecord (p.moduleKeyForIndex (outIndex));
        const auto sources = portsOf (p, midiIndex, true, false);
        const auto inputs = portsOf (p, outIndex, false, false);
        const auto audioInputs = portsOf (p, outIndex, false, true);
        srcPorts = { sources[0], sources[1] };
        dstPorts = { inputs[0], inputs[1] };

        const auto add = [&] (juce::Component& panel, int module, int port, bool output, int x, int y) {
            for (auto* child : panel.getChildren())
                if (auto* own = dynamic_cast<tulvex::Jack*> (child); own != nullptr && own->moduleIndex == module
                                                                     && own->jackIndex == port
                                                                     && (own->isOutput != 0) == output)
                    return own;
            const auto& ports = output ? p.graph.getModule (module)->outputs : p.graph.getModule (module)->inputs;
            jacks.push_back (
                std::make_unique<tulvex::Jack> (&editor, module, port, output, (int) ports[(size_t) port].kind, "J"));
            jacks.back()->setTopLeftPosition (x, y);
            panel.addAndMakeVisible (*jacks.back());
            return jacks.back().get();
        };
        out0 = add (*midi->panel, midiIndex, sources[0], true, 40, 200);
        out1 = add (*midi->panel, midiIndex, sources[1], true, 40, 260);
        in0 = add (*out->panel, outIndex, inputs[0], false, 40, 200);
        in1 = add (*out->panel, outIndex, inputs[1], false, 40, 260);
        audioIn = add (*out->panel, outIndex, audioInputs[0], false, 40, 320);
        editor.refreshCables();
    }

    ~PatchRig()
    {
        jacks.clear();
        rig.editor->collectJacks();
    }

    // A press on `from`, one drag and a release over `to`'s socket (or `from` itself).
    void dragJack (tulvex::Jack& from, tulvex::Jack& to)
    {
        const auto target = from.getLocalPoint (&to, to.plugPoint()).roundToInt();
        from.mouseDown (mouseEventAt (from, { 17, 13 }, leftButton));
        from.mouseDrag (mouseEventAt (from, target, leftButton, true));
        from.mouseUp (mouseEventAt (from, target, leftButton, true));
    }

    std::vector<tulvex::Cable> cables() { return rig.processor->copyCables(); }
    // The cable between the n-th MIDI output and the m-th CV or gate input.
    tulvex::Cable cable (int n, int m)
    {
        return { midiIndex, srcPorts[(size_t) n], outIndex, dstPorts[(size_t) m], -1 };
    }

    int midiIndex = -1, outIndex = -1; // found while the rig is built, so declared before it
    EditorRig rig;
    std::array<int, 2> srcPorts {}, dstPorts {};
    std::vector<std::unique_ptr<tulvex::Jack>> jacks;
    tulvex::Jack *out0 = nullptr, *out1 = nullptr, *in0 = nullptr, *in1 = nullptr, *audioIn = nullptr;
};

bool sameCables (const std::vector<tulvex::Cable>& a, const std::vector<tulvex::Cable>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y) { return x.sameEnds (y); });
}
} // namespace

TEST (CablePatching, JackDragGestures)
{
    struct Case
    {
        const char* name;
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
        const auto entries = patch.rig.processor->getUndoEntryCount();
        patch.dragJack (from, to);

        if (! c.adds)
        {
            EXPECT_TRUE (patch.cables().empty()) << c.name;
            EXPECT_EQ (patch.rig.processor->getUndoEntryCount(), entries) << c.name;
            continue;
        }
        const auto& source = from.isOutput ? from : to;
        const auto& destination = from.isOutput ? to : from;
        ASSERT_EQ (patch.cables().size(), 1u) << c.name;
        EXPECT_TRUE (patch.cables()[0].sameEnds (
            { patch.midiIndex, source.jackIndex, patch.outIndex, destination.jackIndex, -1 }))
            << c.name;
        ASSERT_EQ (patch.rig.editor->cableOverlay.views.size(), 1u);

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
    EXPECT_FLOAT_EQ (views[1].start.y, views[0].start.y - 3.0f);
    EXPECT_FLOAT_EQ (views[1].start.x, views[0].start.x);
    EXPECT_EQ (views[1].end, editor.plugPointOf (*patch.in1));

    const auto* midi = editor.findRecord ("midi");
    const auto* out = editor.findRecord (patch.rig.processor->moduleKeyForIndex (patch.outIndex));
    const auto dot = juce::String::fromUTF8 (" \xc2\xb7 ");
    const auto letter = [] (int instance) { return juce::String::charToString ((juce::juce_wchar) ('A' + instance)); };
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
    const auto newEnd = overlay.getLocalPoint (patch.in1, patch.in1->plugPoint()).roundToInt();
    overlay.mouseDown (mouseEventAt (overlay, end, leftButton));
    overlay.mouseDrag (mouseEventAt (overlay, newEnd, leftButton, true));
    overlay.mouseUp (mouseEventAt (overlay, newEnd, leftButton, true));
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));
    EXPECT_EQ (processor.getUndoEntryCount(), entries + 1);

    // Delete removes the selected cable.
    ASSERT_EQ (overlay.views.size(), 1u);
    overlay.selectCable (overlay.views[0].cable);
    EXPECT_TRUE (overlay.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (patch.cables().empty());
    editor.stepHistory (-1);
    EXPECT_TRUE (sameCables (patch.cables(), { patch.cable (0, 1) }));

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
    const auto target = from.getLocalPoint (patch.in0, patch.in0->plugPoint()).roundToInt();
    from.mouseDown (mouseEventAt (from, { 17, 13 }, leftButton));
    from.mouseDrag (mouseEventAt (from, target, leftButton, true));
    EXPECT_TRUE (patch.rig.editor->cableOverlay.dragging);
    EXPECT_TRUE (patch.rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    from.mouseUp (mouseEventAt (from, target, leftButton, true));
    EXPECT_FALSE (patch.rig.editor->cableOverlay.dragging);
    EXPECT_TRUE (patch.cables().empty());
    // Without a drag, Escape is left to others.
    EXPECT_FALSE (patch.rig.editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}
