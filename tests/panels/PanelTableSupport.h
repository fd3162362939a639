#pragma once

// Walks a table-built panel: for every built child, what it is, where it sits, which host
// parameter it really follows (probed through the widget, not read from the table) and which
// declared port a jack names. Message thread only.

#include "engine/Module.h"
#include "engine/ModuleTypes.h"
#include "engine/ParameterLayout.h"
#include "engine/TulvexProcessor.h"
#include "panels/PanelFactory.h"
#include "panels/TablePanel.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/LabeledKnob.h"
#include "panels/widgets/MiniKnob.h"
#include "panels/widgets/ModeBox.h"
#include "panels/widgets/SemitoneStepper.h"

#include <memory>
#include <vector>

namespace tulvex::test
{

// A jack host that only counts gestures.
struct NullCableHost : CableHost
{
    void jackPressed (Jack&) override { ++presses; }
    void jackDragged (juce::Point<int>) override {}
    void jackDragEnded (juce::Point<int>) override {}
    void jackRightClicked (Jack&) override {}
    int presses = 0;
};

// A module's panel built the way the editor builds it, for instance `instance` (from 0) of `type`.
struct PanelRig
{
    PanelRig (const juce::String& typeKey, int instanceIndex) : type (typeKey), instance (instanceIndex)
    {
        key = instanceKey (type, instance);
        moduleIndex = firstPoolIndex (type) + instance;
        const auto letter = maxInstances (type) > 1 ? unitLetter (instance) : juce::String();
        panel = createModulePanel (type, { processor.parameters, &host, moduleIndex, key, letter, module() });
        if (const auto* info = findPoolType (type); info != nullptr && panel != nullptr)
            panel->setSize (300 * info->width, 432);
    }

    TablePanel* table() const { return dynamic_cast<TablePanel*> (panel.get()); }
    Module* module() const { return processor.graph.getModule (moduleIndex); }

    // The IDs of every parameter the pool lays out for this instance.
    std::vector<juce::String> instanceParameterIds() const
    {
        std::vector<juce::String> ids;
        if (const auto* info = findPoolType (type))
            for (auto& p : createInstanceParameters (*info, instance))
                ids.push_back (p->paramID);
        return ids;
    }

    TulvexProcessor processor;
    NullCableHost host;
    juce::String type;
    int instance = 0;
    juce::String key;
    int moduleIndex = -1;
    std::unique_ptr<PanelBase> panel;
};

// What one built child is, as seen from the outside.
struct ChildFacts
{
    PanelChild kind;
    juce::Rectangle<int> bounds;
    juce::String parameterId {}; // the parameter the widget follows, empty when none
    juce::String portName {};    // the module's declared name of a jack's port
    bool output = false;
    int portKind = -1;
    juce::Component* component = nullptr;
};

namespace detail
{
// Whether the widget shows the parameter's current value.
inline bool widgetShows (juce::Component& c, PanelChild kind, juce::RangedAudioParameter& p)
{
    const auto value = p.convertFrom0to1 (p.getValue());
    switch (kind)
    {
        case PanelChild::knob:
            return std::abs (static_cast<LabeledKnob&> (c).slider.getValue() - value) < 1e-3 * (1.0 + std::abs (value));
        case PanelChild::miniKnob:
            return std::abs (static_cast<MiniKnob&> (c).slider.getValue() - value) < 1e-3 * (1.0 + std::abs (value));
        case PanelChild::modeBox:
            return static_cast<ModeBox&> (c).box.getSelectedItemIndex() == juce::roundToInt (value);
        case PanelChild::stepper:
            return juce::approximatelyEqual (static_cast<SemitoneStepper&> (c).value, (float) juce::roundToInt (value));
        case PanelChild::fader:
            return std::abs (static_cast<juce::Slider&> (c).getValue() - value) < 1e-3 * (1.0 + std::abs (value));
        case PanelChild::toggle: return static_cast<juce::Button&> (c).getToggleState() == (value > 0.5f);
        case PanelChild::button:
        case PanelChild::jackIn:
        case PanelChild::jackOut:
        case PanelChild::led:
        case PanelChild::caption:
        case PanelChild::section: break; // bound to no parameter
    }
    return false;
}

// Moves the parameter to both ends of its range and back; the widget follows it only if bound.
inline bool widgetFollows (juce::Component& c, PanelChild kind, juce::RangedAudioParameter& p)
{
    const auto before = p.getValue();
    bool follows = true;
    for (const auto normalised : { 0.0f, 1.0f, 0.0f })
    {
        p.setValueNotifyingHost (normalised);
        follows = follows && widgetShows (c, kind, p);
    }
    p.setValueNotifyingHost (before);
    return follows && widgetShows (c, kind, p);
}
} // namespace detail

inline std::vector<ChildFacts> describeChildren (TablePanel& panel, juce::AudioProcessorValueTreeState& tree,
                                                 Module* module)
{
    std::vector<ChildFacts> facts;
    for (const auto& placed : panel.placedChildren())
    {
        ChildFacts f { placed.row->kind, placed.component->getBounds() };
        f.component = placed.component.get();
        if (auto* jack = dynamic_cast<Jack*> (placed.component.get()))
        {
            f.output = jack->isOutput != 0;
            f.portKind = jack->kind;
            const auto& ports = f.output ? module->outputs : module->inputs;
            if (juce::isPositiveAndBelow (jack->jackIndex, (int) ports.size()))
                f.portName = ports[(size_t) jack->jackIndex].name;
        }
        else if (placed.parameterId.isNotEmpty())
        {
            auto* parameter = tree.getParameter (placed.parameterId);
            if (parameter != nullptr && detail::widgetFollows (*placed.component, f.kind, *parameter))
                f.parameterId = placed.parameterId;
        }
        facts.push_back (f);
    }
    return facts;
}

} // namespace tulvex::test
