#include "editor/GuiTestSupport.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{

TEST (FlowMenu, ItemsTickTheModeAndChoicesReachTheState)
{
    EditorRig rig;
    auto& editor = *rig.editor;
    editor.setFlowMode (1);

    auto items = menuItems (editor.buildFlowMenu());
    ASSERT_EQ (items.size(), 3u);
    const std::vector<std::pair<int, const char*>> expected { { 1, "Simple - direction and strength" },
                                                              { 2, "Detailed - traces and selected cable readout" },
                                                              { 3, "Off" } };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].itemID, expected[i].first);
        EXPECT_EQ (items[i].text, expected[i].second);
        EXPECT_EQ (items[i].isTicked, i == 0);
    }

    items[1].action();
    EXPECT_EQ ((int) rig.state()["flowMode"], 2);
    EXPECT_TRUE ((bool) rig.state()["flow"]);
    EXPECT_TRUE (editor.flowButton.getToggleState());
    EXPECT_TRUE (menuItems (editor.buildFlowMenu())[1].isTicked);

    items[2].action();
    EXPECT_EQ (editor.cableOverlay.flowMode, 0);
    EXPECT_EQ ((int) rig.state()["flowMode"], 0);
    EXPECT_FALSE ((bool) rig.state()["flow"]);
    EXPECT_FALSE (editor.flowButton.getToggleState());

    editor.setFlowMode (0); // a dismissed menu changes nothing
    EXPECT_EQ ((int) rig.state()["flowMode"], 0);

    // Without "flowMode" the old "flow" flag decides; stored values are clamped.
    rig.state().removeProperty ("flowMode", nullptr);
    EXPECT_EQ (editor.flowModeFromState(), 0);
    rig.state().setProperty ("flow", true, nullptr);
    EXPECT_EQ (editor.flowModeFromState(), 1);
    rig.state().setProperty ("flowMode", 7, nullptr);
    EXPECT_EQ (editor.flowModeFromState(), 2);
}

// Readouts from the meters of a running processor: the Translator's first OSC jack, set through
// the bus, drives a cable into an envelope's trigger.
TEST (CableInspector, ReadoutsComeFromTheRunningProcessorsMeters)
{
    TulvexProcessor processor;
    {
        const juce::ScopedLock edit (processor.graph.editLock);
        processor.graph.setCables ({});
    }
    const auto envA = processor.moduleIndexForKey ("envA");
    processor.addCable ({ processor.translatorIndex, Translator::oscOut1, envA, ThrusterArray::trig1, -1 });
    processor.addCable ({ processor.translatorIndex, Translator::pulseOut, envA, ThrusterArray::trig2, -1 });
    ASSERT_EQ (processor.copyCables().size(), 2u);
    processor.prepareToPlay (48000.0, 128);

    const auto run = [&] (float oscVolts, juce::MidiBuffer midi = {}) {
        processor.ioBus.oscValues[0].store (oscVolts);
        juce::AudioBuffer<float> buffer (2, 128);
        for (int i = 0; i < 3; ++i)
            processor.processBlock (buffer, midi);
    };
    const auto viewOf = [&] (int cableIndex, bool gate) {
        CableView view;
        view.cableIndex = cableIndex;
        view.isGate = gate;
        copyMeter (view, processor.graph.getMeter (cableIndex));
        return view;
    };

    // The gate threshold is exactly 5 V; the OSC jack gives volts to the hundredth.
    run (5.0f);
    EXPECT_EQ (readoutLine (viewOf (0, true)), "GATE  |  HIGH");
    EXPECT_EQ (readoutLine (viewOf (0, false)), "CV  |  5.00 V  |  recent trend");
    run (4.99f);
    EXPECT_EQ (readoutLine (viewOf (0, true)), "GATE  |  LOW");

    // A real gate jack: the note gate of a held key, then released.
    juce::MidiBuffer on, off;
    on.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90), 0);
    off.addEvent (juce::MidiMessage::noteOff (1, 64), 0);
    run (0.0f, on);
    EXPECT_EQ (readoutLine (viewOf (1, true)), "GATE  |  HIGH");
    run (0.0f, off);
    EXPECT_EQ (readoutLine (viewOf (1, true)), "GATE  |  LOW");

    CableView audio;
    audio.isAudio = true;
    audio.sourcePeak = 1.234f;
    EXPECT_EQ (readoutLine (audio), "AUDIO  |  block peak 1.23 V");
}

TEST (CableInspector, MovingSwitchesWithHysteresis)
{
    CableMeter meter;
    CableView view;
    const auto span = [&] (float volts) {
        for (int i = 0; i < CableMeter::snapshotPoints; ++i)
            meter.sourceSnapshot[(size_t) i].store (i % 2 == 0 ? 1.0f : 1.0f + volts);
        copyMeter (view, meter);
        return view.sourceMoving;
    };
    EXPECT_FALSE (span (0.3f));
    EXPECT_TRUE (span (0.4f));
    EXPECT_TRUE (span (0.2f)); // stays on until the span drops below 0.15 V
    EXPECT_FALSE (span (0.1f));
    EXPECT_FALSE (span (0.3f));
    EXPECT_TRUE (readoutLine (view).endsWith ("recent trend"));

    // The trend keeps one value per tick, most recent last.
    meter.sourceLast.store (2.5f);
    copyMeter (view, meter);
    EXPECT_FLOAT_EQ (view.sourceTrend.back(), 2.5f);
    meter.sourceLast.store (-1.0f);
    copyMeter (view, meter);
    EXPECT_FLOAT_EQ (view.sourceTrend[view.sourceTrend.size() - 2], 2.5f);
    EXPECT_FLOAT_EQ (view.sourceTrend.back(), -1.0f);

    // The source peak is held and falls by 16 % a tick until the meter's peak is higher again.
    for (const auto& [metered, held] : std::vector<std::pair<float, float>> {
             { 4.0f, 4.0f }, { 1.0f, 3.36f }, { 1.0f, 2.8224f }, { 3.0f, 3.0f }, { 0.0f, 2.52f } })
    {
        meter.sourcePeak.store (metered);
        copyMeter (view, meter);
        EXPECT_NEAR (view.sourcePeak, held, 1e-5) << metered;
    }
}

struct ListRig
{
    explicit ListRig (int cables)
    {
        overlay.setBounds (0, 0, 900, 420);
        for (int i = 0; i < cables; ++i)
        {
            CableView view;
            view.start = jack;
            view.end = { 100.0f + 40.0f * (float) i, 60.0f };
            view.cable = { 1, 0, 10 + i, 0, -1 };
            view.cableIndex = i;
            view.label = "cable " + juce::String (i);
            overlay.views.push_back (view);
        }
        overlay.openCableList (overlay.views, jack, false);
    }

    void press (juce::Point<float> point) { overlay.mouseDown (mouseEventAt (overlay, point.toInt(), leftButton)); }

    juce::Point<float> jack { 860.0f, 400.0f }; // bottom right of the view
    CableOverlay overlay;
};

TEST (CableInspector, SevenCablesOnOneJackTakeTwoPages)
{
    ListRig rig (7);
    auto& o = rig.overlay;
    ASSERT_EQ (o.rows.size(), 7u);
    EXPECT_TRUE (o.listAtSource);
    EXPECT_EQ (o.listTitle(), "Source signal - select a cable");
    // Usable height 404: (404 - 28 - 60) / 38 rows, at most six.
    EXPECT_EQ (o.rowsPerPage(), 6);
    EXPECT_EQ (o.rowsOnPage(), 6);
    EXPECT_TRUE (o.showsNext());

    // Placed left of the plug and pushed up into the usable area (8 px in from the edges).
    const auto box = o.listRect();
    EXPECT_FLOAT_EQ (box.getWidth(), 430.0f);
    EXPECT_FLOAT_EQ (box.getHeight(), 60.0f + 38.0f * 6.0f + 28.0f);
    EXPECT_FLOAT_EQ (box.getRight(), 860.0f - 16.0f);
    EXPECT_FLOAT_EQ (box.getBottom(), 412.0f);

    const auto next = [&] { return o.listRect().getBottomRight() - juce::Point<float> (20.0f, 10.0f); };
    rig.press (next());
    EXPECT_EQ (o.page, 1);
    EXPECT_EQ (o.rowsOnPage(), 1);
    rig.press (o.listRect().getTopLeft() + juce::Point<float> (40.0f, 34.0f + 10.0f));
    EXPECT_TRUE (o.selected.sameEnds (o.views[6].cable)); // the seventh row, alone on its page
    rig.press (next());
    EXPECT_EQ (o.page, 0);

    rig.press ({ 10.0f, 10.0f }); // outside: closes and clears
    EXPECT_TRUE (o.rows.empty());
    EXPECT_FALSE (o.hasSelection());
}

TEST (CableInspector, CyclingStepsEveryTwoSecondsAndStopsWhenACableGoes)
{
    ListRig rig (3);
    auto& o = rig.overlay;
    EXPECT_EQ (o.footerText(), "Cycle signals (2 seconds each)");
    EXPECT_FALSE (o.showsNext());

    rig.press (o.listRect().getBottomLeft() + juce::Point<float> (30.0f, -10.0f));
    ASSERT_TRUE (o.cycling);
    EXPECT_EQ (o.footerText(), "Stop cycling");
    EXPECT_TRUE (o.selected.sameEnds (o.views[0].cable));

    for (int tick = 0; tick < 59; ++tick)
        o.advanceInspector (1.0f / 30.0f);
    EXPECT_TRUE (o.selected.sameEnds (o.views[0].cable));
    o.advanceInspector (2.0f / 30.0f);
    EXPECT_TRUE (o.selected.sameEnds (o.views[1].cable));

    // Flow off stops the cycle, and the footer then cannot start it.
    o.flowMode = 0;
    o.advanceInspector (1.0f / 30.0f);
    EXPECT_FALSE (o.cycling);
    EXPECT_EQ (o.footerText(), "Flow is off");
    rig.press (o.listRect().getBottomLeft() + juce::Point<float> (30.0f, -10.0f));
    EXPECT_FALSE (o.cycling);

    o.flowMode = 1;
    rig.press (o.listRect().getBottomLeft() + juce::Point<float> (30.0f, -10.0f));
    ASSERT_TRUE (o.cycling);
    o.views.erase (o.views.begin() + 1); // the selected cable goes
    o.advanceInspector (1.0f / 30.0f);
    EXPECT_TRUE (o.rows.empty());
    EXPECT_FALSE (o.cycling);
    EXPECT_FALSE (o.hasSelection());
}

TEST (CableInspector, ReadoutTakesSwatchAndHeaderPressesInDetailedFlow)
{
    CableOverlay o;
    o.setBounds (0, 0, 900, 420);
    CableView view;
    view.start = { 100.0f, 100.0f };
    view.end = { 600.0f, 300.0f };
    view.cable = { 1, 0, 2, 0, -1 };
    o.views.push_back (view);
    int colourSlot = -1;
    o.onColour = [&] (const Cable&, int slot) { colourSlot = slot; };
    const auto press = [&] (juce::Point<float> p) { o.mouseDown (mouseEventAt (o, p.toInt(), leftButton)); };

    o.flowMode = 1;
    o.selectCable (view.cable);
    EXPECT_FALSE (o.showsReadout());
    EXPECT_TRUE (o.openPopup().isEmpty());

    o.flowMode = 2;
    ASSERT_TRUE (o.showsReadout());
    // 370 x 152 placed 16 px right of and below the source plug.
    const auto box = o.readoutRect();
    EXPECT_EQ (box, juce::Rectangle<float> (116.0f, 116.0f, 370.0f, 152.0f));
    EXPECT_TRUE (o.hitTest (300, 200));

    // Swatch c = (370 - 72) / 6 = 49 -> 30 px; swatch 2 starts at 116 + 66 + 60, 24 px above the bottom.
    press ({ 242.0f + 10.0f, 268.0f - 24.0f + 10.0f });
    EXPECT_EQ (colourSlot, 2);

    press ({ box.getRight() - 20.0f, box.getY() + 10.0f }); // right half of the header
    EXPECT_TRUE (o.readoutAtDestination);
    // At the destination it no longer fits to the right: left of the plug, pushed up to end 8 px
    // above the bottom (412 - 152).
    EXPECT_EQ (o.openPopup().getTopLeft(), juce::Point<float> (view.end.x - 370.0f - 16.0f, 260.0f));
}

} // namespace
} // namespace tulvex::test
