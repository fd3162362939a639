// One 512-sample block at 48 kHz of the twisting oscillator, the wavetable oscillator and the
// random source, every input fed and the costliest settings on: these report, they do not fail.

#include "../tests/support/BareProcessor.h"
#include "engine/ParameterLayout.h"
#include "modules/NewSoundRows.h"
#include "modules/Paradox.h"
#include "modules/UncertaintyDrive.h"
#include "modules/WarpCore.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

using namespace tulvex;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = 6.283185307179586;

juce::AudioProcessorValueTreeState::ParameterLayout layoutFor (std::initializer_list<const ParameterRows*> tables,
                                                               const juce::String& key)
{
    ParameterList list;
    for (const auto* rows : tables)
        for (const auto& row : *rows)
            addParameterRow (list, key + row.suffix, key + " " + row.word, row, row.defaultValue);
    return { list.begin(), list.end() };
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Every input fed once, as a patch would: CVs that move every sample (so no cached exponential
// is reused), audio sines, 10 V gates that open and close about twice a block.
void feedInputs (Module& module)
{
    for (size_t j = 0; j < module.inputs.size(); ++j)
    {
        auto& input = module.inputs[j];
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = i / sampleRate;
            float value = 0.0f;
            switch (input.kind)
            {
                case PortKind::audio: value = (float) (5.0 * std::sin (twoPi * 220.0 * (double) (j + 1) * t)); break;
                case PortKind::gate: value = std::fmod (t * 200.0, 1.0) < 0.5 ? 10.0f : 0.0f; break;
                case PortKind::cv: value = (float) (0.6 * std::sin (twoPi * 2.0 * t + (double) j)); break;
            }
            input.buffer[(size_t) i] = value;
        }
    }
}

void runBlocks (benchmark::State& run, Module& module)
{
    module.prepare (sampleRate, blockSize);
    feedInputs (module);

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : run)
    {
        module.process (blockSize);
        benchmark::DoNotOptimize (module.outputs[0].buffer.data());
        benchmark::ClobberMemory();
    }

    run.counters["blocks/s"] = benchmark::Counter ((double) run.iterations(), benchmark::Counter::kIsRate);
}

void BM_WarpCore (benchmark::State& run)
{
    test::BareState bare (layoutFor ({ &WarpCore::parameterRows() }, "twsA"));
    WarpCore warp (bare.state, "twsA");
    setParameter (bare.state, "twsA.twist", 6.0f);
    setParameter (bare.state, "twsA.crush", 4.0f);
    setParameter (bare.state, "twsA.moddest", 3.0f); // Crush: a power per sample
    setParameter (bare.state, "twsA.modindex", 5.0f);
    runBlocks (run, warp);
}
BENCHMARK (BM_WarpCore)->Unit (benchmark::kMicrosecond);

void BM_Paradox (benchmark::State& run)
{
    test::BareState bare (layoutFor ({ &newSoundSharedRows(), &Paradox::parameterRows() }, "pdxA"));
    Paradox pdx (bare.state, "pdxA");
    setParameter (bare.state, "pdxA.tableA", 3.0f); // Glass
    setParameter (bare.state, "pdxA.tableB", 4.0f); // Reed: no scan, so the FM inputs are live
    setParameter (bare.state, "pdxA.modwave", 2.0f); // the tanh square
    setParameter (bare.state, "pdxA.sync", 2.0f);    // Soft
    setParameter (bare.state, "pdxA.index", 5.0f);
    setParameter (bare.state, "pdxA.pitchMod", 1.0f);
    setParameter (bare.state, "pdxA.warpMod", 1.0f);
    setParameter (bare.state, "pdxA.morphMod", 1.0f);
    setParameter (bare.state, "pdxA.fm", 0.3f);
    setParameter (bare.state, "pdxA.modfm", 0.3f);
    runBlocks (run, pdx);
}
BENCHMARK (BM_Paradox)->Unit (benchmark::kMicrosecond);

void BM_UncertaintyDrive (benchmark::State& run)
{
    test::BareState bare (layoutFor ({ &UncertaintyDrive::parameterRows() }, "souA"));
    UncertaintyDrive drive (bare.state, "souA");
    setParameter (bare.state, "souA.rate1", 25.0f);
    setParameter (bare.state, "souA.rate2", 25.0f);
    setParameter (bare.state, "souA.n", 6.0f);
    setParameter (bare.state, "souA.skew", 8.0f); // a power per held value
    runBlocks (run, drive);
}
BENCHMARK (BM_UncertaintyDrive)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
