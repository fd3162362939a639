// The whole plug-in: building a processor, and one host block at 48 kHz / 512 idle and playing
// the default patch.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::RealTimeFactor;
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
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    const RealTimeFactor realTime (state);
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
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

// The default patch playing: a new note every 25 blocks (about 0.27 s), each held until the
// next, with MIDI clock at 120 BPM (a tick every 1000 samples) so the tempo is followed.
void BM_PlayingBlock (benchmark::State& state)
{
    TulvexProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    const auto tick = juce::MidiMessage::midiClock();
    int64_t block = 0;

    const RealTimeFactor realTime (state);
    for (auto _ : state)
    {
        midi.clear();
        if (block % 25 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (block / 25 * 5) % 24, (juce::uint8) 100), 0);

        const auto start = block * blockSize;
        for (auto t = (start + 999) / 1000 * 1000; t < start + blockSize; t += 1000)
            midi.addEvent (tick, (int) (t - start));

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }
}
BENCHMARK (BM_PlayingBlock)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
