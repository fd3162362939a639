// Painting the cables of a full rack: 190 long cables between random plug points of a 24-space
// rack, software renderer. The raw cost of drawing them all, then what one repaint of the cable
// overlay costs once those still cables are a layer, and one editor tick with that repaint.

#include "editor/CableDrawing.h"
#include "editor/CableOverlay.h"
#include "editor/TulvexEditor.h"
#include "engine/TulvexProcessor.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

namespace
{
constexpr int rackWidth = 1824;
constexpr int rackHeight = 4 * 432 + 40; // four rows of six spaces
constexpr int viewHeight = 936;          // the part of the rack one window shows at zoom 1

std::vector<tulvex::CableView> randomViews (int count)
{
    juce::Random rng (1234);
    std::vector<tulvex::CableView> views;
    for (int i = 0; i < count; ++i)
    {
        tulvex::CableView view;
        view.start = { rng.nextFloat() * rackWidth, rng.nextFloat() * (rackHeight - 60) };
        view.end = { rng.nextFloat() * rackWidth, rng.nextFloat() * (rackHeight - 60) };
        view.colour = juce::Colour (0xffcf8a3b);
        view.cable = { i, 0, i + 1, 0, i % 6 };
        views.push_back (view);
    }
    return views;
}

void paintOverlay (tulvex::CableOverlay& overlay, juce::Image& image, juce::Rectangle<int> area)
{
    juce::Graphics g (image);
    g.reduceClipRegion (area);
    overlay.paintEntireComponent (g, false);
}

void BM_PaintFullRackCables (benchmark::State& state)
{
    const auto views = randomViews ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, rackWidth, rackHeight, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        image.clear (image.getBounds());
        juce::Graphics g (image);
        for (const auto& view : views)
            tulvex::drawCable (g, view.start, view.end, view.colour, 1.0f, (float) rackHeight);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintFullRackCables)->Arg (190)->Unit (benchmark::kMillisecond);

// An overlay over the whole rack holding `count` cables, and the image it paints into.
struct OverlayBench
{
    explicit OverlayBench (int count)
    {
        overlay.setSize (rackWidth, rackHeight);
        overlay.views = randomViews (count);
    }

    void paint (juce::Rectangle<int> area) { paintOverlay (overlay, image, area); }

    juce::ScopedJuceInitialiser_GUI gui;
    tulvex::CableOverlay overlay;
    juce::Image image { juce::Image::ARGB, rackWidth, rackHeight, true, juce::SoftwareImageType() };
    const juce::Rectangle<int> visible { 0, 0, rackWidth, viewHeight };
};

// A repaint of the visible part of the overlay while the cables stand still and carry no signal.
void BM_OverlayRepaintStill (benchmark::State& state)
{
    OverlayBench bench ((int) state.range (0));
    bench.paint (bench.visible);
    for (auto _ : state)
    {
        bench.paint (bench.visible);
        benchmark::DoNotOptimize (bench.image.getPixelAt (10, 10));
    }
    state.counters["layerDraws"] = bench.overlay.cableLayerDraws;
}
BENCHMARK (BM_OverlayRepaintStill)->Arg (190)->Unit (benchmark::kMillisecond);

// The same repaint with detailed flow on every cable: strokes, chevrons moving each tick, traces
// and rings over the still layers.
void BM_OverlayRepaintFlowing (benchmark::State& state)
{
    OverlayBench bench ((int) state.range (0));
    auto& overlay = bench.overlay;
    overlay.flowMode = 2;
    for (auto& view : overlay.views)
    {
        view.sourcePeak = view.inputPeak = 5.0f;
        view.sourceValue = view.inputValue = 3.0f;
        for (size_t j = 0; j < view.sourceTrend.size(); ++j)
            view.sourceTrend[j] = std::sin ((float) j * 0.2f) * 4.0f;
    }
    bench.paint (bench.visible);
    for (auto _ : state)
    {
        overlay.flowPhase = std::fmod (overlay.flowPhase + 1.0f / 60.0f, 1.0f);
        bench.paint (bench.visible);
        benchmark::DoNotOptimize (bench.image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_OverlayRepaintFlowing)->Arg (190)->Unit (benchmark::kMillisecond);

// The first repaint after an edit that moved one plug: the layer is redrawn where it changed.
void BM_OverlayRepaintAfterEdit (benchmark::State& state)
{
    OverlayBench bench ((int) state.range (0));
    auto& end = bench.overlay.views[0].end;
    for (auto _ : state)
    {
        end.x = end.x > 100.0f ? 50.0f : 150.0f;
        bench.paint (bench.visible);
        benchmark::DoNotOptimize (bench.image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_OverlayRepaintAfterEdit)->Arg (190)->Unit (benchmark::kMillisecond);

// The first repaint after a selection: every cable changes its strength, so the layer is redrawn whole.
void BM_OverlayRepaintAfterSelection (benchmark::State& state)
{
    OverlayBench bench ((int) state.range (0));
    for (auto _ : state)
    {
        bench.overlay.selectCable (bench.overlay.views[5].cable); // selects, or clears when selected
        bench.paint (bench.visible);
        benchmark::DoNotOptimize (bench.image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_OverlayRepaintAfterSelection)->Arg (190)->Unit (benchmark::kMillisecond);

// One step of a cable drag: only the dragged cable's old and new areas are repainted.
void BM_OverlayDragStep (benchmark::State& state)
{
    OverlayBench bench ((int) state.range (0));
    auto& overlay = bench.overlay;
    overlay.dragging = true;
    overlay.dragAnchor = { 200.0f, 300.0f };
    bench.paint (bench.visible);
    float x = 900.0f;
    for (auto _ : state)
    {
        const auto before = tulvex::cableBounds (overlay.dragAnchor, overlay.dragEnd);
        x = x > 1400.0f ? 900.0f : x + 7.0f;
        overlay.dragEnd = { x, 500.0f };
        bench.paint (
            before.getUnion (tulvex::cableBounds (overlay.dragAnchor, overlay.dragEnd)).getSmallestIntegerContainer());
        benchmark::DoNotOptimize (bench.image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_OverlayDragStep)->Arg (190)->Unit (benchmark::kMillisecond);

// One editor tick on a full 24-space rack (a Random patch), with the overlay holding 190 cables:
// the timer's duties alone, and the duties plus a repaint of the visible overlay.
void editorTick (benchmark::State& state, bool withRepaint)
{
    juce::ScopedJuceInitialiser_GUI gui;
    TulvexProcessor processor;
    processor.setRackSize (24);
    processor.repatch (7, false);
    TulvexEditor editor (processor);
    editor.cableOverlay.setSize (rackWidth, rackHeight);
    editor.cableOverlay.views = randomViews ((int) state.range (0));
    juce::Image image (juce::Image::ARGB, rackWidth, rackHeight, true, juce::SoftwareImageType());
    const juce::Rectangle<int> visible (0, 0, rackWidth, viewHeight);
    paintOverlay (editor.cableOverlay, image, visible);
    for (auto _ : state)
    {
        editor.timerCallback();
        if (withRepaint)
            paintOverlay (editor.cableOverlay, image, visible);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    state.counters["racked"] = (double) processor.getRackEntries().size();
}
void BM_EditorTick (benchmark::State& state)
{
    editorTick (state, false);
}
void BM_EditorTickWithOverlayRepaint (benchmark::State& state)
{
    editorTick (state, true);
}
BENCHMARK (BM_EditorTick)->Arg (190)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EditorTickWithOverlayRepaint)->Arg (190)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
