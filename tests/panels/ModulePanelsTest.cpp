// Every module panel built from its table, for an instance other than the first: where each
// child sits, which parameter it really follows, which declared port each jack names, and that
// every parameter of the module has exactly one control.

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
    std::vector<Expected> children;
};

std::vector<PanelCase> panelCases()
{
    return {
        { "shf",
          6,
          { k (".shift", 50, 70, 200, 190), k (".mix", 24, 292, 70, 90), in ("in", 120, 300), in ("cv", 160, 300),
            out ("up", 120, 372), out ("down", 164, 372), out ("ring", 208, 372), lamp (250, 306, 24, 24) } },
    };
}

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
