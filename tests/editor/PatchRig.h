#pragma once

#include "editor/GuiTestSupport.h"

#include <algorithm>
#include <array>

namespace tulvex::test
{
// Non-audio ports (or audio ones) of a pool module, in port order.
inline std::vector<int> portsOf (TulvexProcessor& p, int module, bool outputs, bool audio)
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
            storeRack (p, 12, "midi@0," + p.moduleKeyForIndex (outIndex) + "@3");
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

inline bool sameCables (const std::vector<tulvex::Cable>& a, const std::vector<tulvex::Cable>& b)
{
    return std::equal (a.begin(), a.end(), b.begin(), b.end(),
                       [] (const auto& x, const auto& y) { return x.sameEnds (y); });
}

} // namespace tulvex::test
