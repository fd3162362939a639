// The whole plug-in: building a processor, and one host block at 48 kHz / 512 idle and playing
// the default patch.

#include "HostBlocks.h"

#include <chrono>
#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::sampleRate;

// The pool of 446 modules and the 5469 parameters, built and torn down.
void BM_ConstructProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto processor = std::make_unique<TulvexProcessor>();
        benchmark::DoNotOptimize (processor.get());
    }
}
BENCHMARK (BM_ConstructProcessor)->Unit (benchmark::kMillisecond);

// Host blocks with no MIDI, timed.
void runSilentBlocks (benchmark::State& state, TulvexProcessor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);
    tulvex::bench::timeHostBlocks (state, processor, false);
}

// Nothing racked and no cables: only the always-active modules run (the Translator, the Bridge
// and the 24 Flight Computers), so this is the engine's own cost per block.
void BM_EmptyRackBlock (benchmark::State& state)
{
    TulvexProcessor processor;
    processor.clearRack();
    runSilentBlocks (state, processor);
}
BENCHMARK (BM_EmptyRackBlock)->Unit (benchmark::kMicrosecond);

// A fresh plug-in with no MIDI: the default patch with its gate closed.
void BM_IdleBlock (benchmark::State& state)
{
    TulvexProcessor processor;
    runSilentBlocks (state, processor);
}
BENCHMARK (BM_IdleBlock)->Unit (benchmark::kMicrosecond);

// The default patch playing a phrase with MIDI clock.
void BM_PlayingBlock (benchmark::State& state)
{
    TulvexProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    tulvex::bench::timeHostBlocks (state, processor, true);
}
BENCHMARK (BM_PlayingBlock)->Unit (benchmark::kMicrosecond);

// Silent blocks of the size given, as cost per second of audio: what stays when blocks shrink is
// paid per block, what stays when they grow is paid per sample. Empty rack (arg 1 = 0) or the
// default patch holding one note (1).
void BM_BlockSizes (benchmark::State& state)
{
    const auto size = (int) state.range (0);
    TulvexProcessor processor;
    if (state.range (1) == 0)
        processor.clearRack();
    processor.prepareToPlay (sampleRate, size);
    juce::AudioBuffer<float> buffer (2, size);
    juce::MidiBuffer midi;
    if (state.range (1) != 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    processor.processBlock (buffer, midi);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    const auto audioSeconds = (double) state.iterations() * size / sampleRate;
    state.counters["ms_per_audio_s"] = audioSeconds > 0.0 ? seconds * 1000.0 / audioSeconds : 0.0;
}
BENCHMARK (BM_BlockSizes)
    ->ArgNames ({ "block", "note" })
    ->ArgsProduct ({ { 32, 128, 512, 2048 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
