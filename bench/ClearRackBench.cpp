// Clearing the rack while the audio thread renders: the time of the clear itself, and how long
// the host blocks that overlap it take. With a large maximum block size a re-prepare of the
// whole pool under the audio lock would show here as blocks of milliseconds; the longest block
// outside the clears is the baseline of the same run (a busy machine preempts either).

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using Clock = std::chrono::steady_clock;

void BM_ClearRackWhileRendering (benchmark::State& state)
{
    constexpr int maxBlock = 8192, block = 64;
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, maxBlock);

    std::atomic<bool> running { true };
    std::array<std::atomic<int64_t>, 2> longestBlockNs {}; // outside, during the clears
    std::atomic<bool> measuring { false };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        while (running.load())
        {
            const auto start = Clock::now();
            processor.processBlock (buffer, midi);
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
            auto& longest = longestBlockNs[measuring.load() ? 1 : 0];
            if (ns > longest.load())
                longest.store (ns);
        }
    });

    for (auto _ : state)
    {
        state.PauseTiming();
        processor.setStarterRack (0);
        processor.initStarterCables (0);
        measuring.store (true);
        state.ResumeTiming();

        processor.clearRack();

        state.PauseTiming();
        measuring.store (false);
        state.ResumeTiming();
    }

    running.store (false);
    audio.join();
    state.counters["longest_block_us"] = (double) longestBlockNs[1].load() / 1000.0;
    state.counters["longest_other_block_us"] = (double) longestBlockNs[0].load() / 1000.0;
}
BENCHMARK (BM_ClearRackWhileRendering)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
