// One 512-sample block at 48 kHz of the utility bay, the mixer and the quad router, with every
// input fed: these report, they do not fail.

#include "../tests/support/BareProcessor.h"
#include "engine/ParameterLayout.h"
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/VectorField.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

using namespace tulvex;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Rows of numbered channels (key + channel + suffix), then rows of the instance (key + suffix).
juce::AudioProcessorValueTreeState::ParameterLayout layoutFor (const juce::String& key, const ParameterRows& channelRows,
                                                               int channels, const ParameterRows& instanceRows = {})
{
    ParameterList list;
    for (int c = 1; c <= channels; ++c)
        for (const auto& row : channelRows)
            addParameterRow (list, key + juce::String (c) + row.suffix, key + " " + juce::String (c) + row.word, row,
                             row.defaultValue);
    for (const auto& row : instanceRows)
        addParameterRow (list, key + row.suffix, key + " " + row.word, row, row.defaultValue);
    return { list.begin(), list.end() };
}

void setParameter (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Audio inputs carry 5 V sines, CV inputs slow +-4 V sines (gates on the AR channels open and
// close with them); modules never write their inputs, so every timed block reads the same.
void feedInputs (Module& module)
{
    constexpr double twoPi = 6.283185307179586;

    for (size_t k = 0; k < module.inputs.size(); ++k)
    {
        auto& input = module.inputs[k];
        const bool audio = input.kind == PortKind::audio;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) i / sampleRate;
            input.buffer[(size_t) i] = audio ? (float) (5.0 * std::sin (twoPi * 220.0 * (double) (k + 1) * t))
                                             : (float) (4.0 * std::sin (twoPi * (3.0 + (double) k) * t));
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
}

// Argument: the type of all four channels (0 Atten .. 4 LFO).
void BM_Bulkhead (benchmark::State& run)
{
    test::BareState bare (layoutFor ("mmA", Bulkhead::channelRows(), Bulkhead::numChannels));
    Bulkhead bulkhead (bare.state, "mmA");
    for (int c = 1; c <= Bulkhead::numChannels; ++c)
    {
        setParameter (bare.state, "mmA" + juce::String (c) + ".type", (float) run.range (0));
        setParameter (bare.state, "mmA" + juce::String (c) + ".k1", 6.0f);
        setParameter (bare.state, "mmA" + juce::String (c) + ".k2", 4.0f);
    }

    runBlocks (run, bulkhead);
}
BENCHMARK (BM_Bulkhead)->DenseRange (Bulkhead::atten, Bulkhead::lfo)->Unit (benchmark::kMicrosecond);

void BM_Conflux (benchmark::State& run)
{
    test::BareState bare (layoutFor ("mixA", Conflux::channelRows(), Conflux::numChannels, Conflux::instanceRows()));
    Conflux mixer (bare.state, "mixA");
    for (int c = 1; c <= Conflux::numChannels; ++c)
        setParameter (bare.state, "mixA" + juce::String (c) + ".pan", -0.75f + 0.25f * (float) c);
    setParameter (bare.state, "mixA.gain", 3.0f);

    runBlocks (run, mixer);
}
BENCHMARK (BM_Conflux)->Unit (benchmark::kMicrosecond);

void BM_VectorField (benchmark::State& run)
{
    test::BareState bare (layoutFor ("rtrA", VectorField::channelRows(), VectorField::numChannels));
    VectorField router (bare.state, "rtrA");
    for (int c = 1; c <= VectorField::numChannels; ++c)
    {
        setParameter (bare.state, "rtrA" + juce::String (c) + ".rate", 0.5f * (float) c);
        setParameter (bare.state, "rtrA" + juce::String (c) + ".dir", (float) (c % 2));
    }

    runBlocks (run, router);
}
BENCHMARK (BM_VectorField)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
