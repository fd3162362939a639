// The whole plug-in: building a processor, and one host block at 48 kHz / 512 idle and playing
// the default patch.

#include "HostBlocks.h"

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

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
