#include "engine/CableMeterReader.h"
#include "engine/ModuleGraph.h"
#include "engine/ModuleTypes.h"

#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>

namespace
{

using tulvex::Cable;
using tulvex::ModuleGraph;
using tulvex::PortKind;

constexpr int poolSize = tulvex::poolSize; // the processor's pool
constexpr int blockSize = 512;

// A stand-in for a rack module with nearly no DSP: two inputs and two outputs of rotating
// kinds, each output a scaled copy of the input of the same index.
class LightModule : public tulvex::Module
{
public:
    explicit LightModule (int index) : Module ("light" + juce::String (index))
    {
        for (int j = 0; j < 2; ++j)
        {
            addInput ("in" + juce::String (j + 1), (PortKind) ((index + j) % 3));
            addOutput ("out" + juce::String (j + 1), (PortKind) ((index + 2 * j + 1) % 3));
        }
    }

    void process (int n) override
    {
        for (size_t j = 0; j < outputs.size(); ++j)
        {
            const auto* in = inputs[j].buffer.data();
            auto* out = outputs[j].buffer.data();
            for (int k = 0; k < n; ++k)
                out[k] = in[k] * 0.5f + 0.1f;
        }
    }
};

// `count` valid, distinct cables spread over the pool, the same every run.
std::vector<Cable> makeCables (const ModuleGraph& graph, int count)
{
    std::vector<Cable> list;
    uint32_t state = 12345u;
    const auto next = [&state] (int range) {
        state = state * 1664525u + 1013904223u;
        return (int) ((state >> 8) % (uint32_t) range);
    };

    while ((int) list.size() < count)
    {
        const Cable c { next (poolSize), next (2), next (poolSize), next (2), -1 };
        const auto duplicate = std::any_of (list.begin(), list.end(), [&] (const Cable& x) { return x.sameEnds (c); });
        if (graph.isValidCable (c) && ! duplicate)
            list.push_back (c);
    }
    return list;
}

std::unique_ptr<ModuleGraph> makeGraph (int numCables, bool rackEverything)
{
    auto graph = std::make_unique<ModuleGraph>();
    for (int i = 0; i < poolSize; ++i)
        graph->addModule (std::make_unique<LightModule> (i));
    graph->prepare (48000.0, blockSize);

    for (const auto& c : makeCables (*graph, numCables))
        graph->addCable (c);

    if (rackEverything)
    {
        std::vector<int> all;
        for (int i = 0; i < poolSize; ++i)
            all.push_back (i);
        graph->setInRack (all);
    }
    return graph;
}

int countActive (const ModuleGraph& graph)
{
    int active = 0;
    for (int i = 0; i < graph.getNumModules(); ++i)
        active += graph.isActive (i) ? 1 : 0;
    return active;
}

// One engine pass of a 512-sample block: summing, module calls and, while someone reads them
// (an editor showing), the meters.
void BM_GraphProcess (benchmark::State& state)
{
    const auto graph = makeGraph ((int) state.range (0), state.range (1) != 0);
    std::unique_ptr<tulvex::CableMeterReader> reader;
    if (state.range (2) != 0)
        reader = std::make_unique<tulvex::CableMeterReader> (*graph);

    for (auto _ : state)
    {
        graph->process (blockSize);
        benchmark::ClobberMemory();
    }

    state.counters["activeModules"] = countActive (*graph);
    state.counters["blocks/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK (BM_GraphProcess)
    ->ArgNames ({ "cables", "rackAll", "metersRead" })
    ->Args ({ 0, 0, 1 })
    ->Args ({ 24, 0, 1 })
    ->Args ({ 192, 0, 1 })
    ->Args ({ 192, 1, 1 })
    ->Args ({ 24, 0, 0 })
    ->Args ({ 192, 0, 0 })
    ->Unit (benchmark::kMicrosecond);

// The ordering an edit computes before its swap.
void BM_ComputeOrder (benchmark::State& state)
{
    const auto graph = makeGraph (0, false);
    const auto list = makeCables (*graph, (int) state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (graph->computeOrder (list));
}
BENCHMARK (BM_ComputeOrder)->Arg (24)->Arg (192)->Unit (benchmark::kMicrosecond);

// A cable patched and pulled again on a busy graph: two complete installs.
void BM_AddAndRemoveCable (benchmark::State& state)
{
    const auto graph = makeGraph ((int) state.range (0), false);
    const auto extra = makeCables (*graph, (int) state.range (0) + 1).back();

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (graph->addCable (extra));
        benchmark::DoNotOptimize (graph->removeCable (extra));
    }
}
BENCHMARK (BM_AddAndRemoveCable)->Arg (24)->Arg (192)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
