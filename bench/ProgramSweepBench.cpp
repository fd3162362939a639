// Every factory program and Random patches of 50 seeds, playing: one host block at 48 kHz / 512
// with the phrase of the programs benchmark. A fixed number of blocks per case keeps the sweep
// to a few minutes; run it several times and take medians on a shared machine.

#include "HostBlocks.h"

#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::sampleRate;

constexpr int blocksPerCase = 1000; // 10.7 s of audio
constexpr int warmUpBlocks = 50;   // untimed, so the first notes and buffers settle

void timePrepared (benchmark::State& state, TulvexProcessor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int i = 0; i < warmUpBlocks; ++i)
        processor.processBlock (buffer, midi);
    tulvex::bench::timeHostBlocks (state, processor, true);
}

void BM_EveryProgramPlaying (benchmark::State& state)
{
    const auto processor = std::make_unique<TulvexProcessor>();
    processor->loadFactoryPatch ((int) state.range (0));
    timePrepared (state, *processor);
}

// A patch built from nothing by Random with the seed, as the render tool's --random does.
void BM_RandomPatchPlaying (benchmark::State& state)
{
    const auto processor = std::make_unique<TulvexProcessor>();
    processor->repatch ((int) state.range (0), false);
    timePrepared (state, *processor);
}

BENCHMARK (BM_EveryProgramPlaying)->DenseRange (0, 143)->Iterations (blocksPerCase)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_RandomPatchPlaying)->DenseRange (1, 50)->Iterations (blocksPerCase)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
