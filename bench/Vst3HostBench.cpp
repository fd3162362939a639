// The default rack through a real VST3 host beside the processor alone: the built Vantorix.vst3
// loaded with JUCE's own hosting, one host block at 48 kHz / 512, idle and with one held note.
// Each pair runs one after the other in this program, so the host's share reads off directly.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <cstdlib>
#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::sampleRate;

// The bundle's description, read once; every run makes a fresh instance from it.
struct Bundle
{
    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    bool found = false;
};
std::unique_ptr<Bundle> bundle;

void loadBundle()
{
    // The plug-in's own message thread opens an X connection; nothing here needs a display.
    setenv ("DISPLAY", ":none", 1);
    bundle = std::make_unique<Bundle>();
    bundle->formats.addFormat (new juce::VST3PluginFormat());
    juce::OwnedArray<juce::PluginDescription> found;
    bundle->formats.getFormat (0)->findAllTypesForFile (found, TULVEX_VST3_BUNDLE);
    if (! found.isEmpty())
    {
        bundle->description = *found.getFirst();
        bundle->found = true;
    }
}

// Counts parameter changes as the host sees them: each one the plug-in reports costs the host a
// call, and a plug-in that reports none leaves the host nothing to do but sweep its flags.
struct ChangeCounter : juce::AudioProcessorParameter::Listener
{
    explicit ChangeCounter (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    ~ChangeCounter() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    void parameterValueChanged (int, float) override { changes.fetch_add (1); }
    void parameterGestureChanged (int, bool) override {}

    juce::AudioProcessor& processor;
    std::atomic<int64_t> changes { 0 };
};

// Host blocks with no MIDI after a first, untimed block that starts middle C when `heldNote`
// (never released, so every timed block plays it).
void timeBlocks (benchmark::State& state, juce::AudioProcessor& processor, bool heldNote)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (juce::jmax (2, processor.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    if (heldNote)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    buffer.clear();
    processor.processBlock (buffer, midi);

    const ChangeCounter counter (processor);
    {
        const tulvex::bench::RealTimeFactor realTime (state);
        for (auto _ : state)
        {
            midi.clear(); // the host wrapper hands back the plug-in's MIDI output here
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    // The last block's peak: the held note sounds on both paths, silence stays silent.
    state.counters["peak"] = buffer.getMagnitude (0, 0, blockSize);
    state.counters["changes_per_block"] =
        (double) counter.changes.load() / (double) juce::jmax<int64_t> (1, (int64_t) state.iterations());
    state.counters["parameters"] = (double) processor.getParameters().size();
    processor.releaseResources();
}

void runProcessor (benchmark::State& state, bool heldNote)
{
    TulvexProcessor processor;
    timeBlocks (state, processor, heldNote);
}

void runHosted (benchmark::State& state, bool heldNote)
{
    if (bundle == nullptr || ! bundle->found)
    {
        state.SkipWithError ("no plug-in found in " TULVEX_VST3_BUNDLE);
        return;
    }
    juce::String error;
    auto instance = bundle->formats.createPluginInstance (bundle->description, sampleRate, blockSize, error);
    if (instance == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    timeBlocks (state, *instance, heldNote);
}

void BM_ProcessorIdle (benchmark::State& state)
{
    runProcessor (state, false);
}

void BM_HostedIdle (benchmark::State& state)
{
    runHosted (state, false);
}

void BM_ProcessorHeldNote (benchmark::State& state)
{
    runProcessor (state, true);
}

void BM_HostedHeldNote (benchmark::State& state)
{
    runHosted (state, true);
}

BENCHMARK (BM_ProcessorIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostedIdle)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProcessorHeldNote)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HostedHeldNote)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv, loadBundle, [] { bundle.reset(); });
}
