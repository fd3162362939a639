// The lights of the racked panels follow their modules' display values at the display
// tick, with a processor rendering a patch that feeds every module with lights.

#include "editor/GuiTestSupport.h"
#include "modules/Bridge.h"
#include "modules/Doppler.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"
#include "panels/TablePanel.h"
#include "panels/widgets/Led.h"

#include <gtest/gtest.h>
#include <map>

using tulvex::test::EditorRig;

namespace
{
// The module's display values in the order its panel numbers its lights, read directly.
std::vector<float> displayValues (tulvex::Module& module)
{
    const auto all = [] (const auto& array) {
        std::vector<float> values;
        for (const auto& v : array)
            values.push_back (v.load());
        return values;
    };
    if (auto* m = dynamic_cast<tulvex::WaveformReactor*> (&module))
        return { m->modLevel.load() };
    if (auto* m = dynamic_cast<tulvex::WarpCore*> (&module))
        return { m->modLevel.load() };
    if (auto* m = dynamic_cast<tulvex::Prism*> (&module))
        return all (m->lights);
    if (auto* m = dynamic_cast<tulvex::IrisGate*> (&module))
        return all (m->openness);
    if (auto* m = dynamic_cast<tulvex::Doppler*> (&module))
        return { m->light.load() };
    if (auto* m = dynamic_cast<tulvex::TimeRift*> (&module))
        return { m->lightA.load(), m->lightB.load() };
    if (auto* m = dynamic_cast<tulvex::VoidChamber*> (&module))
        return { m->light.load() };
    if (auto* m = dynamic_cast<tulvex::Bridge*> (&module))
        return { m->meterLeft.load(), m->meterRight.load() };
    return {};
}

// The panel's lights in the order of their display indices.
std::vector<tulvex::Led*> lightsOf (tulvex::TablePanel& panel)
{
    std::vector<tulvex::Led*> lights;
    for (const auto& placed : panel.placedChildren())
        if (placed.row->kind == tulvex::PanelChild::led)
        {
            lights.resize (std::max (lights.size(), (size_t) placed.row->index + 1));
            lights[(size_t) placed.row->index] = dynamic_cast<tulvex::Led*> (placed.component.get());
        }
    return lights;
}

const juce::StringArray litKeys { "osc7", "twsE", "fltC", "lpgF", "shfG", "dlyD", "revC", "out" };
} // namespace

TEST (PanelLights, LightsFollowTheModulesDisplayValuesAtTheTimerTick)
{
    EditorRig rig ([] (TulvexProcessor& p) {
        auto cabinet = p.parameters.state.getChildWithName ("CABINET");
        cabinet.setProperty ("size", 12, nullptr);
        juce::StringArray placed;
        for (int i = 0; i < litKeys.size(); ++i)
            placed.add (litKeys[i] + "@" + juce::String (i));
        cabinet.setProperty ("modules", placed.joinIntoString (","), nullptr);
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
    });
    auto& processor = *rig.processor;
    auto& editor = *rig.editor;
    for (const auto& c : processor.copyCables())
        processor.removeCable (c);

    // The Waveform Reactor feeds every audio input of the modules with lights; the Iris Gate
    // channel 1 is opened by its level knob.
    const auto index = [&] (const juce::String& key) { return processor.moduleIndexForKey (key); };
    const auto source = index ("osc7");
    const std::pair<const char*, int> destinations[] = {
        { "fltC", tulvex::Prism::in1 },    { "fltC", tulvex::Prism::in2 },       { "fltC", tulvex::Prism::in3 },
        { "lpgF", tulvex::IrisGate::in1 }, { "shfG", tulvex::Doppler::in },      { "dlyD", tulvex::TimeRift::inA },
        { "dlyD", tulvex::TimeRift::inB }, { "revC", tulvex::VoidChamber::inL }, { "out", tulvex::Bridge::in1 },
        { "out", tulvex::Bridge::in2 },
    };
    for (const auto& [key, port] : destinations)
        processor.addCable ({ source, tulvex::WaveformReactor::finalOut, index (key), port, -1 });
    // The Warp Core runs only while something listens to it.
    processor.addCable ({ index ("twsE"), tulvex::WarpCore::finalOut, index ("out"), tulvex::Bridge::in3, -1 });
    processor.parameters.getParameter ("lpgF1.level")->setValueNotifyingHost (0.8f);
    processor.parameters.getParameter ("osc7.modindex")->setValueNotifyingHost (0.5f);

    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // Past the delay lines' default times (0.36 and 0.48 s), so their wet signal is there.
    for (int block = 0; block < 60; ++block)
        processor.processBlock (buffer, midi);
    // Brightest light of each panel over all ticks: an LFO's light may be dark at one tick.
    std::map<juce::String, float> brightest;
    for (int round = 0; round < 6; ++round)
    {
        for (int block = 0; block < 7; ++block)
            processor.processBlock (buffer, midi);
        // The editor's timer refreshes the panels that are showing; the editor cannot be put on
        // the test server's desktop, so the tick is made here for the racked panels.
        for (const auto& key : litKeys)
            editor.findRecord (key)->panel->refreshDisplays();

        for (const auto& key : litKeys)
        {
            SCOPED_TRACE (key);
            auto* record = editor.findRecord (key);
            ASSERT_NE (record, nullptr);
            auto* panel = dynamic_cast<tulvex::TablePanel*> (record->panel.get());
            ASSERT_NE (panel, nullptr);
            const auto values = displayValues (*processor.graph.getModule (record->moduleIndex));
            const auto lights = lightsOf (*panel);
            ASSERT_EQ (lights.size(), values.size());
            for (size_t i = 0; i < values.size(); ++i)
            {
                ASSERT_NE (lights[i], nullptr);
                // A light moves only when the value moved by more than 0.02.
                EXPECT_NEAR (lights[i]->level, juce::jlimit (0.0f, 1.0f, values[i]), 0.021f) << "light " << i;
                brightest[key] = std::max (brightest[key], lights[i]->level);
            }
        }
    }
    for (const auto& key : litKeys)
        EXPECT_GT (brightest[key], 0.05f) << key; // the patch really drives this module
    processor.releaseResources();
}
