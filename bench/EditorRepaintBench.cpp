// What the editor costs the message thread: one 30 Hz tick plus the repaint it asks for, painted
// the way the Linux window peer paints (one software image over the dirty region, clipped to its
// rectangles), with audio running between ticks so meters, lamps and flow marks move. And how
// long RANDOM takes until the new patch has been painted. They report, they do not fail. Run
// under a display (for example `xvfb-run -a`): JUCE reads the screen's geometry from X.

#include "editor/RackGeometry.h"
#include "editor/FlowFrame.h"
#include "editor/TulvexEditor.h"
#include "engine/TulvexProcessor.h"
#include "editor/OffscreenPeer.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace
{
// A window peer that records repaint requests and paints them on demand, as the Linux peer does
// on its repaint timer: one image covering the dirty region, cleared and painted clipped to the
// dirty rectangles.
class RecordingPeer : public tulvex::test::OffscreenPeer
{
public:
    using OffscreenPeer::OffscreenPeer;

    // Paints what is pending; returns the number of dirty pixels painted.
    int64_t paintPending()
    {
        const auto region = pending;
        pending.clear();
        const auto total = region.getBounds();
        if (total.isEmpty())
            return 0;
        if (image.getWidth() < total.getWidth() || image.getHeight() < total.getHeight())
            image = juce::Image (juce::Image::RGB, juce::jmax (image.getWidth(), total.getWidth()),
                                 juce::jmax (image.getHeight(), total.getHeight()), false, juce::SoftwareImageType());
        auto local = region;
        local.offsetAll (-total.getX(), -total.getY());
        int64_t pixels = 0;
        for (const auto& r : region)
        {
            image.clear (r - total.getPosition());
            pixels += (int64_t) r.getWidth() * r.getHeight();
        }
        juce::LowLevelGraphicsSoftwareRenderer context (image, -total.getPosition(), local);
        handlePaint (context);
        return pixels;
    }

    void paintRequested() override { paintPending(); }

private:
    juce::Image image;
};

// The top-level window the editor sits in.
struct BenchWindow : juce::Component
{
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override
    {
        return new RecordingPeer (*this, windowStyle);
    }
    RecordingPeer& peer() { return *static_cast<RecordingPeer*> (getPeer()); }
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
// A 1920 x 1080 screen less the default frame.
const juce::Rectangle<int> screenArea { 4, 30, 1912, 1046 };

enum class Patch
{
    firstOpen, // the Random patch a new instance opens with
    fullRack   // all 24 spaces filled and more than 100 cables
};

// The editor of a processor that plays, in a screen-sized window at the fitting zoom.
struct EditorScene
{
    EditorScene (Patch patch, int flowMode, int finish)
    {
        auto state = processor.parameters.state;
        state.setProperty ("opened", true, nullptr);
        juce::Random::getSystemRandom().setSeed (patch == Patch::firstOpen ? 11 : 29);
        if (patch == Patch::fullRack)
        {
            state.setProperty ("randSizeMin", 24, nullptr);
            state.setProperty ("randSizeMax", 24, nullptr);
        }
        processor.repatch (patch == Patch::firstOpen ? 4242 : 977, false);
        state.setProperty ("theme", finish, nullptr);
        state.setProperty ("flowMode", flowMode, nullptr);
        state.setProperty ("flow", flowMode != 0, nullptr);
        processor.prepareToPlay (sampleRate, blockSize);

        editor = std::make_unique<TulvexEditor> (processor);
        if (patch == Patch::fullRack)
            fillRack();
        editor->setZoom (tulvex::fitZoomFor (screenArea, editor->baseWidth, editor->baseHeight));
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
        editor->refreshCables();
        for (int i = 0; i < 30; ++i)
            tick();
    }

    ~EditorScene()
    {
        window.removeFromDesktop();
        window.removeChildComponent (editor.get());
        editor.reset();
    }

    // Racks a module in every empty space, then patches random outputs to random inputs until the
    // rack holds at least 110 cables.
    void fillRack()
    {
        std::vector<tulvex::Jack*> outputs, inputs;
        for (auto* jack : editor->jacks)
            if (editor->isJackShown (*jack))
                (jack->isOutput != 0 ? outputs : inputs).push_back (jack);
        juce::Random rng (5);
        for (int guard = 0;
             processor.copyCables().size() < 110 && guard < 5000 && ! outputs.empty() && ! inputs.empty(); ++guard)
        {
            const auto* from = outputs[(size_t) rng.nextInt ((int) outputs.size())];
            const auto* to = inputs[(size_t) rng.nextInt ((int) inputs.size())];
            processor.addCable ({ from->moduleIndex, from->jackIndex, to->moduleIndex, to->jackIndex, -1 });
        }
    }

    // About 1/30 s of audio with a note every half second: meters, lamps and flows move.
    void playTickOfAudio()
    {
        for (int b = 0; b < 3; ++b)
        {
            midi.clear();
            if (block % 47 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (int) (block / 47 * 7) % 24, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            ++block;
        }
    }

    void tick()
    {
        playTickOfAudio();
        editor->timerCallback();
        window.peer().paintPending();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TulvexProcessor processor;
    std::unique_ptr<TulvexEditor> editor;
    BenchWindow window;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    int64_t block = 0;
};

// Ticks measured so far, written out at exit: under callgrind, `--toggle-collect='*measuredTick*'`
// and this count give instructions per tick.
int64_t measuredTicks = 0;
const bool reportsTicks =
    std::atexit ([] { std::fprintf (stderr, "measured ticks: %lld\n", (long long) measuredTicks); }) == 0;

__attribute__ ((noinline)) int64_t measuredTick (EditorScene& scene)
{
    ++measuredTicks;
    scene.editor->timerCallback();
    return scene.window.peer().paintPending();
}

// One editor tick and its repaint; the audio between ticks runs untimed.
void editorTickAndRepaint (benchmark::State& state)
{
    const auto patch = state.range (0) == 0 ? Patch::firstOpen : Patch::fullRack;
    EditorScene scene (patch, (int) state.range (1), (int) state.range (2));
    int64_t pixels = 0, rects = 0;
    const auto squaresBefore = scene.editor->cableOverlay.getFlowFrame().squaresRefreshed;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.playTickOfAudio();
        state.ResumeTiming();
        pixels += measuredTick (scene);
        rects += scene.editor->cableOverlay.lastFlowRepaint.getNumRectangles();
    }
    // The overlay's 32-px squares brought up to date (copy, still cables, marks) per tick.
    state.counters["squaresPerTick"] =
        benchmark::Counter ((double) (scene.editor->cableOverlay.getFlowFrame().squaresRefreshed - squaresBefore)
                            / (double) state.iterations());
    state.counters["flowRects"] = benchmark::Counter ((double) rects / (double) state.iterations());
    state.counters["cables"] = (double) scene.processor.copyCables().size();
    state.counters["pixelsPerTick"] = benchmark::Counter ((double) pixels / (double) state.iterations());
    state.counters["windowWidth"] = scene.window.getWidth();
}

void tickArguments (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "fullRack", "flow", "finish" });
    for (const auto patch : { 0, 1 })
        for (const auto flow : { 0, 1, 2 })
            for (const auto finish : { 4, 5 }) // Blueprint (the default, still) and Aurora (drifting)
                b->Args ({ patch, flow, finish });
}
BENCHMARK (editorTickAndRepaint)->Apply (tickArguments)->Unit (benchmark::kMillisecond)->MinTime (1.0);
// The same ticks, always 20 of them: the same audio and repaints on every run, for callgrind.
BENCHMARK (editorTickAndRepaint)
    ->Name ("editorTickFixed")
    ->Apply (tickArguments)
    ->Unit (benchmark::kMillisecond)
    ->Iterations (20);

// RANDOM from the toolbar until the new patch is painted: the click (generation, state restore,
// rack rebuild) and the first paint that follows it.
void randomToFirstPaint (benchmark::State& state)
{
    EditorScene scene (Patch::firstOpen, 1, 4);
    int seed = 1;
    double clicks = 0.0, paints = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        scene.playTickOfAudio();
        scene.editor->timerCallback();
        scene.window.peer().paintPending();
        juce::Random::getSystemRandom().setSeed (seed++);
        state.ResumeTiming();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        scene.editor->randomButton.onClick();
        const auto clicked = juce::Time::getMillisecondCounterHiRes();
        scene.window.peer().paintPending();
        clicks += clicked - start;
        paints += juce::Time::getMillisecondCounterHiRes() - clicked;
    }
    const auto n = (double) state.iterations();
    state.counters["clickMs"] = clicks / n; // generation, state restore, rack rebuild (generation alone: RepatchBench)
    state.counters["firstPaintMs"] = paints / n;
}
BENCHMARK (randomToFirstPaint)->Unit (benchmark::kMillisecond)->Iterations (20);

} // namespace


BENCHMARK_MAIN();
