// Reading and resetting one module's parameters as a group, as the editor's preset captions do
// for every racked module.

#include "engine/TulvexProcessor.h"

#include <benchmark/benchmark.h>

namespace
{

// JUCE and a processor for one case; built outside the timed loop. Kept out of static storage:
// tearing both down at exit after JUCE's own shutdown objects crashed.
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    TulvexProcessor processor;
};

// A small module, a wide one and one whose key prefixes others' ("osc1" / "osc12").
void moduleKeys (benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName ("module");
    for (int i = 0; i < 3; ++i)
        benchmark->Arg (i);
}

juce::String keyFor (benchmark::State& state)
{
    const char* const keys[] { "osc1", "seq", "envA" };
    return keys[state.range (0)];
}

void BM_GetModuleParameters (benchmark::State& state)
{
    Rig rig;
    auto& p = rig.processor;
    const auto key = keyFor (state);
    size_t count = 0;
    for (auto _ : state)
    {
        auto settings = p.getModuleParameters (key);
        count = settings.size();
        benchmark::DoNotOptimize (settings.data());
    }
    state.counters["parameters"] = (double) count;
}
BENCHMARK (BM_GetModuleParameters)->Apply (moduleKeys)->Unit (benchmark::kMicrosecond);

void BM_ResetModuleParameters (benchmark::State& state)
{
    Rig rig;
    auto& p = rig.processor;
    const auto key = keyFor (state);
    for (auto _ : state)
        p.resetModuleParameters (key);
}
BENCHMARK (BM_ResetModuleParameters)->Apply (moduleKeys)->Unit (benchmark::kMicrosecond);

void BM_ModuleKeyForParameter (benchmark::State& state)
{
    Rig rig;
    auto& p = rig.processor;
    const juce::String id ("osc12.coarse");
    for (auto _ : state)
        benchmark::DoNotOptimize (p.moduleKeyForParameter (id));
}
BENCHMARK (BM_ModuleKeyForParameter)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
