#include "editor/GuiTestSupport.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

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

// A running processor at 48 kHz in blocks of 128 whose Translator drives two cables into an
// envelope's triggers: cable 0 from its first OSC jack (volts set through the bus), cable 1 from
// its note gate.
struct MeterRig
{
    MeterRig()
    {
        {
            const juce::ScopedLock edit (processor.graph.editLock);
            processor.graph.setCables ({});
        }
        const auto envA = processor.moduleIndexForKey ("envA");
        processor.addCable ({ processor.translatorIndex, Translator::oscOut1, envA, ThrusterArray::trig1, -1 });
        processor.addCable ({ processor.translatorIndex, Translator::pulseOut, envA, ThrusterArray::trig2, -1 });
        processor.prepareToPlay (48000.0, 128);
    }

    // Three blocks with the OSC jack at `oscVolts`; with `oscPulse` an OSC gate message arrives
    // before the last one, which then starts with half a block at 10 V.
    void run (float oscVolts, juce::MidiBuffer midi = {}, bool oscPulse = false)
    {
        processor.ioBus.oscValues[0].store (oscVolts);
        juce::AudioBuffer<float> buffer (2, 128);
        for (int i = 0; i < 3; ++i)
        {
            if (oscPulse && i == 2)
                processor.ioBus.oscGateCounts[0].fetch_add (1);
            processor.processBlock (buffer, midi);
        }
    }

    // One editor tick's meter copy.
    void copy (CableView& view) { copyMeter (view, processor.graph.getMeter (view.cableIndex)); }

    TulvexProcessor processor;
    const CableMeterReader reader { processor.graph }; // as the editor's, while it shows
};

// Readouts from the meters of a running processor: the Translator's first OSC jack, set through
// the bus, drives a cable into an envelope's trigger.
TEST (CableInspector, ReadoutsComeFromTheRunningProcessorsMeters)
{
    MeterRig meters;
    ASSERT_EQ (meters.processor.copyCables().size(), 2u);
    const auto run = [&] (float oscVolts, juce::MidiBuffer midi = {}) { meters.run (oscVolts, midi); };
    const auto viewOf = [&] (int cableIndex, bool gate) {
        CableView view;
        view.cableIndex = cableIndex;
        view.isGate = gate;
        meters.copy (view);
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

// The OSC jack's block snapshots from the running processor: a gate message puts 10 V in the first
// half of the block, so the block spans 10 V less the set value. The inspector shows the snapshot
// once the span passes 0.35 V and the trend again once it falls below 0.15 V.
TEST (CableInspector, ScopeChoosesSnapshotOrTrendWithHysteresis)
{
    MeterRig meters;
    CableView view; // cable 0, a CV cable
    struct Step
    {
        float volts;
        bool pulse, moving;
    };
    const Step steps[] = {
        { 5.0f, false, false }, // steady
        { 9.0f, true, true },   // span 1.0
        { 9.8f, true, true },   // span 0.2: stays on
        { 9.9f, true, false },  // span 0.1: off
        { 9.7f, true, false },  // span 0.3: stays off
        { 9.5f, true, true },   // span 0.5
        { 9.5f, false, false }, // steady again
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.volts) + (step.pulse ? " with pulse" : ""));
        meters.run (step.volts, {}, step.pulse);
        meters.copy (view);
        EXPECT_EQ (view.sourceMoving, step.moving);
        EXPECT_EQ (&sourceTraceValues (view), step.moving ? &view.sourceSnapshot : &view.sourceTrend);
        EXPECT_TRUE (readoutLine (view).endsWith (step.moving ? "block snapshot" : "recent trend"));
        EXPECT_TRUE (detailLine (view).endsWith (step.moving ? "| block snapshot" : "| recent trend"));
        // The trend's newest point is the block's last value.
        EXPECT_NEAR (view.sourceTrend.back(), step.volts, 1e-5);
    }

    // Audio always shows its snapshot; its input side follows its own flag.
    CableView audio;
    audio.isAudio = true;
    EXPECT_EQ (&sourceTraceValues (audio), &audio.sourceSnapshot);
    EXPECT_EQ (&inputTraceValues (audio), &audio.inputSnapshot);
    view.inputMoving = false;
    EXPECT_EQ (&inputTraceValues (view), &view.inputTrend);
    view.inputMoving = true;
    EXPECT_EQ (&inputTraceValues (view), &view.inputSnapshot);
}

// One cable from (100, 100) to (600, 300) for a 900 x 420 overlay; the test adds the view.
struct ReadoutRig
{
    ReadoutRig()
    {
        overlay.setBounds (0, 0, 900, 420);
        view.start = { 100.0f, 100.0f };
        view.end = { 600.0f, 300.0f };
        view.cable = { 1, 0, 2, 0, -1 };
    }

    CableOverlay overlay;
    CableView view;
};

// The readout's scope of a pulsed OSC block: 370 x 152 at (116, 116), so the scope runs from
// x = 126 across 350 px, is 152 - 86 - 28 = 38 px high with its midline at 116 + 76 + 19 = 211, and
// 10 V (CV full scale) moves a point 19 px. Snapshot points 0..31 hold the pulse's 10 V, 32..63 the
// 4 V after it (64 points over 128 samples).
TEST (CableInspector, ReadoutScopeDrawsTheBlockSnapshot)
{
    MeterRig meters;
    meters.run (4.0f, {}, true);

    ReadoutRig rig;
    auto& o = rig.overlay;
    auto& view = rig.view;
    view.colour = juce::Colour (0xff2080e0);
    meters.copy (view);
    ASSERT_TRUE (view.sourceMoving);
    o.views.push_back (view);
    o.flowMode = 2;
    o.selectCable (view.cable);
    ASSERT_EQ (o.readoutRect(), juce::Rectangle<float> (116.0f, 116.0f, 370.0f, 152.0f));

    const auto points = tracePoints (sourceTraceValues (o.views[0]), o.readoutScope());
    for (const auto i : { 0, 9, 31, 32, 45, 63 })
    {
        SCOPED_TRACE (i);
        EXPECT_NEAR (points[(size_t) i].x, 126.0f + (float) i * 350.0f / 63.0f, 1e-3);
        EXPECT_NEAR (points[(size_t) i].y, i < 32 ? 211.0f - 19.0f : 211.0f - 19.0f * 0.4f, 1e-3);
    }

    // Painted: the 4 V stretch at y = 203.4, 1.5 px wide, fills pixel row 203 in the cable colour
    // brightened; 8 px above it is the box's face.
    const auto image = o.createComponentSnapshot (o.getLocalBounds(), true, 1.0f);
    const auto trace = view.colour.brighter (0.6f);
    EXPECT_TRUE (coloursClose (image.getPixelAt (376, 203), trace, 8)) << image.getPixelAt (376, 203).toString();
    EXPECT_FALSE (coloursClose (image.getPixelAt (376, 195), trace, 40));
    // Samples beyond full scale are clipped to the scope's edge; a NaN reads as the midline.
    auto wild = view.sourceSnapshot;
    wild[0] = 25.0f;
    wild[1] = -25.0f;
    wild[2] = std::numeric_limits<float>::quiet_NaN();
    const auto clipped = tracePoints (wild, o.readoutScope());
    EXPECT_FLOAT_EQ (clipped[0].y, 192.0f);
    EXPECT_FLOAT_EQ (clipped[1].y, 230.0f);
    EXPECT_FLOAT_EQ (clipped[2].y, 211.0f);
}

TEST (CableInspector, DetailAndCombinedInputTexts)
{
    const auto make = [] (bool audio, bool gate, bool moving, float value, float peak) {
        CableView view;
        view.isAudio = audio;
        view.isGate = gate;
        view.sourceMoving = moving;
        view.sourceValue = value;
        view.sourcePeak = peak;
        return view;
    };
    const std::vector<std::pair<CableView, const char*>> cases {
        { make (true, false, false, 0.3f, 1.234f), "Audio peak: 1.23 V | block snapshot" },
        { make (false, false, false, -2.5f, 9.0f), "CV: -2.50 V | recent trend" },
        { make (false, false, true, 3.456f, 9.0f), "CV: 3.46 V | block snapshot" },
        { make (false, true, false, 10.0f, 10.0f), "CV: 10.00 V | recent trend" },
    };
    for (const auto& [view, text] : cases)
        EXPECT_EQ (detailLine (view), text);

    CableView input;
    input.inputValue = 1.254f;
    EXPECT_EQ (combinedInputLine (input), juce::String::fromUTF8 ("Combined input \xc2\xb7 1.25 V"));
    input.inputValue = -0.5f;
    EXPECT_EQ (combinedInputLine (input), juce::String::fromUTF8 ("Combined input \xc2\xb7 -0.50 V"));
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

// A meter point that is not a number (a module gone wrong) reads as 0 V: in the snapshots, where
// it counts in the span that switches the scope, and in the last values and the trend.
TEST (CableInspector, PointsThatAreNotNumbersReadAsZero)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float bad;      // stored at snapshot point `at`, and as the last value
        size_t at;      // every other point holds 0.2 V
        bool moving;    // the span 0.2 V - 0 V is below the switch: never moving
        float peakHeld; // the source peak, also stored as `bad`
    };
    const Case cases[] = {
        { nan, 0, false, 0.0f },
        { inf, 31, false, 0.0f },
        { -inf, 63, false, 0.0f },
        { 0.9f, 63, true, 0.9f }, // a real value 0.7 V off the rest does switch
        // wherever it lies among the points, above or below them
        { 0.9f, 1, true, 0.9f },
        { -0.6f, 34, true, 0.0f },
    };
    for (const auto& c : cases)
    {
        CableMeter meter;
        CableView view;
        for (size_t i = 0; i < meter.sourceSnapshot.size(); ++i)
        {
            meter.sourceSnapshot[i].store (i == c.at ? c.bad : 0.2f);
            meter.destSnapshot[i].store (i == c.at ? c.bad : 0.2f);
        }
        meter.sourceLast.store (c.bad);
        meter.destLast.store (c.bad);
        meter.sourcePeak.store (c.bad);
        copyMeter (view, meter);
        const auto expected = std::isfinite (c.bad) ? c.bad : 0.0f;
        SCOPED_TRACE (juce::String (c.bad) + " at " + juce::String ((int) c.at));
        EXPECT_EQ (view.sourceSnapshot[c.at], expected);
        EXPECT_EQ (view.inputSnapshot[c.at], expected);
        EXPECT_EQ (view.sourceSnapshot[(c.at + 1) % 64], 0.2f);
        EXPECT_EQ (view.sourceValue, expected);
        EXPECT_EQ (view.inputValue, expected);
        EXPECT_EQ (view.sourceTrend.back(), expected);
        EXPECT_EQ (view.inputTrend.back(), expected);
        EXPECT_FLOAT_EQ (view.sourcePeak, c.peakHeld);
        EXPECT_EQ (view.sourceMoving, c.moving);
        EXPECT_EQ (view.inputMoving, c.moving);
    }
}

// Cables stacked on one jack 40 px left of and 20 px above the bottom right corner of a 900 px
// wide overlay, all from that output jack (atSource) or all into that input jack; the list open on it.
struct ListRig
{
    explicit ListRig (int cables, bool atSource = true, int height = 420, bool chooser = false) :
        jack (860.0f, (float) height - 20.0f)
    {
        overlay.setBounds (0, 0, 900, height);
        for (int i = 0; i < cables; ++i)
        {
            CableView view;
            const juce::Point<float> other (100.0f + 40.0f * (float) i, 60.0f);
            view.start = atSource ? jack : other;
            view.end = atSource ? other : jack;
            view.cable = atSource ? Cable { 1, 0, 10 + i, 0, -1 } : Cable { 10 + i, 0, 1, 0, -1 };
            view.cableIndex = i;
            view.label = "cable " + juce::String (i);
            overlay.views.push_back (view);
        }
        overlay.openCableList (overlay.views, jack, chooser);
    }

    void press (juce::Point<float> point) { overlay.mouseDown (mouseEventAt (overlay, point.toInt(), leftButton)); }

    juce::Point<float> jack; // bottom right of the view
    CableOverlay overlay;
};

// The list's blocks and rows for several view heights, worked by hand. The usable height is the
// overlay's less 8 px a side; D = clamp(usable - 184, 0, 110) in detailed inspect lists, E = 58 on
// an input jack's detailed inspect list, F = 28 unless choosing; rows = (usable - E - D - F - 60) / 38
// in whole rows, 1..6; the box is 60 + E + 38 x rows on the page + F + D, cut to the usable height.
TEST (CableInspector, ListBlocksAndRowsFollowTheUsableHeight)
{
    struct Case
    {
        int height, cables, flow;
        bool atSource, chooser;
        float detail, combined, footer;
        int rowsPerPage, rowsOnPage;
        float boxHeight;
    };
    const Case cases[] = {
        // usable 404: D 110, rows (404 - 58 - 110 - 28 - 60) / 38 = 3.9
        { 420, 7, 2, false, false, 110, 58, 28, 3, 3, 60 + 58 + 114 + 28 + 110 },
        { 420, 2, 2, false, false, 110, 58, 28, 3, 2, 60 + 58 + 76 + 28 + 110 },
        // on an output jack no combined block: (404 - 110 - 28 - 60) / 38 = 5.4
        { 420, 7, 2, true, false, 110, 0, 28, 5, 5, 60 + 190 + 28 + 110 },
        // choosing: no blocks, (404 - 60) / 38 = 9.05 -> six
        { 420, 7, 2, false, true, 0, 0, 0, 6, 6, 60 + 228 },
        // simple flow: footer only, (404 - 88) / 38 = 8.3 -> six
        { 420, 7, 1, false, false, 0, 0, 28, 6, 6, 60 + 228 + 28 },
        { 420, 7, 0, true, false, 0, 0, 28, 6, 6, 60 + 228 + 28 },
        // usable 484: D stops at 110, (484 - 110 - 28 - 60) / 38 = 7.5 -> six
        { 500, 7, 2, true, false, 110, 0, 28, 6, 6, 60 + 228 + 28 + 110 },
        // usable 284: D 100, (284 - 58 - 100 - 28 - 60) / 38 = 1, filling the usable height exactly
        { 300, 3, 2, false, false, 100, 58, 28, 1, 1, 284 },
        // usable 185: D 1, one row, 185 high; usable 184: no detail block
        { 201, 3, 2, false, false, 1, 58, 28, 1, 1, 185 },
        { 200, 3, 2, false, false, 0, 58, 28, 1, 1, 184 },
        // usable 134: still one row; the box (184) is cut to the usable height
        { 150, 3, 2, false, false, 0, 58, 28, 1, 1, 134 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " flow " + juce::String (c.flow) + (c.atSource ? " source" : " input")
                      + (c.chooser ? " chooser" : ""));
        ListRig rig (c.cables, c.atSource, c.height, c.chooser);
        auto& o = rig.overlay;
        o.flowMode = c.flow;
        ASSERT_EQ (o.listAtSource, c.atSource);
        const auto blocks = o.listBlocks();
        EXPECT_FLOAT_EQ (blocks.detail, c.detail);
        EXPECT_FLOAT_EQ (blocks.combined, c.combined);
        EXPECT_FLOAT_EQ (blocks.footer, c.footer);
        EXPECT_EQ (o.rowsPerPage(), c.rowsPerPage);
        EXPECT_EQ (o.rowsOnPage(), c.rowsOnPage);
        const auto box = o.listRect();
        EXPECT_FLOAT_EQ (box.getHeight(), c.boxHeight);
        EXPECT_FLOAT_EQ (box.getWidth(), 430.0f);
        // Left of the plug, inside the usable area.
        EXPECT_FLOAT_EQ (box.getRight(), 844.0f);
        EXPECT_TRUE (o.usableArea().contains (box));
        // The detail block ends 52 px above the box's bottom, only with a usable height of 185 or more.
        const auto block = o.detailBlock();
        EXPECT_EQ (block.isEmpty(), c.detail == 0.0f);
        if (! block.isEmpty())
        {
            EXPECT_FLOAT_EQ (block.getHeight(), c.detail);
            EXPECT_FLOAT_EQ (block.getBottom(), box.getBottom() - 52.0f);
        }
    }
}

// Two cables into one input jack at (860, 400) of a 900 x 420 overlay, detailed flow: usable
// height 404, so D = 110, E = 58, F = 28 and the box is 430 x (60 + 58 + 2 x 38 + 28 + 110) = 332,
// left of the plug at x = 860 - 16 - 430 = 414, pushed up to end at 412: y = 80. Values are chosen
// so that each flat trace lies centred on a pixel row.
TEST (CableInspector, ListTracesCombinedInputAndDetailScope)
{
    ListRig rig (2, false);
    auto& o = rig.overlay;
    auto& cv = o.views[0];
    cv.colour = juce::Colour (0xff2080e0);
    cv.sourceTrend.fill (6.25f);
    cv.inputTrend.fill (-7.5f);
    auto& audio = o.views[1];
    audio.colour = juce::Colour (0xffe04020);
    audio.isAudio = true;
    audio.sourceSnapshot.fill (-3.125f);
    o.flowMode = 2;
    ASSERT_EQ (o.listRect(), juce::Rectangle<float> (414.0f, 80.0f, 430.0f, 332.0f));

    const auto sameFrame = [] (const TraceFrame& f, std::array<float, 5> expected) {
        EXPECT_FLOAT_EQ (f.left, expected[0]);
        EXPECT_FLOAT_EQ (f.width, expected[1]);
        EXPECT_FLOAT_EQ (f.midY, expected[2]);
        EXPECT_FLOAT_EQ (f.reach, expected[3]);
        EXPECT_FLOAT_EQ (f.fullScale, expected[4]);
    };
    // Rows: B = 418, m = 86, from 414 + 9 + 418 - 86 = 755 across 80 px, around row top + 16.
    sameFrame (o.rowTrace (0), { 755.0f, 80.0f, 80.0f + 34.0f + 16.0f, 12.0f, 10.0f });
    sameFrame (o.rowTrace (1), { 755.0f, 80.0f, 80.0f + 72.0f + 16.0f, 12.0f, 5.0f });
    // Combined input: text at 80 + 35 + 76 = 191, trace 18 + 17 px below it.
    sameFrame (o.combinedTrace(), { 424.0f, 410.0f, 226.0f, 14.0f, 10.0f });
    // Detail block from 412 - 52 - 110 = 250; strip 22, scope from 280, 110 - 8 - 22 - 8 = 72 high.
    EXPECT_EQ (o.detailBlock(), juce::Rectangle<float> (414.0f, 250.0f, 430.0f, 110.0f));

    const auto pixel = [&] (int x, int y) {
        return o.createComponentSnapshot (o.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
    };
    const auto rowColour = cv.colour.brighter (0.4f);
    // Row 0: 6.25 V of 10 lifts it 7.5 px to 122.5; row 1: -3.125 V of 5 lowers it to 175.5;
    // combined: -7.5 V of 10 lowers it 10.5 px to 236.5.
    EXPECT_TRUE (coloursClose (pixel (795, 122), rowColour, 8)) << pixel (795, 122).toString();
    EXPECT_TRUE (coloursClose (pixel (795, 175), audio.colour.brighter (0.4f), 8)) << pixel (795, 175).toString();
    EXPECT_TRUE (coloursClose (pixel (600, 236), juce::Colours::white, 8)) << pixel (600, 236).toString();
    // Nothing selected: no detail scope (6.25 V would lie 0.45 x 72 x 0.625 = 20.25 px above 316).
    EXPECT_FALSE (coloursClose (pixel (440, 295), rowColour, 40));

    o.selectRow (0);
    ASSERT_TRUE (o.selected.sameEnds (cv.cable));
    sameFrame (o.detailScope(), { 426.0f, 406.0f, 316.0f, 32.4f, 10.0f });
    EXPECT_TRUE (coloursClose (pixel (440, 295), rowColour, 8)) << pixel (440, 295).toString();

    // Simple flow: no blocks, so the box is 164 high from y = 248 and row 0's trace lies at
    // 248 + 50 - 7.5; with flow off the rows have no traces.
    o.flowMode = 1;
    sameFrame (o.rowTrace (0), { 755.0f, 80.0f, 298.0f, 12.0f, 10.0f });
    EXPECT_TRUE (o.detailBlock().isEmpty());
    EXPECT_TRUE (coloursClose (pixel (795, 290), rowColour, 8)) << pixel (795, 290).toString();
    o.flowMode = 0;
    EXPECT_FALSE (coloursClose (pixel (795, 290), rowColour, 40));
}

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
    ReadoutRig rig;
    auto& o = rig.overlay;
    const auto& view = rig.view;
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
