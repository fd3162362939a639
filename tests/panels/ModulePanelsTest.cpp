// Every module panel built from its table, for an instance other than the first: where each
// child sits, which parameter it really follows, which declared port each jack names, and that
// every parameter of the module has exactly one control.

#include "editor/GuiTestSupport.h"
#include "panels/PanelTableSupport.h"

#include <gtest/gtest.h>
#include <map>

using tulvex::PanelChild;
using tulvex::test::ChildFacts;
using tulvex::test::PanelRig;

namespace
{
// One expected child: a control names its parameter by the suffix after the instance key, a
// jack its port by the module's declared name.
struct Expected
{
    PanelChild kind;
    juce::String what;
    juce::Rectangle<int> bounds;
};

// clang-format off
Expected k (const char* suffix, int x, int y, int w, int h) { return { PanelChild::knob, suffix, { x, y, w, h } }; }
Expected box (const char* suffix, int x, int y, int w, int h) { return { PanelChild::modeBox, suffix, { x, y, w, h } }; }
Expected step (const char* suffix, int x, int y, int w, int h) { return { PanelChild::stepper, suffix, { x, y, w, h } }; }
Expected sw (const char* suffix, int x, int y, int w, int h) { return { PanelChild::toggle, suffix, { x, y, w, h } }; }
Expected lamp (int x, int y, int w, int h) { return { PanelChild::led, {}, { x, y, w, h } }; }
// Jacks by top-left corner: 34 x 40 unless a size is given (square).
Expected in (const char* port, int x, int y, int size = 0) { return { PanelChild::jackIn, port, { x, y, size > 0 ? size : 34, size > 0 ? size : 40 } }; }
Expected out (const char* port, int x, int y, int size = 0) { return { PanelChild::jackOut, port, { x, y, size > 0 ? size : 34, size > 0 ? size : 40 } }; }
// clang-format on

struct PanelCase
{
    const char* type;
    int instance;
    bool makerLine; // the faceplate shows the maker's name
    std::vector<Expected> children;
};

// Prism strip c: row origin 56 + 124 c.
std::vector<Expected> prismStrip (int c)
{
    const auto y = 56 + 124 * c;
    const auto n = std::to_string (c + 1);
    return { k ((n + ".freq").c_str(), 12, y - 4, 62, 84),
             k ((n + ".q").c_str(), 78, y, 52, 76),
             k ((n + ".lev").c_str(), 134, y, 52, 76),
             k ((n + ".morph").c_str(), 190, y, 52, 76),
             lamp (226, y + 80, 22, 22),
             in (("in" + n).c_str(), 252, y - 8),
             in (("cv" + n).c_str(), 252, y + 32),
             out (("out" + n).c_str(), 252, y + 72) };
}

// IrisGate channel c: row origin 82 + 96 c.
std::vector<Expected> gateStrip (int c)
{
    const auto y = 82 + 96 * c;
    const auto n = std::to_string (c + 1);
    return { in (("in" + n).c_str(), 14, y),
             in (("cv" + n).c_str(), 52, y),
             k ((n + ".level").c_str(), 96, y - 30, 64, 84),
             box ((n + ".mode").c_str(), 166, y + 4, 76, 20),
             lamp (261, y - 31, 24, 24),
             out (("out" + n).c_str(), 248, y) };
}

// Cascade filter n (0 A, 1 B): y0 = 48 + 189 n.
std::vector<Expected> cascadeBlock (int n)
{
    const auto y = 48 + 189 * n;
    const auto p = std::to_string (n + 1);
    const std::string ab = n == 0 ? "A" : "B";
    return { k ((p + ".cutoff").c_str(), 16, y + 14, 86, 75),   k ((p + ".resonance").c_str(), 106, y + 14, 78, 75),
             k ((p + ".drive").c_str(), 196, y + 14, 78, 75),   box ((p + ".mode").c_str(), 18, y + 111, 100, 22),
             k ((p + ".cv").c_str(), 127, y + 91, 64, 54),      k ((p + ".level").c_str(), 208, y + 91, 64, 54),
             in (("in" + ab).c_str(), 16, y + 145, 36),         in (("cutoff" + ab).c_str(), 70, y + 145, 36),
             in (("resonance" + ab).c_str(), 124, y + 145, 36), in (("drive" + ab).c_str(), 178, y + 145, 36),
             out (("out" + ab).c_str(), 244, y + 145, 36) };
}

// Bridge input c: row origin 70 + 72 c.
std::vector<Expected> bridgeRow (int c)
{
    const auto y = 70 + 72 * c;
    const auto n = std::to_string (c + 1);
    return { in (("in" + n).c_str(), 14, y), k ((".lev" + n).c_str(), 56, y - 10, 60, 68),
             k ((".pan" + n).c_str(), 122, y - 6, 54, 62), in (("level" + n).c_str(), 190, y),
             in (("pan" + n).c_str(), 244, y) };
}

std::vector<Expected> joined (std::initializer_list<std::vector<Expected>> parts)
{
    std::vector<Expected> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

// clang-format off
std::vector<PanelCase> panelCases()
{
    return {
        { "atl", 2, false, {
            box (".model", 18, 70, 264, 22), k (".coarse", 18, 105, 100, 98), k (".fine", 124, 116, 64, 78),
            k (".level", 214, 116, 64, 78), step (".transpose", 100, 204, 100, 22), k (".timbre", 18, 235, 84, 90),
            k (".colour", 198, 235, 84, 90), k (".timbreCv", 115, 232, 68, 67), k (".colourCv", 115, 304, 68, 67),
            k (".fm", 15, 329, 64, 54),
            in ("pitch", 18, 387, 36), in ("timbre", 60, 387, 36), in ("colour", 102, 387, 36), in ("fm", 144, 387, 36),
            in ("model", 186, 387, 36), in ("trigger", 230, 340, 36), out ("out", 230, 387, 36) } },
        { "pdx", 3, false, {
            k (".coarse", 16, 60, 108, 108), k (".fine", 135, 76, 64, 78), k (".level", 218, 76, 64, 78),
            step (".transpose", 92, 171, 110, 22), box (".tableA", 18, 212, 124, 22), box (".tableB", 155, 212, 124, 22),
            k (".warp", 18, 247, 88, 92), k (".morph", 107, 247, 88, 92), k (".fm", 213, 257, 70, 80),
            k (".modfreq", 314, 59, 112, 110), k (".index", 434, 67, 82, 94), k (".modfm", 517, 76, 66, 84),
            box (".range", 316, 190, 76, 22), box (".modwave", 400, 190, 86, 22), box (".track", 496, 190, 86, 22),
            box (".sync", 316, 240, 132, 22), box (".pitchMod", 316, 307, 80, 22), box (".warpMod", 409, 307, 80, 22),
            box (".morphMod", 502, 307, 80, 22),
            in ("pitch", 16, 387, 36), in ("warp", 63, 387, 36), in ("morph", 110, 387, 36), in ("mod pitch", 157, 387, 36),
            in ("index", 204, 387, 36), in ("FM / scan A", 251, 387, 36), in ("mod FM / scan B", 298, 387, 36),
            in ("sync", 345, 387, 36),
            out ("modulator", 438, 387, 36), out ("sine", 487, 387, 36), out ("final", 545, 387, 36) } },
        { "cas", 23, false, joined ({ cascadeBlock (0), cascadeBlock (1) }) },
        { "osc", 6, false, {
            k (".coarse", 14, 58, 92, 102), k (".fine", 112, 66, 60, 86), box (".order", 188, 86, 96, 20),
            step (".transpose", 188, 118, 96, 20), k (".timbre", 14, 168, 76, 94), k (".sym", 96, 172, 64, 88),
            k (".modfreq", 14, 294, 66, 80), k (".modindex", 84, 296, 60, 78), box (".modwave", 152, 296, 130, 20),
            box (".moddest", 152, 320, 130, 20), lamp (261, 341, 24, 24),
            in ("pitch", 186, 168), in ("timbre", 226, 168), out ("modosc", 142, 390), out ("sine", 188, 390),
            out ("final", 234, 390), in ("symmetry", 206, 216), in ("modfreq", 24, 390), in ("modindex", 78, 390) } },
        { "tws", 4, false, {
            k (".coarse", 14, 58, 92, 102), k (".fine", 112, 66, 60, 86), step (".transpose", 188, 78, 96, 20),
            k (".twist", 14, 172, 78, 94), k (".crush", 100, 176, 66, 88), k (".modfreq", 14, 294, 66, 80),
            k (".modindex", 84, 296, 60, 78), box (".moddest", 152, 300, 130, 22), lamp (258, 336, 24, 24),
            in ("pitch", 190, 176), in ("twist", 230, 176), out ("final", 238, 386), out ("modosc", 190, 386) } },
        { "flt", 2, false, joined ({ prismStrip (0), prismStrip (1), prismStrip (2) }) },
        { "lpg", 5, true, joined ({ gateStrip (0), gateStrip (1), gateStrip (2), gateStrip (3) }) },
        { "shf", 6, false, {
            k (".shift", 50, 70, 200, 190), k (".mix", 24, 292, 70, 90), in ("in", 120, 300), in ("cv", 160, 300),
            out ("up", 120, 372), out ("down", 164, 372), out ("ring", 208, 372), lamp (250, 306, 24, 24) } },
        { "dly", 3, true, {
            k (".timeA", 14, 58, 86, 96), k (".timeB", 104, 58, 86, 96), k (".divA", 14, 58, 86, 96),
            k (".divB", 104, 58, 86, 96), k (".fb", 196, 52, 86, 90), sw (".sync", 14, 160, 54, 20),
            sw (".pingpong", 72, 160, 78, 20), k (".tempo", 200, 146, 78, 54), k (".xfeed", 14, 214, 64, 84),
            k (".damp", 82, 214, 64, 84), k (".modrate", 150, 214, 64, 84), k (".moddepth", 218, 214, 64, 84),
            k (".mix", 14, 332, 56, 78),
            in ("inA", 84, 332), in ("inB", 122, 332), in ("tcvA", 84, 378), in ("tcvB", 122, 378),
            out ("outA", 206, 332), out ("outB", 244, 332), lamp (167, 331, 22, 22), lamp (167, 377, 22, 22) } },
        { "rev", 2, true, {
            k (".decay", 14, 58, 96, 104), k (".size", 118, 62, 76, 96), k (".pre", 200, 62, 76, 96),
            k (".damp", 14, 224, 70, 82), k (".diff", 88, 224, 70, 82), k (".mod", 162, 224, 64, 82),
            lamp (263, 217, 24, 24), k (".mix", 14, 336, 56, 78),
            in ("inL", 96, 344), in ("inR", 134, 344), out ("outL", 206, 344), out ("outR", 244, 344) } },
        { "out", 0, false, joined ({ bridgeRow (0), bridgeRow (1), bridgeRow (2), bridgeRow (3),
            { lamp (17, 369, 24, 24), lamp (41, 369, 24, 24), k (".master", 106, 364, 68, 62) } }) },
    };
}
// clang-format on

juce::String describe (PanelChild kind, const juce::String& what, juce::Rectangle<int> bounds)
{
    return juce::String ((int) kind) + " " + what + " " + bounds.toString();
}

juce::String factName (const ChildFacts& f, const juce::String& key)
{
    if (f.kind == PanelChild::jackIn || f.kind == PanelChild::jackOut)
        return f.portName;
    return f.parameterId.startsWith (key) ? f.parameterId.substring (key.length()) : f.parameterId;
}
} // namespace

TEST (ModulePanels, EveryChildSitsAtItsPlaceBoundToItsOwnParameterOrPort)
{
    for (const auto& c : panelCases())
    {
        SCOPED_TRACE (c.type);
        PanelRig rig (c.type, c.instance);
        auto* panel = rig.table();
        ASSERT_NE (panel, nullptr);
        auto* module = rig.module();
        ASSERT_NE (module, nullptr);
        const auto facts = tulvex::test::describeChildren (*panel, rig.processor.parameters, module);

        // The built children and the expected ones are the same multiset.
        std::multiset<juce::String> built, wanted;
        for (const auto& f : facts)
            built.insert (describe (f.kind, factName (f, rig.key), f.bounds));
        for (const auto& e : c.children)
            wanted.insert (describe (e.kind, e.what, e.bounds));
        for (const auto& w : wanted)
            EXPECT_EQ (built.count (w), wanted.count (w)) << "expected child " << w;
        for (const auto& b : built)
            EXPECT_EQ (wanted.count (b), built.count (b)) << "unexpected child " << b;

        EXPECT_EQ (panel->showMakerName, c.makerLine);

        // Children keep their places when the panel is resized.
        panel->setSize (panel->getWidth() + 60, panel->getHeight() + 20);
        for (const auto& f : facts)
            EXPECT_EQ (f.component->getBounds(), f.bounds);

        // Jacks carry the kind their module declares for the port.
        for (const auto& f : facts)
            if (f.kind == PanelChild::jackIn || f.kind == PanelChild::jackOut)
            {
                const auto* jack = dynamic_cast<tulvex::Jack*> (f.component);
                const auto& ports = f.output ? module->outputs : module->inputs;
                ASSERT_TRUE (juce::isPositiveAndBelow (jack->jackIndex, (int) ports.size()));
                EXPECT_EQ (f.portKind, (int) ports[(size_t) jack->jackIndex].kind) << f.portName;
                EXPECT_EQ (jack->moduleIndex, rig.moduleIndex);
            }

        // A mode box offers every choice of its parameter.
        for (const auto& f : facts)
            if (f.kind == PanelChild::modeBox && f.parameterId.isNotEmpty())
            {
                const auto* choice =
                    dynamic_cast<juce::AudioParameterChoice*> (rig.processor.parameters.getParameter (f.parameterId));
                ASSERT_NE (choice, nullptr) << f.parameterId;
                EXPECT_EQ (dynamic_cast<tulvex::ModeBox*> (f.component)->box.getNumItems(), choice->choices.size())
                    << f.parameterId;
            }

        // Every parameter of the instance has exactly one control, and every port one jack.
        std::map<juce::String, int> controls;
        std::map<std::pair<bool, int>, int> jacks;
        for (const auto& f : facts)
        {
            if (f.parameterId.isNotEmpty())
                ++controls[f.parameterId];
            if (const auto* jack = dynamic_cast<tulvex::Jack*> (f.component))
                ++jacks[{ jack->isOutput != 0, jack->jackIndex }];
        }
        const auto ids = rig.instanceParameterIds();
        ASSERT_FALSE (ids.empty());
        for (const auto& id : ids)
            EXPECT_EQ (controls[id], 1) << id;
        EXPECT_EQ (controls.size(), ids.size());
        for (int port = 0; port < (int) module->inputs.size(); ++port)
            EXPECT_EQ ((jacks[{ false, port }]), 1) << "input " << module->inputs[(size_t) port].name;
        for (int port = 0; port < (int) module->outputs.size(); ++port)
            EXPECT_EQ ((jacks[{ true, port }]), 1) << "output " << module->outputs[(size_t) port].name;
    }
}

TEST (ModulePanels, AtlasOffersItsFortySevenModelsByName)
{
    PanelRig rig ("atl", 1);
    auto* box = dynamic_cast<tulvex::ModeBox*> (rig.table()->childFor (".model"));
    ASSERT_NE (box, nullptr);
    ASSERT_EQ (box->box.getNumItems(), 47);
    const std::pair<int, const char*> named[] = { { 0, "CS Saw" },      { 13, "Ring" },      { 25, "FM" },
                                                  { 28, "Plucked" },    { 37, "Wavetable" }, { 41, "Filtered Noise" },
                                                  { 46, "Digital Mod" } };
    for (const auto& [index, name] : named)
        EXPECT_EQ (box->box.getItemText (index), juce::String (name));
    EXPECT_EQ (box->box.getName(), "MODEL");
}

TEST (ModulePanels, EditorBuildsEachTypesOwnPanelForItsRecord)
{
    tulvex::test::EditorRig rig;
    auto& editor = *rig.editor;
    for (const auto* key : { "osc2", "twsB", "fltB", "lpgB", "shfB", "dlyB", "revB", "atlB", "pdxB", "casB", "out" })
    {
        SCOPED_TRACE (key);
        auto* record = editor.findRecord (key);
        ASSERT_NE (record, nullptr);
        auto* panel = dynamic_cast<tulvex::TablePanel*> (editor.createPanel (*record));
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->title, record->title);
        EXPECT_EQ (panel->subtitle, record->subtitle);
        EXPECT_EQ (panel->instanceLetter, juce::String (key) == "out" ? juce::String() : juce::String ("B"));
        int jacks = 0;
        for (const auto& placed : panel->placedChildren())
        {
            if (placed.parameterId.isNotEmpty())
                EXPECT_TRUE (placed.parameterId.startsWith (key)) << placed.parameterId;
            if (auto* jack = dynamic_cast<tulvex::Jack*> (placed.component.get()))
            {
                EXPECT_EQ (jack->moduleIndex, record->moduleIndex);
                EXPECT_EQ (jack->host, &editor);
                ++jacks;
            }
        }
        EXPECT_GT (jacks, 0);
    }
}
