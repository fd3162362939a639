// One 512-sample block at 48 kHz of the program computer, the loop recorder and the touch plate,
// with every input fed and the busiest settings: these report, they do not fail.

#include "../tests/support/BareProcessor.h"
#include "engine/ParameterLayout.h"
#include "modules/ContactPlate.h"
#include "modules/FlightComputer.h"
#include "modules/MemoryCore.h"

#include <benchmark/benchmark.h>

namespace
{

using namespace tulvex;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioProcessorValueTreeState::ParameterLayout layoutFor (const ParameterRows& rows, const juce::String& key)
{
    ParameterList list;
    for (const auto& row : rows)
        addParameterRow (list, key + row.suffix, key + " " + row.word, row, row.defaultValue);
    return { list.begin(), list.end() };
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void BM_FlightComputer (benchmark::State& run)
{
    test::BareState bare (layoutFor (FlightComputer::parameterRows(), "prgA"));
    FlightComputer computer (bare.state, "prgA");
    setParameter (bare.state, "prgA.run", 1.0f);
    setParameter (bare.state, "prgA.rate", 4.0f);
    setParameter (bare.state, "prgA.order", 2.0f); // RANDOM, the costliest rule
    computer.prepare (sampleRate, blockSize);

    // A trigger every 64 samples on "advIn".
    for (int i = 0; i < blockSize; ++i)
        computer.inputs[0].buffer[(size_t) i] = i % 64 < 8 ? 10.0f : 0.0f;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : run)
    {
        computer.process (blockSize);
        benchmark::DoNotOptimize (computer.outputs[0].buffer.data());
    }
}
BENCHMARK (BM_FlightComputer);

void BM_MemoryCore (benchmark::State& run)
{
    test::BareState bare (layoutFor (MemoryCore::parameterRows(), "loopA"));
    MemoryCore core (bare.state, "loopA");
    setParameter (bare.state, "loopA.bars", 0.0f);    // 1 bar: the loop passes the events often
    setParameter (bare.state, "loopA.tempo", 300.0f); // 38400 samples
    setParameter (bare.state, "loopA.play", 1.0f);
    setParameter (bare.state, "loopA.rec", 1.0f);
    setParameter (bare.state, "loopA.overdub", 1.0f);
    setParameter (bare.state, "loopA.quant", 3.0f);
    core.prepare (sampleRate, blockSize);

    // A full list (4096 events, every 9 samples): each block replays about 55 of them, and the
    // gate changes fed while recording are checked against the cap.
    juce::String text;
    for (int k = 0; k < MemoryCore::maxEvents; ++k)
        text << (k * 9) << ":" << juce::String ((float) (k % 24) * 0.1f, 4) << ":" << (k % 2) << ",";
    core.setEventsFromText (text);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto s = (size_t) i;
        core.inputs[0].buffer[s] = (float) (i % 48) * 0.1f - 2.4f;
        core.inputs[1].buffer[s] = i % 32 < 16 ? 10.0f : 0.0f;
        core.inputs[2].buffer[s] = 0.0f; // a clock edge would restart the loop every block
    }

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : run)
    {
        core.process (blockSize);
        benchmark::DoNotOptimize (core.outputs[0].buffer.data());
    }
}
BENCHMARK (BM_MemoryCore);

void BM_ContactPlate (benchmark::State& run)
{
    test::BareState bare (layoutFor (ContactPlate::parameterRows(), "kbd"));
    ContactPlate plate (bare.state, "kbd");
    setParameter (bare.state, "kbd.transpose", 7.0f);
    setParameter (bare.state, "kbd.glide", 0.1f);
    plate.prepare (sampleRate, blockSize);

    // The panel's side: a held touch that moves to another pad before every block.
    plate.touching.store (true);
    int pad = 0;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : run)
    {
        pad = (pad + 5) % ContactPlate::numPads;
        plate.touchKey.store (pad);
        plate.touchPressure.store (0.1f + 0.06f * (float) pad);
        plate.retrigger.store (true);
        plate.process (blockSize);
        benchmark::DoNotOptimize (plate.outputs[0].buffer.data());
    }
}
BENCHMARK (BM_ContactPlate);

} // namespace

BENCHMARK_MAIN();
