#include "editor/FlowDrawing.h"
#include "editor/FlowFrame.h"
#include "editor/GuiTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "panels/widgets/RClickSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace tulvex::test
{
namespace
{
constexpr float step = 1.0f / 13.5f; // how far a pulse travels in one tick

// An overlay of 400 x 300 with a CV cable from (40, 50) to (200, 50) and, optionally, a second
// cable from the same output to (200, 150).
struct FlowRig
{
    explicit FlowRig (int mode = 1, bool second = false)
    {
        overlay.setSize (400, 300);
        overlay.flowMode = mode;
        overlay.views.push_back (view ({ 200.0f, 50.0f }, colour, { 0, 0, 1, 0, 2 }));
        if (second)
            overlay.views.push_back (view ({ 200.0f, 150.0f }, juce::Colour (0xffe04020), { 0, 0, 1, 1, 3 }));
    }

    static CableView view (juce::Point<float> end, juce::Colour c, Cable cable)
    {
        CableView v;
        v.start = { 40.0f, 50.0f };
        v.end = end;
        v.colour = c;
        v.cable = cable;
        return v;
    }

    juce::Image snapshot() { return overlay.createComponentSnapshot (overlay.getLocalBounds(), true, 1.0f); }

    const juce::Colour colour { 0xff2080e0 };
    CableOverlay overlay;
};

// The pixel on a jack ring (radius 12.5 around `centre`) at an angle clockwise from 12 o'clock;
// the pixel's centre lies 12.0 px from the jack, inside the 2.6 px wide arc.
juce::Colour ringPixel (const juce::Image& image, juce::Point<float> centre, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return image.getPixelAt ((int) std::floor (centre.x + 12.0f * std::sin (a)),
                             (int) std::floor (centre.y - 12.0f * std::cos (a)));
}

// Records the strokes of one cable's flow drawing; a stroke with an empty `keep` slot counts as
// rasterised afresh.
struct CountingTarget : MarkTarget
{
    float pixelScale() const override { return 1.0f; }
    bool wants (juce::Rectangle<float>) const override { return true; }
    void strokeRound (const juce::Point<float>*, int, float width, juce::Colour colour, MarkRaster::Kept* keep) override
    {
        add (width, colour, keep);
    }
    void strokeChevron (const std::array<juce::Point<float>, 3>&, float width, juce::Colour colour,
                        MarkRaster::Kept* keep) override
    {
        add (width, colour, keep);
    }
    void strokeArc (juce::Point<float>, float, float, float, float width, juce::Colour colour,
                    MarkRaster::Kept* keep) override
    {
        add (width, colour, keep);
    }
    void add (float width, juce::Colour colour, MarkRaster::Kept* keep)
    {
        widths.push_back (width);
        colours.push_back (colour);
        fresh += keep == nullptr ? 1 : 0;
        made.push_back (keep != nullptr && ! keep->fits (1, 1, 1.0f));
        if (made.back())
        {
            MarkRaster().keep (*keep, 1, 1, 1.0f);
            ++rasterised;
        }
    }
    std::vector<float> widths;
    std::vector<juce::Colour> colours;
    int rasterised = 0;
    int fresh = 0;          // strokes without a keep slot
    std::vector<bool> made; // per stroke, whether its keep slot was rasterised
};

//==============================================================================================
TEST (FlowDisplay, TheStrengthStrokeFollowsEveryStepOfItsStrengthWithOneKeptOutline)
{
    // Strength s is the peak over 10 V in 1/64 steps; the stroke is 2 s + 3.5 px wide and 0.38 s
    // + 0.08 opaque at every step. While the cable stays put its outline stays kept whatever
    // the width: the target decides which widths what it kept serves.
    struct Case
    {
        float peakBefore, peakAfter;
    };
    const Case cases[] = {
        { 5.0f, 5.1f },   // s 32/64 -> 33/64: width 4.5 -> 4.53
        { 0.6f, 0.504f }, // a weak peak falling 16 %: s 4/64 -> 3/64, width 3.625 -> 3.59
        { 5.0f, 4.2f },   // a strong peak falling 16 %: s 32/64 -> 27/64, width 4.5 -> 4.34
        { 0.0f, 10.0f },  // silence to full strength: width 3.5 -> 5.5
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.peakBefore) + " V -> " + juce::String (c.peakAfter) + " V");
        auto view = FlowRig::view ({ 200.0f, 150.0f }, juce::Colour (0xff2080e0), { 0, 0, 1, 0, 2 });
        auto shape = flowShapeOf (view, 300.0f, 1.0f);
        CountingTarget before, after, back;
        view.sourcePeak = c.peakBefore;
        drawCableFlow (before, view, shape, 1, 0.0f);
        view.sourcePeak = c.peakAfter;
        drawCableFlow (after, view, shape, 1, 0.0f);
        view.sourcePeak = c.peakBefore;
        drawCableFlow (back, view, shape, 1, 0.0f);
        ASSERT_FALSE (before.colours.empty());
        ASSERT_FALSE (after.colours.empty());
        // The stroke is the first fill.
        const auto strength = [] (float peak) { return std::round (peak / 10.0f * 64.0f) / 64.0f; };
        EXPECT_FLOAT_EQ (before.widths.front(), 2.0f * strength (c.peakBefore) + 3.5f);
        EXPECT_FLOAT_EQ (after.widths.front(), 2.0f * strength (c.peakAfter) + 3.5f);
        EXPECT_NEAR (before.colours.front().getFloatAlpha(), 0.38f * strength (c.peakBefore) + 0.08f, 0.6f / 255.0f);
        EXPECT_NEAR (after.colours.front().getFloatAlpha(), 0.38f * strength (c.peakAfter) + 0.08f, 0.6f / 255.0f);
        EXPECT_GT (before.rasterised, 0);
        // Neither the stroke nor the two fixed chevrons after it are rasterised again (moving
        // chevrons that appear with the strength are, at their places).
        for (const auto* drawn : { &after, &back })
        {
            ASSERT_GE (drawn->made.size(), 3u);
            EXPECT_EQ (std::count (drawn->made.begin(), drawn->made.begin() + 3, true), 0);
        }
        EXPECT_EQ (back.rasterised, 0);
    }
}

//==============================================================================================
// The phase moves 1/60 a tick and the two moving chevrons lie half a turn apart, so together they
// step through the same 60 places every 60 ticks: the first round rasterises each place once (with
// the stroke and the two fixed chevrons, 63 in all), the second rasterises nothing.
TEST (FlowDisplay, MovingChevronsAreRasterisedOncePerPlace)
{
    auto view = FlowRig::view ({ 300.0f, 200.0f }, juce::Colour (0xff2080e0), { 0, 0, 1, 0, 2 });
    view.sourcePeak = 6.0f;
    auto shape = flowShapeOf (view, 300.0f, 1.0f);
    auto phase = 0.0f;
    CountingTarget first, second;
    for (auto* round : { &first, &second })
        for (int tick = 0; tick < 60; ++tick)
        {
            drawCableFlow (*round, view, shape, 1, phase);
            phase = nextFlowPhase (phase);
        }
    EXPECT_EQ (phase, 0.0f);
    EXPECT_EQ (first.rasterised, 63);
    EXPECT_EQ (first.fresh, 0);
    EXPECT_EQ (second.rasterised, 0);
    EXPECT_EQ (second.fresh, 0);

    // Off those places (a phase set from outside) a chevron is drawn afresh, and the tick after
    // stays off them.
    CountingTarget off;
    drawCableFlow (off, view, shape, 1, 0.3f / 60.0f);
    EXPECT_EQ (off.fresh, 2);
    EXPECT_NEAR (nextFlowPhase (0.3f / 60.0f), 1.3f / 60.0f, 1e-6f);
}

//==============================================================================================
TEST (FlowDisplay, GateEdgesBecomePulsesThatTravelAndLeave)
{
    struct Case
    {
        const char* what;
        int32_t seen, edges;
        std::vector<float> before, after;
    };
    const auto big = std::numeric_limits<int32_t>::max();
    const std::vector<Case> cases {
        { "three edges", 10, 13, {}, { step, step - 0.02f, step - 0.04f } },
        { "ten edges add four", 0, 10, {}, { step, step - 0.02f, step - 0.04f, step - 0.06f } },
        { "never more than six",
          0,
          3,
          { 0.5f, 0.4f, 0.3f, 0.2f, 0.1f },
          { 0.5f + step, 0.4f + step, 0.3f + step, 0.2f + step, 0.1f + step, step } },
        { "beyond 1.02 leaves, order kept", 5, 5, { 0.95f, 0.5f, 0.94f }, { 0.5f + step, 0.94f + step } },
        { "counter wraps", big, std::numeric_limits<int32_t>::min(), {}, { step } },
        { "counter going back adds none", 9, 4, { 0.2f }, { 0.2f + step } },
    };
    for (const auto& c : cases)
    {
        CableView view;
        view.isGate = true;
        view.gateEdgesSeen = c.seen;
        view.pulses = c.before;
        advanceGatePulses (view, c.edges);
        EXPECT_EQ (view.gateEdgesSeen, c.edges) << c.what;
        ASSERT_EQ (view.pulses.size(), c.after.size()) << c.what;
        for (size_t i = 0; i < c.after.size(); ++i)
            EXPECT_NEAR (view.pulses[i], c.after[i], 1e-6) << c.what << " " << i;
    }
}

TEST (FlowDisplay, ChevronsPointTowardsTheDestination)
{
    // Control points evenly spaced on a line make the cubic a straight, evenly paced line, so the
    // curve at t is the start plus t times the span.
    const CableCurve across { { 0, 0 }, { 100, 0 }, { 200, 0 }, { 300, 0 } };
    const CableCurve down { { 50, 0 }, { 50, 100 }, { 50, 200 }, { 50, 300 } };
    struct Case
    {
        const CableCurve& curve;
        float t;
        std::array<juce::Point<float>, 3> expected;
    };
    const std::vector<Case> cases {
        // At 36 px along a rightward line: direction (1, 0), normal (0, 1).
        { across, 0.12f, { { { 32, 3 }, { 38, 0 }, { 32, -3 } } } },
        // The end: the direction comes from 0.985 .. 1 only.
        { across, 1.0f, { { { 296, 3 }, { 302, 0 }, { 296, -3 } } } },
        // Downwards at y = 264: direction (0, 1), normal (-1, 0).
        { down, 0.88f, { { { 47, 260 }, { 50, 266 }, { 53, 260 } } } },
    };
    for (const auto& c : cases)
    {
        const auto points = flowChevronPoints (c.curve, c.t);
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_NEAR (points[i].x, c.expected[i].x, 1e-3) << c.t << " " << i;
            EXPECT_NEAR (points[i].y, c.expected[i].y, 1e-3) << c.t << " " << i;
        }
    }

    // A real cable's curve: the midpoint worked by hand (sag 0.16 x 160 + 26 = 51.6, control
    // points at y = 101.6, so y = (50 + 6 x 101.6 + 50) / 8 = 88.7 at t = 0.5).
    const auto cable = cableCurve ({ 40, 50 }, { 200, 50 }, 300.0f);
    EXPECT_NEAR (cable.at (0.5f).x, 120.0f, 1e-3);
    EXPECT_NEAR (cable.at (0.5f).y, 88.7f, 1e-3);
    // There the cable runs level to the right: the tip is 2 px right of the midpoint.
    EXPECT_NEAR (flowChevronPoints (cable, 0.5f)[1].x, 122.0f, 1e-3);
    EXPECT_NEAR (flowChevronPoints (cable, 0.5f)[1].y, 88.7f, 1e-3);
}

TEST (FlowDisplay, DetailedTraceFollowsTheSignalAlongTheNormal)
{
    const CableCurve across { { 0, 0 }, { 100, 0 }, { 200, 0 }, { 300, 0 } };
    CableView view;
    for (size_t j = 0; j < view.sourceTrend.size(); ++j)
        view.sourceTrend[j] = (float) j * 0.25f - 4.0f; // -4 .. 11.75 V
    view.sourceSnapshot.fill (3.0f);

    // CV with a steady value draws its trend at 1.1 px a volt, at most 11 px; the normal of a
    // rightward line points down the screen.
    auto points = flowTracePoints (across, view);
    EXPECT_NEAR (points[0].x, 300.0f * 0.06f, 1e-3);
    EXPECT_NEAR (points[0].y, -4.4f, 1e-3);
    EXPECT_NEAR (points[63].x, 300.0f * 0.94f, 1e-3);
    EXPECT_NEAR (points[63].y, 11.0f, 1e-3); // 12.9 clamped
    EXPECT_NEAR (points[20].y, 1.1f * 1.0f, 1e-3);

    // A moving CV and any audio draw the block snapshot; audio at 2 px a volt.
    view.sourceMoving = true;
    EXPECT_NEAR (flowTracePoints (across, view)[10].y, 3.3f, 1e-3);
    view.sourceMoving = false;
    view.isAudio = true;
    EXPECT_NEAR (flowTracePoints (across, view)[10].y, 6.0f, 1e-3);
}

TEST (FlowDisplay, AShapesTraceLiesWhereItsCableCurvesTraceLies)
{
    // The shape keeps the trace's points on the cable and their normals: for cables sagging,
    // steep and short, and for every way the signal is drawn, its trace is the curve's.
    struct Case
    {
        juce::Point<float> start, end;
        bool audio, moving;
    };
    const Case cases[] { { { 40, 50 }, { 200, 50 }, false, false },
                         { { 40, 50 }, { 200, 50 }, true, false },
                         { { 300, 20 }, { 310, 400 }, false, true },
                         { { 120, 300 }, { 100, 40 }, true, false },
                         { { 60, 60 }, { 75, 66 }, false, true } };
    for (const auto& c : cases)
    {
        CableView view;
        view.start = c.start;
        view.end = c.end;
        view.isAudio = c.audio;
        view.sourceMoving = c.moving;
        for (size_t j = 0; j < view.sourceTrend.size(); ++j)
            view.sourceTrend[j] = (float) j * 0.4f - 9.0f;
        for (size_t j = 0; j < view.sourceSnapshot.size(); ++j)
            view.sourceSnapshot[j] = (j % 2 == 0 ? 1.0f : -1.0f) * (float) (j % 7);
        const auto shape = flowShapeOf (view, 480.0f, 0.9f);
        const auto fromShape = flowTracePoints (shape, view);
        const auto fromCurve = flowTracePoints (cableCurve (c.start, c.end, 480.0f), view);
        for (size_t i = 0; i < fromShape.size(); ++i)
        {
            EXPECT_NEAR (fromShape[i].x, fromCurve[i].x, 1e-4) << c.start.x << " " << i;
            EXPECT_NEAR (fromShape[i].y, fromCurve[i].y, 1e-4) << c.start.x << " " << i;
        }
    }
}

TEST (FlowDisplay, StrengthAgainstFullScale)
{
    CableView view;
    view.sourcePeak = 2.5f;
    EXPECT_FLOAT_EQ (flowStrength (view), 0.25f);
    view.isAudio = true;
    EXPECT_FLOAT_EQ (flowStrength (view), 0.5f);
    view.sourcePeak = 12.0f;
    EXPECT_FLOAT_EQ (flowStrength (view), 1.0f);
}

//==============================================================================================
TEST (FlowDisplay, JackRingsShowValueAndLevelInTheirColours)
{
    const juce::Point<float> source { 40.0f, 50.0f }, destination { 200.0f, 50.0f };
    const auto strong = [] (juce::Colour pixel, juce::Colour expected) {
        return pixel.getAlpha() > 230 && coloursClose (pixel, expected, 20);
    };
    // The background half rings alone: 16 % opacity over the part of the pixel the thin ring covers.
    const auto faint = [] (juce::Colour pixel) { return pixel.getAlpha() >= 10 && pixel.getAlpha() <= 0.16f * 255.0f; };

    {
        // A CV source at +5 V fills the upper left quarter (from 9 o'clock to 12); the input at
        // -5 V fills the lower right quarter (from 3 o'clock to 6).
        FlowRig rig;
        auto& view = rig.overlay.views[0];
        view.sourceValue = 5.0f;
        view.inputValue = -5.0f;
        view.inputPeak = 5.0f; // not drawn for CV
        const auto image = rig.snapshot();
        EXPECT_TRUE (strong (ringPixel (image, source, -45.0f), rig.colour));
        EXPECT_TRUE (faint (ringPixel (image, source, 45.0f))) << ringPixel (image, source, 45.0f).toString();
        EXPECT_TRUE (strong (ringPixel (image, destination, 135.0f), rig.colour));
        EXPECT_TRUE (faint (ringPixel (image, destination, -45.0f)));
    }
    {
        // Audio: both arcs by the level (peak against 5 V), here half of each.
        FlowRig rig;
        auto& view = rig.overlay.views[0];
        view.isAudio = true;
        view.inputPeak = 2.5f;
        view.inputValue = -1.0f;
        const auto image = rig.snapshot();
        EXPECT_TRUE (strong (ringPixel (image, destination, -45.0f), rig.colour));
        EXPECT_TRUE (strong (ringPixel (image, destination, 135.0f), rig.colour));
        EXPECT_TRUE (faint (ringPixel (image, destination, 45.0f)));
    }
    {
        // Two cables on one output: a white ring there, each input its own colour.
        FlowRig rig (1, true);
        rig.overlay.views[0].sourceValue = 10.0f;
        rig.overlay.views[1].sourceValue = 10.0f;
        const auto image = rig.snapshot();
        EXPECT_TRUE (strong (ringPixel (image, source, -45.0f), juce::Colours::white));
        EXPECT_TRUE (strong (ringPixel (image, source, 45.0f), juce::Colours::white)); // a full half

        // Selecting the second cable gives the output its colour and values and fades the rings of
        // the jacks it does not use to a quarter: 0.95 x 0.25 over the 0.16 x 0.25 background.
        rig.overlay.views[0].inputValue = 10.0f;
        rig.overlay.views[1].sourceValue = 5.0f;
        rig.overlay.selectCable (rig.overlay.views[1].cable);
        const auto selected = rig.snapshot();
        EXPECT_TRUE (strong (ringPixel (selected, source, -45.0f), juce::Colour (0xffe04020)));
        EXPECT_TRUE (faint (ringPixel (selected, source, 45.0f)));
        const auto faded = ringPixel (selected, destination, -45.0f);
        EXPECT_NEAR (faded.getAlpha(), (1.0f - (1.0f - 0.2375f) * (1.0f - 0.04f)) * 255.0f, 6.0f) << faded.toString();
        EXPECT_TRUE (coloursClose (faded, rig.colour, 24)) << faded.toString();
    }
}

TEST (FlowDisplay, FlowOffDrawsNothingExtra)
{
    // Busy meters, pulses and a moving phase: with flow off the image equals that of the same
    // cables with no meter values at all.
    const auto busy = [] (CableOverlay& overlay) {
        for (auto& view : overlay.views)
        {
            view.isGate = &view == &overlay.views.back();
            view.sourcePeak = view.inputPeak = 8.0f;
            view.sourceValue = view.inputValue = -6.0f;
            view.sourceTrend.fill (4.0f);
            view.sourceSnapshot.fill (-3.0f);
            view.pulses = { 0.3f, 0.6f };
        }
        overlay.flowPhase = 0.37f;
    };
    FlowRig plain (0, true), metered (0, true), flowing (2, true);
    busy (metered.overlay);
    busy (flowing.overlay);
    const auto expected = plain.snapshot(), off = metered.snapshot(), on = flowing.snapshot();

    int differing = 0, changedByFlow = 0;
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            differing += off.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
            changedByFlow += on.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
        }
    EXPECT_EQ (differing, 0);
    // The same cables with flow on do draw: strokes, chevrons, traces, pulses and rings.
    EXPECT_GT (changedByFlow, 1000);

    // Under the first cable's flow stroke at its middle, flow off leaves the cable as it was.
    const auto mid = cableCurve ({ 40, 50 }, { 200, 50 }, 300.0f).at (0.5f).toInt();
    EXPECT_EQ (off.getPixelAt (mid.x, mid.y), expected.getPixelAt (mid.x, mid.y));
    EXPECT_NE (on.getPixelAt (mid.x, mid.y), expected.getPixelAt (mid.x, mid.y));
}

TEST (FlowDisplay, OnlyTheSelectedCableFlowsAndTheHaloFadesCablesAroundAKnob)
{
    FlowRig rig (1, true);
    for (auto& view : rig.overlay.views)
        view.sourcePeak = 10.0f;
    // The flow stroke of the second cable at its middle (0.38 + 0.08 of brighter colour, width 5.5).
    const auto mid2 = cableCurve ({ 40, 50 }, { 200, 150 }, 300.0f).at (0.5f).toInt();
    const auto withFlow = rig.snapshot().getPixelAt (mid2.x, mid2.y);
    rig.overlay.flowMode = 0;
    const auto withoutFlow = rig.snapshot().getPixelAt (mid2.x, mid2.y);
    EXPECT_NE (withFlow, withoutFlow);

    // With the first cable selected, the second carries no flow marks.
    rig.overlay.flowMode = 1;
    rig.overlay.selectCable (rig.overlay.views[0].cable);
    const auto selectedFlow = rig.snapshot().getPixelAt (mid2.x, mid2.y);
    rig.overlay.flowMode = 0;
    EXPECT_EQ (selectedFlow, rig.snapshot().getPixelAt (mid2.x, mid2.y));
    rig.overlay.clearSelection();

    // A halo around the first cable's middle: inside it the cable shows at 12 % opacity, outside
    // as before.
    const auto mid1 = cableCurve ({ 40, 50 }, { 200, 50 }, 300.0f).at (0.5f);
    const auto inside = juce::Point<int> ((int) mid1.x, (int) (mid1.y + 0.6f));
    const auto outside = cableCurve ({ 40, 50 }, { 200, 50 }, 300.0f).at (0.2f).toInt();
    const auto before = rig.snapshot();
    rig.overlay.haloCentre = mid1;
    rig.overlay.haloRadius = 20.0f;
    const auto faded = rig.snapshot();
    EXPECT_EQ (before.getPixelAt (inside.x, inside.y).getAlpha(), 255);
    EXPECT_NEAR (faded.getPixelAt (inside.x, inside.y).getAlpha(), 0.12f * 255.0f, 3.0f);
    EXPECT_TRUE (coloursClose (faded.getPixelAt (inside.x, inside.y), before.getPixelAt (inside.x, inside.y), 16));
    EXPECT_EQ (faded.getPixelAt (outside.x, outside.y), before.getPixelAt (outside.x, outside.y));
}

//==============================================================================================
// An editor on the default rack with one cable from the Translator's note gate to an envelope's
// first trigger, and a processor ready to run.
struct GateRig
{
    GateRig()
    {
        auto& p = *rig.processor;
        for (const auto& c : p.copyCables())
            p.removeCable (c);
        gate = { p.translatorIndex, Translator::pulseOut, p.moduleIndexForKey ("envA"), ThrusterArray::trig1, -1 };
        p.addCable (gate);
        p.prepareToPlay (48000.0, 128);
        editor.refreshCables();
        editor.setFlowMode (1);
    }

    void run (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 128);
        rig.processor->processBlock (buffer, midi);
    }

    static juce::MidiBuffer note (bool on)
    {
        juce::MidiBuffer midi;
        midi.addEvent (on ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, 60),
                       0);
        return midi;
    }

    EditorRig rig;
    TulvexEditor& editor = *rig.editor;
    std::vector<CableView>& views = editor.cableOverlay.views;
    Cable gate;
};

TEST (FlowDisplay, TheTickTurnsRealGateEdgesIntoPulses)
{
    GateRig g;
    auto& editor = g.editor;
    auto& views = g.views;
    ASSERT_EQ (views.size(), 1u);
    ASSERT_TRUE (views[0].isGate);

    // Edges before the views were built never show: the rebuild takes the counter as seen.
    g.run (g.note (true));
    g.run (g.note (false));
    editor.refreshCables();
    editor.refreshFlow();
    EXPECT_TRUE (views[0].pulses.empty());

    // Three notes between two ticks: three pulses, 0.02 apart, moved once.
    for (const auto on : { true, false, true, false, true })
        g.run (g.note (on));
    editor.refreshFlow();
    ASSERT_EQ (views[0].pulses.size(), 3u);
    EXPECT_NEAR (views[0].pulses[0], step, 1e-6);
    EXPECT_NEAR (views[0].pulses[2], step - 0.04f, 1e-6);
    EXPECT_GT (views[0].sourcePeak, 9.0f); // the gate's 10 V, held

    // Fourteen quiet ticks carry them all past the end.
    for (int i = 0; i < 14; ++i)
        editor.refreshFlow();
    EXPECT_TRUE (views[0].pulses.empty());

    // Flow off: a retriggered note is not counted while off; the next tick with flow on shows it.
    editor.setFlowMode (3);
    g.run (g.note (true));
    editor.refreshFlow();
    EXPECT_TRUE (views[0].pulses.empty());
    editor.setFlowMode (1);
    editor.refreshFlow();
    EXPECT_EQ (views[0].pulses.size(), 1u);
}

TEST (FlowDisplay, TicksRepaintOnlyCablesWhoseFlowChanged)
{
    GateRig g;
    ASSERT_EQ (g.views.size(), 1u);
    const auto bounds = cableBounds (g.views[0].start, g.views[0].end).getSmallestIntegerContainer();

    // No signal yet: nothing to repaint.
    g.run();
    g.editor.refreshFlow();
    EXPECT_TRUE (g.editor.cableOverlay.lastFlowRepaint.isEmpty());

    // A note: the gate's strength, ring and a pulse change this cable only.
    g.run (g.note (true));
    g.editor.refreshFlow();
    const auto& repainted = g.editor.cableOverlay.lastFlowRepaint;
    EXPECT_FALSE (repainted.isEmpty());
    EXPECT_TRUE (bounds.expanded (128).contains (repainted.getBounds())); // joined on 64 px tiles
    EXPECT_TRUE (repainted.containsRectangle (
        jackRingArea (g.views[0].end).getSmallestIntegerContainer().getIntersection (bounds)));

    // An open readout repaints with the meters too.
    g.editor.setFlowMode (2);
    g.editor.refreshFlow();
    g.editor.cableOverlay.selectCable (g.gate);
    g.editor.refreshFlow();
    EXPECT_TRUE (repainted.containsRectangle (g.editor.cableOverlay.readoutRect().getSmallestIntegerContainer()));
}

TEST (FlowDisplay, CablesPastTheMeteredOnesStayAtZero)
{
    GateRig g;
    auto& editor = g.editor;
    auto& views = g.views;
    ASSERT_EQ (views.size(), 1u);
    // The same cable shown again as if it were the 193rd in the list: it has no meter.
    views.push_back (views[0]);
    views[1].cableIndex = ModuleGraph::maxMeteredCables;
    for (int i = 0; i < 3; ++i)
    {
        g.run (g.note (i % 2 == 0));
        editor.refreshFlow();
    }
    EXPECT_GT (flowStrength (views[0]), 0.9f);
    EXPECT_FALSE (views[0].pulses.empty());
    EXPECT_EQ (flowStrength (views[1]), 0.0f);
    EXPECT_TRUE (views[1].pulses.empty());
    const auto ring = jackRingFor (views, 1, false, editor.cableOverlay.selected);
    EXPECT_EQ (ring.level, 0.0f);
    EXPECT_EQ (ring.value, 0.0f);
}

TEST (FlowDisplay, AnEditorOpenedOnARunningProcessorShowsItsSignalsFromTheFirstBlock)
{
    EditorRig rig;
    rig.editor.reset(); // the processor runs with no editor
    auto& p = *rig.processor;
    const Cable gate { p.translatorIndex, Translator::pulseOut, p.moduleIndexForKey ("envA"), ThrusterArray::trig1,
                       -1 };
    p.addCable (gate);
    p.prepareToPlay (48000.0, 128);
    const auto run = [&p] (std::optional<bool> noteOn) {
        juce::AudioBuffer<float> buffer (2, 128);
        juce::MidiBuffer midi;
        if (noteOn.has_value())
            midi.addEvent (
                *noteOn ? juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, 60), 0);
        p.processBlock (buffer, midi);
    };

    // Notes while nobody looks: the meters are left unmeasured.
    for (const auto on : { true, false, true })
        run (on);
    const auto cables = p.copyCables();
    const auto metered = std::min (cables.size(), (size_t) ModuleGraph::maxMeteredCables);
    ASSERT_GT (metered, 1u);
    EXPECT_FALSE (p.graph.hasMeterReader());
    for (size_t i = 0; i < metered; ++i)
    {
        EXPECT_EQ (p.graph.getMeter ((int) i).sourcePeak.load(), 0.0f) << i;
        EXPECT_EQ (p.graph.getMeter ((int) i).gateEdges.load(), 0) << i;
    }

    rig.editor = std::make_unique<TulvexEditor> (p);
    auto& editor = *rig.editor;
    editor.refreshCables();
    editor.setFlowMode (1);
    const auto found = std::find_if (editor.cableOverlay.views.begin(), editor.cableOverlay.views.end(),
                                     [&] (const CableView& v) { return v.cable.sameEnds (gate); });
    ASSERT_NE (found, editor.cableOverlay.views.end());
    const auto gateView = (size_t) (found - editor.cableOverlay.views.begin());

    // The first blocks with the editor open: a new note is one pulse, the readout says HIGH, and
    // every cable shows the last samples its jacks hold.
    run (false);
    run (true);
    editor.refreshFlow();
    const auto& views = editor.cableOverlay.views;
    EXPECT_EQ (views[gateView].pulses.size(), 1u);
    EXPECT_GT (views[gateView].sourcePeak, 9.0f);
    EXPECT_EQ (readoutLine (views[gateView]), "GATE  |  HIGH");
    EXPECT_GT (flowStrength (views[gateView]), 0.9f);
    for (const auto& view : views)
    {
        if (! juce::isPositiveAndBelow (view.cableIndex, ModuleGraph::maxMeteredCables))
            continue;
        const auto& c = view.cable;
        const auto& source = p.graph.getModule (c.srcModule)->outputs[(size_t) c.srcPort].buffer;
        const auto& dest = p.graph.getModule (c.dstModule)->inputs[(size_t) c.dstPort].buffer;
        EXPECT_EQ (view.sourceValue, source[127]) << view.cableIndex;
        EXPECT_EQ (view.inputValue, dest[127]) << view.cableIndex;
    }

    rig.editor.reset();
    EXPECT_FALSE (p.graph.hasMeterReader());
}

//==============================================================================================
class FlowEditor : public TemporaryHome
{
};

TEST_F (FlowEditor, PressesOverAKnobUnderACablePassThroughAndHeldKnobsMakeAHalo)
{
    EditorRig rig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& editor = *rig.editor;
    auto& overlay = editor.cableOverlay;
    for (const auto& c : rig.processor->copyCables())
        rig.processor->removeCable (c);
    editor.refreshCables();

    // The first knob of the first shown panel, and its centre in overlay coordinates.
    RClickSlider* knob = nullptr;
    std::function<void (juce::Component&)> find = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (knob == nullptr && child->isVisible())
                if ((knob = dynamic_cast<RClickSlider*> (child)) == nullptr)
                    find (*child);
        }
    };
    for (auto& record : editor.modules)
        if (knob == nullptr && record.panel != nullptr && editor.isJackShown (*record.panel))
            find (*record.panel);
    ASSERT_NE (knob, nullptr);
    const auto knobArea = overlay.getLocalArea (knob->getParentComponent(), knob->getBounds()).toFloat();
    const auto centre = knobArea.getCentre();

    // A cable whose middle crosses the knob's centre, and a second cable with a plug on it.
    const auto height = (float) overlay.getHeight();
    juce::Point<float> a { centre.x - 120.0f, centre.y - 80.0f }, b { centre.x + 120.0f, centre.y - 80.0f };
    for (int i = 0; i < 3; ++i) // the sag may shrink near the bottom: settle the shift
    {
        const auto shift = centre - cableCurve (a, b, height).at (0.5f);
        a += shift;
        b += shift;
    }
    CableView crossing;
    crossing.start = a;
    crossing.end = b;
    crossing.cable = { 1, 0, 2, 0, -1 };
    CableView plugged = crossing;
    plugged.start = centre;
    plugged.end = centre + juce::Point<float> (0.0f, 200.0f);
    plugged.cable = { 3, 0, 4, 0, -1 };
    overlay.views = { crossing };
    ASSERT_GE (overlay.cableAt (centre), 0);

    const auto hits = [&] (juce::Point<float> p) { return overlay.hitTest ((int) p.x, (int) p.y); };
    EXPECT_FALSE (hits (centre));
    // Elsewhere on the cable, away from knobs, the overlay takes the press.
    auto elsewhere = cableCurve (a, b, height).at (0.05f);
    for (float t = 0.1f; t < 0.4f && editor.knobAt (elsewhere); t += 0.05f)
        elsewhere = cableCurve (a, b, height).at (t);
    ASSERT_FALSE (editor.knobAt (elsewhere));
    EXPECT_TRUE (hits (elsewhere));
    // A plug over the knob still takes it.
    overlay.views.push_back (plugged);
    EXPECT_TRUE (hits (centre));

    // Holding the knob puts a halo around it; a tick with no button down takes it away.
    ASSERT_NE (knob->onHeld, nullptr);
    knob->onHeld (true);
    EXPECT_EQ (overlay.haloCentre, centre);
    EXPECT_FLOAT_EQ (overlay.haloRadius, juce::jmax (knobArea.getWidth(), knobArea.getHeight()) / 2.0f + 14.0f);
    knob->onHeld (false);
    EXPECT_EQ (overlay.haloRadius, 0.0f);
    knob->onHeld (true);
    editor.timerCallback();
    EXPECT_EQ (overlay.haloRadius, 0.0f);
}

// Paints the overlay into an image, clipped to an area, as a repaint of that area does.
void paintOverlay (CableOverlay& overlay, juce::Image& image, const juce::RectangleList<int>& area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    overlay.paintEntireComponent (g, false);
}
} // namespace
} // namespace tulvex::test

namespace tulvex::test
{
//==============================================================================================
// A Random patch playing, the flow display on: a tick repaints the areas of the marks that moved
// (chevrons, pulses, rings, traces and strokes whose strength changed), not whole cables, and
// repainting just those areas gives the picture a full repaint gives.
TEST (FlowDisplay, TicksRepaintOnlyTheMarksThatMoved)
{
    struct Case
    {
        int mode;
        // Of the area the cables' bounds cover; repainting every moving cable whole covers 0.87 of it
        // here, the runs of squares around the marks that moved about 0.40 (simple) and 0.53 (detailed).
        double largestShare;
    };
    for (const auto& c : { Case { 1, 0.75 }, Case { 2, 0.82 } })
    {
        EditorRig rig;
        auto& p = *rig.processor;
        p.repatch (4242, false);
        p.prepareToPlay (48000.0, 512);
        auto& editor = *rig.editor;
        editor.refreshCables();
        editor.setFlowMode (c.mode);
        auto& overlay = editor.cableOverlay;
        ASSERT_GT (overlay.views.size(), 10u);

        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
        const auto playTick = [&] {
            for (int b = 0; b < 3; ++b)
            {
                p.processBlock (buffer, midi);
                midi.clear();
            }
            editor.refreshFlow();
        };
        for (int i = 0; i < 20; ++i)
            playTick();

        const auto paint = [&] (juce::Image& image, const juce::RectangleList<int>& area) {
            for (const auto& r : area)
                image.clear (r);
            juce::Graphics g (image);
            g.reduceClipRegion (area);
            overlay.paintEntireComponent (g, false);
        };
        juce::Image incremental (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        paint (incremental, juce::RectangleList<int> (overlay.getLocalBounds()));

        juce::Rectangle<float> allCables;
        for (const auto& view : overlay.views)
            allCables = allCables.getUnion (cableBounds (view.start, view.end));
        double largest = 0.0;
        for (int tick = 0; tick < 8; ++tick)
        {
            playTick();
            juce::RectangleList<int> dirty (overlay.lastFlowRepaint);
            dirty.clipTo (overlay.getLocalBounds());
            double area = 0.0;
            for (const auto& r : dirty)
                area += (double) r.getWidth() * r.getHeight();
            largest = std::max (largest, area / ((double) allCables.getWidth() * allCables.getHeight()));
            paint (incremental, dirty);
        }
        EXPECT_LT (largest, c.largestShare) << "mode " << c.mode;

        // Drawn whole with nothing kept from earlier paints: the rack layer going drops the
        // overlay's own pictures too.
        editor.rackLayerCache->releaseResources();
        juce::Image full (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        paint (full, juce::RectangleList<int> (overlay.getLocalBounds()));
        // Compared as drawn (colour weighted by coverage), so faint edge pixels count as little
        // as they show.
        const auto premultiplied = [] (juce::Colour colour) {
            const auto a = colour.getFloatAlpha();
            return std::array<float, 4> { colour.getRed() * a, colour.getGreen() * a, colour.getBlue() * a,
                                          255.0f * a };
        };
        int wrong = 0;
        for (int y = 0; y < full.getHeight(); y += 2)
            for (int x = 0; x < full.getWidth(); x += 2)
            {
                const auto a = premultiplied (full.getPixelAt (x, y)),
                           b = premultiplied (incremental.getPixelAt (x, y));
                for (size_t k = 0; k < 4; ++k)
                    if (std::abs (a[k] - b[k]) > 4.0f)
                    {
                        ++wrong;
                        break;
                    }
            }
        EXPECT_EQ (wrong, 0) << "mode " << c.mode;
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// The areas a tick repaints hold every point a mark covered: a pulse's whole stroke (five points
// over a twentieth of the cable, 7 px wide at most) and each band piece's whole stretch of curve.
// Long, level and steep cables, where a piece's ends alone do not bound it.
TEST (FlowDisplay, ChangedAreasHoldEveryPointOfTheMarksThatMoved)
{
    struct Case
    {
        juce::Point<float> a, b;
    };
    const Case cases[] = { { { 20.0f, 100.0f }, { 980.0f, 100.0f } },
                           { { 20.0f, 40.0f }, { 900.0f, 500.0f } },
                           { { 500.0f, 20.0f }, { 520.0f, 600.0f } } };
    for (const auto& c : cases)
    {
        const auto curve = cableCurve (c.a, c.b, 1000.0f);
        const auto inside = [] (const juce::RectangleList<int>& areas, juce::Point<float> p, float reach) {
            return areas.containsRectangle (
                juce::Rectangle<float> (p.x - reach, p.y - reach, 2.0f * reach, 2.0f * reach)
                    .getSmallestIntegerContainer());
        };
        for (const auto p : { 0.3f, 0.55f, 0.98f })
        {
            FlowMarks before, after;
            before.pulses = { p };
            ChangedSquares squares;
            squares.reset ({ 0, 0, 1000, 1000 }, 4.0f);
            addChangedFlowAreas (before, after, curve, squares);
            const auto areas = squares.runs();
            for (int i = 0; i <= 40; ++i)
            {
                const auto t = juce::jlimit (0.0f, 1.0f, p - 0.025f + 0.05f * (float) i / 40.0f);
                EXPECT_TRUE (inside (areas, curve.at (t), 3.5f)) << "pulse at " << p << ", t " << t;
            }
        }
        const auto band = curveBand (curve, 0.0f, 1.0f, 2.0f);
        juce::RectangleList<int> bandAreas;
        for (const auto& box : band)
            bandAreas.add (box.getSmallestIntegerContainer());
        for (int i = 0; i <= 400; ++i)
            EXPECT_TRUE (inside (bandAreas, curve.at ((float) i / 400.0f), 2.0f)) << "band, t " << (float) i / 400.0f;
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// One diagonal cable whose meter reads a set peak: a tick brings up to date only the frame's squares near the marks
// that changed, not the squares of whole tiles or of boxes around long stretches of the cable. Refreshed squares are
// found by painting the frame over with a colour no refresh leaves.
TEST (FlowDisplay, ATickRefreshesOnlyTheSquaresNearTheMarksThatChanged)
{
    struct Case
    {
        const char* what;
        bool gate;                   // a gate has no moving chevrons: only its stroke and ring change
        float peakBefore, peakAfter; // volts; a gate's strength is peak / 10, its ring's level peak / 5
    };
    const Case cases[] = { { "moving chevrons", false, 6.0f, 6.0f }, { "a gate's strength", true, 2.0f, 7.0f } };
    for (const auto& c : cases)
    {
        GateRig g;
        auto& overlay = g.editor.cableOverlay;
        ASSERT_EQ (g.views.size(), 1u);
        auto& view = g.views[0];
        ASSERT_EQ (view.cableIndex, 0);
        // The audio thread is not running: the meter reads what is stored here.
        auto& meter = const_cast<CableMeter&> (g.rig.processor->graph.getMeter (0));
        meter.sourcePeak.store (c.peakBefore);
        view.isGate = c.gate;
        view.isAudio = false;
        view.start = { 150.0f, 120.0f };
        view.end = { 650.0f, 420.0f };
        g.editor.refreshFlow();
        g.editor.refreshFlow();
        ASSERT_EQ (view.sourcePeak, c.peakBefore);

        juce::Image screen (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
        ASSERT_EQ (overlay.getFlowFrame().getScale(), 1.0f);
        auto frame = overlay.getFlowFrame().getImage(); // shares the frame's pixels
        const auto poison = juce::Colour (0xffff00ff);
        frame.clear (frame.getBounds(), poison);

        const auto phase = overlay.flowPhase;
        meter.sourcePeak.store (c.peakAfter);
        g.editor.refreshFlow();
        ASSERT_FALSE (overlay.lastFlowRepaint.isEmpty()) << c.what;
        paintOverlay (overlay, screen, overlay.lastFlowRepaint);

        // What changed, in overlay pixels (the frame's scale is 1): for chevrons their centres at
        // the old and new phase (each chevron reaches 6 px from its centre), for a strength the
        // 25-point line of the stroke (at most 5.5 px wide) and the ring at the source.
        const auto curve = cableCurve (view.start, view.end, (float) overlay.getHeight());
        std::vector<juce::Point<float>> points;
        float reach = 0.0f;
        if (c.gate)
        {
            for (int i = 0; i <= 24 * 16; ++i)
                points.push_back (curve.at ((float) i / (24.0f * 16.0f)));
            reach = 2.75f + 9.0f;
        }
        else
        {
            for (const auto p : { phase, overlay.flowPhase })
                for (const auto half : { 0.0f, 0.5f })
                {
                    const auto t = half + p;
                    points.push_back (curve.at ((t - std::floor (t)) * 0.84f + 0.08f));
                }
            reach = 6.0f + 9.0f;
        }
        const auto ring = jackRingArea (view.start).expanded (2.0f);

        int refreshed = 0, far = 0;
        constexpr int square = 32;
        for (int y = 0; y < frame.getHeight(); y += square)
            for (int x = 0; x < frame.getWidth(); x += square)
            {
                const juce::Rectangle<int> box (x, y, square, square);
                const auto inside = box.getIntersection (frame.getBounds());
                if (frame.getPixelAt (inside.getX(), inside.getY()) == poison
                    && frame.getPixelAt (inside.getRight() - 1, inside.getBottom() - 1) == poison)
                    continue;
                ++refreshed;
                const auto near = std::any_of (points.begin(), points.end(), [&] (juce::Point<float> p) {
                    const auto nearest = juce::Point<float> (juce::jlimit ((float) x, (float) x + square, p.x),
                                                             juce::jlimit ((float) y, (float) y + square, p.y));
                    return nearest.getDistanceFrom (p) <= reach;
                });
                if (! near && ! (c.gate && ring.intersects (box.toFloat())))
                    ++far;
            }
        EXPECT_GT (refreshed, 0) << c.what;
        EXPECT_EQ (far, 0) << c.what << ": " << refreshed << " squares refreshed";
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// A trace that moves over a few of its 64 points: the changed areas hold the old and new trace
// there (1.35 px wide) and lie near that stretch of the cable only, not along the whole trace.
TEST (FlowDisplay, ATraceChangeMarksOnlyTheStretchThatMoved)
{
    struct Case
    {
        juce::Point<float> a, b;
        bool audio; // 2 px a volt, else 1.1
    };
    const Case cases[] = { { { 20.0f, 100.0f }, { 980.0f, 100.0f }, false },
                           { { 20.0f, 40.0f }, { 900.0f, 500.0f }, true },
                           { { 500.0f, 20.0f }, { 520.0f, 600.0f }, false } };
    constexpr int first = 20, last = 23; // the points that move
    for (const auto& c : cases)
    {
        const auto curve = cableCurve (c.a, c.b, 1000.0f);
        FlowMarks before, after;
        before.traced = after.traced = true;
        before.audio = after.audio = c.audio;
        for (int j = first; j <= last; ++j)
            after.trace[(size_t) j] = 4.0f;
        ChangedSquares squares;
        squares.reset ({ 0, 0, 1000, 1000 }, 4.0f);
        addChangedFlowAreas (before, after, curve, squares);
        const auto areas = squares.runs();
        ASSERT_FALSE (areas.isEmpty());

        // Point j lies at t = 0.06 + 0.88 j / 63, moved off the curve along its normal.
        const auto tAt = [] (int j) { return 0.06f + 0.88f * (float) j / 63.0f; };
        const auto offset = 4.0f * (c.audio ? 2.0f : 1.1f);
        const auto pointAt = [&] (int j, float volts) {
            const auto t = tAt (j);
            const auto d = curve.at (t + 0.001f) - curve.at (t - 0.001f);
            const auto u = d / d.getDistanceFromOrigin();
            return curve.at (t) + juce::Point<float> (-u.y, u.x) * volts * (c.audio ? 2.0f : 1.1f);
        };
        // Every point of the old and new pieces that moved, with the stroke's half width.
        for (int j = first - 1; j <= last; ++j)
            for (const auto volts : { 0.0f, 4.0f })
                for (int k = 0; k <= 10; ++k)
                {
                    const auto from = pointAt (j, j >= first ? volts : 0.0f);
                    const auto to = pointAt (j + 1, j + 1 <= last ? volts : 0.0f);
                    const auto p = from + (to - from) * ((float) k / 10.0f);
                    EXPECT_TRUE (areas.containsRectangle (
                        juce::Rectangle<float> (p.x - 0.7f, p.y - 0.7f, 1.4f, 1.4f).getSmallestIntegerContainer()))
                        << "piece " << j << ", step " << k;
                }
        // Nothing beyond that stretch: each area (of 4 px squares) lies inside the box of the curve
        // from point first - 1 to last + 1, grown by the trace's offset and 8 px.
        std::vector<juce::Point<float>> stretch;
        for (int i = 0; i <= 40; ++i)
            stretch.push_back (curve.at (tAt (first - 1) + (tAt (last + 1) - tAt (first - 1)) * (float) i / 40.0f));
        const auto allowed = juce::Rectangle<float>::findAreaContainingPoints (stretch.data(), (int) stretch.size())
                                 .expanded (offset + 8.0f);
        for (const auto& r : areas)
            EXPECT_TRUE (allowed.contains (r.toFloat())) << r.toString() << " outside " << allowed.toString();
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// One ring per jack in list order, at the first cable that uses it: white where several cables
// share the jack, the cable's own colour where it is alone. An output and an input with the same
// module and port numbers are different jacks.
TEST (FlowDisplay, EachJackGetsOneRingAtItsFirstCable)
{
    const juce::Colour a (0xff102030), b (0xff405060), c (0xff708090), d (0xffa0b0c0), e (0xffd0e0f0);
    std::vector<CableView> views;
    const auto add = [&views] (Cable cable, juce::Colour colour) {
        CableView v;
        v.cable = cable;
        v.colour = colour;
        v.start = { (float) (10 * views.size()), 1.0f };
        v.end = { (float) (10 * views.size()), 2.0f };
        views.push_back (v);
    };
    add ({ 1, 0, 2, 0, 0 }, a);
    add ({ 3, 0, 2, 1, 1 }, b);
    add ({ 1, 0, 4, 0, 2 }, c);
    add ({ 3, 0, 2, 0, 3 }, d);
    add ({ 2, 0, 5, 0, 4 }, e);
    struct Expected
    {
        size_t view;
        bool atSource;
        juce::Colour colour;
    };
    const Expected expected[] = { { 0, true, juce::Colours::white },
                                  { 0, false, juce::Colours::white },
                                  { 1, true, juce::Colours::white },
                                  { 1, false, b },
                                  { 2, false, c },
                                  { 4, true, e },
                                  { 4, false, e } };
    const auto rings = jackRingsOf (views, { -1, -1, -1, -1, -1 });
    ASSERT_EQ (rings.size(), std::size (expected));
    for (size_t i = 0; i < rings.size(); ++i)
    {
        const auto& x = expected[i];
        const auto& view = views[x.view];
        EXPECT_EQ (rings[i].centre, x.atSource ? view.start : view.end) << "ring " << i;
        EXPECT_EQ (rings[i].atSource, x.atSource) << "ring " << i;
        EXPECT_EQ (rings[i].colour, x.colour) << "ring " << i;
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// A CV cable whose output ring sits on the corner shared by four of the frame's 32-px squares
// (9, 9) to (10, 10), one quarter of the ring in each: a ring whose value moves brings up to date only the squares of
// the stretch its arcs grew or shrank over, and the picture is the one a full repaint gives.
TEST (FlowDisplay, ARingChangeRefreshesOnlyTheStretchOfItsArcsThatMoved)
{
    struct Case
    {
        const char* what;
        float before, after;                   // volts at the output
        std::vector<juce::Point<int>> allowed; // squares (column, row) that may be refreshed
        std::vector<juce::Point<int>> needed;  // of them, those that must be
    };
    // +V fills the upper half clockwise from 9 o'clock (upper left quarter first), -V the lower half
    // from 3 o'clock (lower right first), 10 V a whole half. An arc that appears or goes may take
    // the squares next to its start too (its start lies on their edge).
    const Case cases[] = {
        { "+2 V to +3 V", 2.0f, 3.0f, { { 9, 9 } }, { { 9, 9 } } },
        { "+7 V to +6 V", 7.0f, 6.0f, { { 10, 9 } }, { { 10, 9 } } },
        { "+3 V to -3 V", 3.0f, -3.0f, { { 9, 9 }, { 9, 10 }, { 10, 9 }, { 10, 10 } }, { { 9, 9 }, { 10, 10 } } },
        { "+10 V to +9.5 V", 10.0f, 9.5f, { { 10, 9 }, { 10, 10 } }, { { 10, 9 } } },
    };
    // Clear of the chrome the overlay draws its marks live over (the toolbar band, the side strips).
    const juce::Point<float> centre { 320.0f, 320.0f };
    constexpr int square = 32;
    for (const auto& c : cases)
        for (const auto poisoned : { true, false })
        {
            GateRig g;
            auto& overlay = g.editor.cableOverlay;
            ASSERT_EQ (g.views.size(), 1u);
            auto& view = g.views[0];
            auto& meter = const_cast<CableMeter&> (g.rig.processor->graph.getMeter (0));
            view.isGate = false;
            view.isAudio = false;
            view.start = centre;
            view.end = { 700.0f, 520.0f };
            meter.sourceLast.store (c.before);
            g.editor.refreshFlow();
            g.editor.refreshFlow();

            juce::Image screen (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
            paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
            ASSERT_EQ (overlay.getFlowFrame().getScale(), 1.0f);
            // Refreshed squares are found by painting the frame over with a colour no refresh leaves.
            auto frame = overlay.getFlowFrame().getImage(); // shares the frame's pixels
            const auto poison = juce::Colour (0xffff00ff);
            if (poisoned)
                frame.clear (frame.getBounds(), poison);

            meter.sourceLast.store (c.after);
            g.editor.refreshFlow();
            ASSERT_FALSE (overlay.lastFlowRepaint.isEmpty()) << c.what;
            paintOverlay (overlay, screen, overlay.lastFlowRepaint);

            if (poisoned)
            {
                std::vector<juce::Point<int>> refreshed;
                for (int y = 0; y < frame.getHeight(); y += square)
                    for (int x = 0; x < frame.getWidth(); x += square)
                        if (frame.getPixelAt (x, y) != poison)
                            refreshed.push_back ({ x / square, y / square });
                const auto listed = [] (const std::vector<juce::Point<int>>& list, juce::Point<int> s) {
                    return std::find (list.begin(), list.end(), s) != list.end();
                };
                for (const auto s : refreshed)
                    EXPECT_TRUE (listed (c.allowed, s)) << c.what << ": square " << s.toString() << " refreshed";
                for (const auto s : c.needed)
                    EXPECT_TRUE (listed (refreshed, s)) << c.what << ": square " << s.toString() << " not refreshed";
                continue;
            }

            // Everything drawn afresh from nothing kept: the same pixels.
            g.editor.rackLayerCache->releaseResources();
            juce::Image full (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
            paintOverlay (overlay, full, juce::RectangleList<int> (overlay.getLocalBounds()));
            EXPECT_EQ (unequalPixels (full, screen), 0) << c.what;
        }
}
} // namespace tulvex::test

namespace tulvex::test
{
// A CV cable ticking for more than a round of its moving chevrons, each tick repainting what it
// marked: the picture equals that of an editor that never kept a chevron, drawn whole at the same
// phase. Also after the phase is set off the chevrons' places, where nothing kept may serve.
TEST (FlowDisplay, KeptMovingChevronsLookAsChevronsDrawnAfresh)
{
    const auto setUp = [] (GateRig& g) {
        auto& view = g.views[0];
        view.isGate = false;
        view.isAudio = false;
        view.start = { 320.0f, 320.0f };
        view.end = { 900.0f, 620.0f };
        const_cast<CableMeter&> (g.rig.processor->graph.getMeter (0)).sourcePeak.store (6.0f);
        g.editor.refreshFlow();
        g.editor.refreshFlow();
    };
    GateRig kept;
    ASSERT_EQ (kept.views.size(), 1u);
    setUp (kept);
    auto& overlay = kept.editor.cableOverlay;
    juce::Image screen (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
    const auto tick = [&] {
        kept.editor.refreshFlow();
        paintOverlay (overlay, screen, overlay.lastFlowRepaint);
    };
    const auto compare = [&] (const char* when) {
        GateRig fresh;
        setUp (fresh);
        auto& other = fresh.editor.cableOverlay;
        other.flowPhase = overlay.flowPhase;
        juce::Image full (juce::Image::ARGB, other.getWidth(), other.getHeight(), true);
        paintOverlay (other, full, juce::RectangleList<int> (other.getLocalBounds()));
        EXPECT_EQ (unequalPixels (full, screen), 0) << when;
    };
    for (int i = 0; i < 75; ++i)
        tick();
    compare ("on the places, after a round and a quarter");

    // Set from outside: everything is drawn again at the new phase, then a tick moves it on.
    overlay.flowPhase += 0.4f / 60.0f;
    overlay.viewsRebuilt();
    paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
    compare ("off the places");
    tick();
    compare ("off the places, a tick later");
}
} // namespace tulvex::test

namespace tulvex::test
{
// A ring drawn at one value three times (the second keeps its arcs, the third blends what was
// kept), then ticked to another value, and back: each picture is that of an editor that never kept
// an arc, drawn whole, so an arc kept at one value never serves another.
TEST (FlowDisplay, KeptRingArcsLookAsArcsDrawnAfresh)
{
    const auto setUp = [] (GateRig& g, float volts) {
        auto& view = g.views[0];
        view.isGate = false;
        view.isAudio = false;
        view.start = { 320.0f, 320.0f };
        view.end = { 900.0f, 620.0f };
        const_cast<CableMeter&> (g.rig.processor->graph.getMeter (0)).sourceLast.store (volts);
        g.editor.refreshFlow();
        g.editor.refreshFlow();
    };
    GateRig kept;
    ASSERT_EQ (kept.views.size(), 1u);
    auto& overlay = kept.editor.cableOverlay;
    juce::Image screen (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
    const auto compare = [&] (float volts, const char* when) {
        GateRig fresh;
        setUp (fresh, volts);
        auto& other = fresh.editor.cableOverlay;
        other.flowPhase = overlay.flowPhase;
        juce::Image full (juce::Image::ARGB, other.getWidth(), other.getHeight(), true);
        paintOverlay (other, full, juce::RectangleList<int> (other.getLocalBounds()));
        EXPECT_EQ (unequalPixels (full, screen), 0) << volts << " V, " << when;
    };
    const auto drawWhole = [&] {
        for (int i = 0; i < 3; ++i)
        {
            overlay.viewsRebuilt();
            paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
        }
    };
    const auto tickTo = [&] (float volts) {
        const_cast<CableMeter&> (kept.rig.processor->graph.getMeter (0)).sourceLast.store (volts);
        kept.editor.refreshFlow();
        paintOverlay (overlay, screen, overlay.lastFlowRepaint);
    };
    setUp (kept, 3.0f);
    drawWhole();
    compare (3.0f, "drawn from what was kept");
    for (const auto volts : { 7.0f, -4.0f, 3.0f })
    {
        tickTo (volts);
        compare (volts, "a tick after the kept value");
        drawWhole();
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// An open readout is drawn over the overlay's finished picture on every repaint: a tick repaints it
// (its traces move with the meters) but leaves the picture's squares under it as they are when no
// mark there changed, and the screen still shows what a whole repaint shows.
TEST (FlowDisplay, AnOpenReadoutRepaintsWithoutRefreshingTheSquaresUnderIt)
{
    for (const auto poisoned : { true, false })
    {
        GateRig g;
        auto& overlay = g.editor.cableOverlay;
        ASSERT_EQ (g.views.size(), 1u);
        auto& view = g.views[0];
        view.isGate = false;
        view.isAudio = false;
        view.start = { 600.0f, 500.0f };
        view.end = { 1200.0f, 800.0f };
        g.editor.setFlowMode (2);
        overlay.selectCable (g.gate);
        g.editor.refreshFlow();
        g.editor.refreshFlow();
        ASSERT_TRUE (overlay.showsReadout());

        juce::Image screen (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        paintOverlay (overlay, screen, juce::RectangleList<int> (overlay.getLocalBounds()));
        auto frame = overlay.getFlowFrame().getImage(); // shares the frame's pixels
        const auto poison = juce::Colour (0xffff00ff);
        if (poisoned)
            frame.clear (frame.getBounds(), poison);

        // Silent meters: no mark changes, the readout is repainted all the same.
        g.editor.refreshFlow();
        EXPECT_TRUE (overlay.lastFlowRepaint.containsRectangle (overlay.readoutRect().getSmallestIntegerContainer()));
        paintOverlay (overlay, screen, overlay.lastFlowRepaint);
        if (poisoned)
        {
            int refreshed = 0;
            for (int y = 0; y < frame.getHeight(); y += FlowFrame::tile)
                for (int x = 0; x < frame.getWidth(); x += FlowFrame::tile)
                    refreshed += frame.getPixelAt (x, y) != poison ? 1 : 0;
            EXPECT_EQ (refreshed, 0);
            continue;
        }
        overlay.viewsRebuilt();
        juce::Image full (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
        paintOverlay (overlay, full, juce::RectangleList<int> (overlay.getLocalBounds()));
        EXPECT_EQ (unequalPixels (full, screen), 0);
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// What a cable's marks covered, kept from tick to tick, marks the very squares that working them
// out afresh marks: while its trace moves whole or in part, when its values change between ticks
// without the tick seeing them (a tick passed over), when the cable moves, on another grid.
TEST (FlowDisplay, SquaresKeptFromTheLastTickMarkWhatFreshOnesMark)
{
    struct Tick
    {
        const char* what;
        int first, last;    // trace points given new values
        bool strength;      // the strength changes too
        bool unseen;        // the values change before the tick without it seeing them
        bool moveCable;     // the cable's end moves
        float size = 35.5f; // of the squares
    };
    const Tick ticks[] = {
        { "first", 0, 63, true, false, false },
        { "whole trace", 0, 63, true, false, false },
        { "a stretch", 10, 25, false, false, false },
        { "changed unseen", 0, 63, true, true, false },
        { "a stretch after an unseen change", 30, 33, false, true, false },
        { "cable moved", 0, 63, true, false, true },
        { "nothing", 1, 0, false, false, false },
        { "on another grid", 0, 63, true, false, false, 32.0f },
        { "back on the first grid", 40, 63, true, false, false },
    };
    juce::Random random (1213);
    for (const auto audio : { false, true })
    {
        FlowMarks marks;
        marks.traced = true;
        marks.audio = audio;
        juce::Point<float> end (700.0f, 420.0f);
        TraceGeometry kept;
        for (const auto& t : ticks)
        {
            if (t.unseen)
                for (auto& v : marks.trace)
                    v = (random.nextFloat() * 2.0f - 1.0f) * 6.0f;
            if (t.moveCable)
                end += { 37.0f, -55.0f };
            auto next = marks;
            for (int i = t.first; i <= t.last; ++i)
                next.trace[(size_t) i] = (random.nextFloat() * 2.0f - 1.0f) * 6.0f;
            if (t.strength)
                next.strength = marks.strength + 1.0f / 64.0f;
            const auto curve = cableCurve ({ 90.0f, 160.0f }, end, 1046.0f);
            ChangedSquares withKept, fresh;
            withKept.reset ({ 0, 0, 1164, 1046 }, t.size);
            fresh.reset ({ 0, 0, 1164, 1046 }, t.size);
            addChangedFlowAreas (marks, next, curve, withKept, &kept);
            addChangedFlowAreas (marks, next, curve, fresh);
            int differ = 0, marked = 0;
            for (int row = 0; row < 40; ++row)
                for (int column = 0; column < 40; ++column)
                {
                    differ += withKept.marked (column, row) != fresh.marked (column, row) ? 1 : 0;
                    marked += fresh.marked (column, row) ? 1 : 0;
                }
            EXPECT_EQ (differ, 0) << t.what << (audio ? ", audio" : ", CV");
            EXPECT_EQ (marked > 0, t.first <= t.last || t.strength) << t.what;
            marks = next;
        }
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
// The rings follow the cables from one call to the next: a cable plugged into another jack, the
// list in another order, a cable gone, and a level that moved while the cables stayed.
TEST (FlowDisplay, JackRingsFollowTheCablesFromCallToCall)
{
    const juce::Colour a (0xff102030), b (0xff405060);
    const auto view = [] (Cable cable, juce::Colour colour, float x, float peak) {
        CableView v;
        v.cable = cable;
        v.colour = colour;
        v.start = { x, 10.0f };
        v.end = { x, 90.0f };
        v.sourcePeak = peak;
        return v;
    };
    struct Expected
    {
        size_t view;
        bool atSource;
        juce::Colour colour;
        float level; // of a source ring: the view's peak / 5
    };
    struct Step
    {
        const char* what;
        std::vector<CableView> views;
        std::vector<Expected> rings;
    };
    const auto white = juce::Colours::white;
    const Step steps[] = {
        { "two cables apart",
          { view ({ 1, 0, 2, 0 }, a, 100.0f, 1.0f), view ({ 3, 0, 2, 1 }, b, 200.0f, 2.0f) },
          { { 0, true, a, 0.2f }, { 0, false, a, 0.0f }, { 1, true, b, 0.4f }, { 1, false, b, 0.0f } } },
        { "the second plugged into the first's input",
          { view ({ 1, 0, 2, 0 }, a, 100.0f, 1.0f), view ({ 3, 0, 2, 0 }, b, 200.0f, 2.0f) },
          { { 0, true, a, 0.2f }, { 0, false, white, 0.0f }, { 1, true, b, 0.4f } } },
        { "listed the other way round",
          { view ({ 3, 0, 2, 0 }, b, 200.0f, 2.0f), view ({ 1, 0, 2, 0 }, a, 100.0f, 1.0f) },
          { { 0, true, b, 0.4f }, { 0, false, white, 0.0f }, { 1, true, a, 0.2f } } },
        { "one cable gone",
          { view ({ 1, 0, 2, 0 }, a, 100.0f, 1.0f) },
          { { 0, true, a, 0.2f }, { 0, false, a, 0.0f } } },
        { "its level moved",
          { view ({ 1, 0, 2, 0 }, a, 100.0f, 4.0f) },
          { { 0, true, a, 0.8f }, { 0, false, a, 0.0f } } },
        { "no cables", {}, {} },
    };
    for (const auto& step : steps)
        for (int call = 0; call < 2; ++call)
        {
            const auto rings = jackRingsOf (step.views, { -1, -1, -1, -1, -1 });
            ASSERT_EQ (rings.size(), step.rings.size()) << step.what;
            for (size_t i = 0; i < rings.size(); ++i)
            {
                const auto& x = step.rings[i];
                const auto& v = step.views[x.view];
                EXPECT_EQ (rings[i].centre, x.atSource ? v.start : v.end) << step.what << ", ring " << i;
                EXPECT_EQ (rings[i].atSource, x.atSource) << step.what << ", ring " << i;
                EXPECT_EQ (rings[i].colour, x.colour) << step.what << ", ring " << i;
                if (x.atSource)
                {
                    EXPECT_FLOAT_EQ (rings[i].level, x.level) << step.what << ", ring " << i;
                }
            }
        }
}
} // namespace tulvex::test
