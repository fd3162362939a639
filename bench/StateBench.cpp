// Taking and restoring the whole host state of a full rack, and one undo snapshot. They report,
// they do not fail.

#include "engine/TulvexProcessor.h"
#include "modules/MemoryCore.h"
#include "support/FullRack.h"

#include <benchmark/benchmark.h>

namespace
{

// A full rack (every knob moved) with two recorded loops.
void fillRack (TulvexProcessor& processor)
{
    tulvex::test::fillFullRack (processor, 17);
    juce::Random random (17);
    juce::String events;
    for (int i = 0; i < 256; ++i)
        events << i * 480 << ":" << juce::String (random.nextFloat() * 4.0f - 2.0f, 4) << ":" << (i % 2) << ",";
    processor.modulePointers.loop[0]->setEventsFromText (events);
    processor.modulePointers.loop[5]->setEventsFromText (events);
}

struct FullRack
{
    FullRack()
    {
        fillRack (processor);
        processor.getStateInformation (state);

        // A second state of the same rack with every knob elsewhere.
        juce::Random random (29);
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (random.nextFloat());
        processor.getStateInformation (otherState);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TulvexProcessor processor;
    juce::MemoryBlock state, otherState;
};

FullRack& fullRack()
{
    static FullRack rack;
    return rack;
}

void BM_GetStateInformation (benchmark::State& state)
{
    auto& rack = fullRack();
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        block.reset();
        rack.processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = (double) block.getSize();
    state.counters["cables"] = (double) rack.processor.graph.getCables().size();
}
BENCHMARK (BM_GetStateInformation)->Unit (benchmark::kMillisecond);

void BM_SetStateInformation (benchmark::State& state)
{
    auto& rack = fullRack();
    for (auto _ : state)
        rack.processor.setStateInformation (rack.state.getData(), (int) rack.state.getSize());
    state.counters["bytes"] = (double) rack.state.getSize();
}
BENCHMARK (BM_SetStateInformation)->Unit (benchmark::kMillisecond);

// Two states of the same rack in turn, every knob moving at each restore.
void BM_SetStateInformationAlternating (benchmark::State& state)
{
    auto& rack = fullRack();
    auto flip = false;
    for (auto _ : state)
    {
        const auto& block = (flip = ! flip) ? rack.otherState : rack.state;
        rack.processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    rack.processor.setStateInformation (rack.state.getData(), (int) rack.state.getSize());
}
BENCHMARK (BM_SetStateInformationAlternating)->Unit (benchmark::kMillisecond);

// One outermost transaction around an edit: the state taken before and after, compared, and
// both compressed into the history.
void BM_UndoSnapshot (benchmark::State& state)
{
    auto& rack = fullRack();
    auto* knob = rack.processor.parameters.getParameter ("osc1.coarse");
    auto value = 0.0f;
    for (auto _ : state)
    {
        value = value > 0.5f ? 0.1f : 0.9f;
        rack.processor.performUndoable ([&] { knob->setValueNotifyingHost (value); });
    }

    const auto compressed = TulvexProcessor::compressSnapshot (rack.state);
    state.counters["stateBytes"] = (double) rack.state.getSize();
    state.counters["compressedBytes"] = (double) compressed.getSize();
    state.counters["entries"] = rack.processor.getUndoEntryCount();
}
BENCHMARK (BM_UndoSnapshot)->Unit (benchmark::kMillisecond);

void BM_CompressSnapshot (benchmark::State& state)
{
    auto& rack = fullRack();
    juce::MemoryBlock compressed;
    for (auto _ : state)
    {
        compressed = TulvexProcessor::compressSnapshot (rack.state);
        benchmark::DoNotOptimize (compressed.getData());
    }
    state.counters["compressedBytes"] = (double) compressed.getSize();
}
BENCHMARK (BM_CompressSnapshot)->Unit (benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
