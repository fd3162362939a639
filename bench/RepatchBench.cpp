// One Random and one Repatch on a 24-space rack, each as a whole generation. They report, they
// do not fail.

#include "engine/TulvexProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

int seedFor (int64_t iteration)
{
    return (int) ((uint32_t) (iteration + 1) * 2654435761u);
}

void random24 (benchmark::State& state)
{
    TulvexProcessor processor;
    processor.parameters.state.setProperty ("randSizeMin", 24, nullptr);
    processor.parameters.state.setProperty ("randSizeMax", 24, nullptr);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.repatch (seedFor (i++), false));
}
BENCHMARK (random24)->Unit (benchmark::kMillisecond);

void repatch24 (benchmark::State& state)
{
    TulvexProcessor processor;
    processor.parameters.state.setProperty ("randSizeMin", 24, nullptr);
    processor.parameters.state.setProperty ("randSizeMax", 24, nullptr);
    processor.repatch (seedFor (1000), false);
    int64_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.repatch (seedFor (i++), true));
}
BENCHMARK (repatch24)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
