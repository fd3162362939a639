// The whole plug-in on factory programs: one host block at 48 kHz / 512, idle and playing, for
// the default rack and a spread of factory programs; and the resident memory after prepare.

#include "HostBlocks.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::sampleRate;

constexpr int defaultRack = -1;

// Program -1 is the default rack of a new processor; others are loaded as the render tool does.
std::unique_ptr<TulvexProcessor> makeProcessor (int program)
{
    auto processor = std::make_unique<TulvexProcessor>();
    if (program >= 0)
        processor->loadFactoryPatch (program);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

void runBlocks (benchmark::State& state, bool playing)
{
    const auto processor = makeProcessor ((int) state.range (0));
    tulvex::bench::timeHostBlocks (state, *processor, playing);
}

void BM_ProgramIdle (benchmark::State& state)
{
    runBlocks (state, false);
}

void BM_ProgramPlaying (benchmark::State& state)
{
    runBlocks (state, true);
}

// The default rack, then programs across the factory table's sections.
void programList (benchmark::internal::Benchmark* benchmark)
{
    for (const int program : { defaultRack, 0, 8, 16, 24, 32, 48, 64, 80, 96, 111 })
        benchmark->Arg (program);
}

BENCHMARK (BM_ProgramIdle)->Apply (programList)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProgramPlaying)->Apply (programList)->Unit (benchmark::kMicrosecond);

// Resident set in bytes, from /proc/self/status (Linux); 0 when it cannot be read.
double residentBytes()
{
    double kilobytes = 0.0;
    if (auto* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof line, status) != nullptr)
            if (std::strncmp (line, "VmRSS:", 6) == 0)
                kilobytes = std::atof (line + 6);
        std::fclose (status);
    }
    return kilobytes * 1024.0;
}

// The resident memory of the whole program with one processor holding the default rack,
// prepared at the rate given (Hz), and how much of it the processor added.
void BM_MemoryAfterPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double before = residentBytes();
        auto processor = std::make_unique<TulvexProcessor>();
        processor->prepareToPlay ((double) state.range (0), blockSize);
        state.counters["rss_MB"] = residentBytes() / 1.0e6;
        state.counters["processor_MB"] = (residentBytes() - before) / 1.0e6;
        processor.reset();
    }
}
BENCHMARK (BM_MemoryAfterPrepare)
    ->Arg (44100)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
