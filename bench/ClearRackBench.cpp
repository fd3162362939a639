// Clearing the rack while the audio thread renders: the time of the clear itself, and how long
// the host blocks that overlap it take. With a large maximum block size a re-prepare of the
// whole pool under the audio lock would show here as blocks of milliseconds.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

#include <algorithm>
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
    std::atomic<int64_t> longestBlockNs { 0 };
    std::atomic<bool> measuring { false };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            while (running.load())
            {
                const auto start = Clock::now();
                processor.processBlock (buffer, midi);
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
                if (measuring.load() && ns > longestBlockNs.load())
                    longestBlockNs.store (ns);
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
    state.counters["longest_block_us"] = (double) longestBlockNs.load() / 1000.0;
}
BENCHMARK (BM_ClearRackWhileRendering)->Unit (benchmark::kMillisecond)->UseRealTime();

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
