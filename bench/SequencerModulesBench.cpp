#include "../tests/support/BareProcessor.h"
#include "engine/ParameterLayout.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

using tulvex::FlightPath;
using tulvex::Orbit;
using tulvex::Pulsar;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// One instance's parameters, from the module's own rows.
juce::AudioProcessorValueTreeState::ParameterLayout layoutOf (const juce::String& key,
                                                              const tulvex::ParameterRows& rows)
{
    tulvex::ParameterList list;
    for (const auto& row : rows)
        tulvex::addParameterRow (list, key + row.suffix, key + " " + row.word, row, row.defaultValue);
    return { list.begin(), list.end() };
}

tulvex::ParameterRows withGateAndPlays (tulvex::ParameterRows rows, const tulvex::ParameterRow& gate,
                                        const tulvex::ParameterRows& plays)
{
    rows.push_back (gate);
    rows.insert (rows.end(), plays.begin(), plays.end());
    return rows;
}

void set (juce::AudioProcessorValueTreeState& state, const juce::String& id, float value)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// 20-sample 10 V pulses every `interval` samples: many clock edges per block.
void feedPulses (std::vector<float>& buffer, int interval, int offset = 0)
{
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = ((int) i + offset) % interval < 20 ? 10.0f : 0.0f;
}

// A CV that changes every sample, so no per-sample cache ever holds.
void feedSine (std::vector<float>& buffer, float amplitude, float cycles)
{
    for (size_t i = 0; i < buffer.size(); ++i)
    {
        const float position = (float) i / (float) buffer.size();
        buffer[i] = amplitude * std::sin (juce::MathConstants<float>::twoPi * cycles * position);
    }
}

void BM_FlightPath (benchmark::State& bench)
{
    tulvex::test::BareState bare (layoutOf ("seq", [] {
        tulvex::ParameterRows rows;
        for (auto* letter : FlightPath::channelLetters)
            for (auto row : withGateAndPlays (FlightPath::channelRows(), FlightPath::gateRow(), FlightPath::playRows()))
            {
                row.suffix = letter + row.suffix;
                rows.push_back (row);
            }
        return rows;
    }()));
    FlightPath seq (bare.state, "seq");

    for (auto* letter : { "A", "B" })
    {
        const juce::String prefix = juce::String ("seq") + letter;
        set (bare.state, prefix + ".run", 1.0f);
        set (bare.state, prefix + ".rate", 30.0f);
        set (bare.state, prefix + ".gate", 50.0f);
        set (bare.state, prefix + ".glide", 0.05f);
        set (bare.state, prefix + ".steps", 16.0f);
        for (int s = 1; s <= FlightPath::numStages; ++s)
            set (bare.state, prefix + ".s" + juce::String (s), 0.6f * (float) s);
    }

    seq.prepare (sampleRate, blockSize);
    feedPulses (seq.inputs[0].buffer, 100);
    feedPulses (seq.inputs[1].buffer, 130, 40);

    for (auto _ : bench)
    {
        seq.process (blockSize);
        benchmark::DoNotOptimize (seq.outputs[0].buffer.data());
    }
}

void BM_Orbit (benchmark::State& bench)
{
    tulvex::test::BareState bare (
        layoutOf ("rotA", withGateAndPlays (Orbit::parameterRows(), Orbit::gateRow(), Orbit::playRows())));
    Orbit orbit (bare.state, "rotA");

    set (bare.state, "rotA.run", 1.0f);
    set (bare.state, "rotA.rate", 30.0f);
    set (bare.state, "rotA.gate", 50.0f);
    set (bare.state, "rotA.glide", 0.1f);
    for (int s = 1; s <= Orbit::numStages; ++s)
        set (bare.state, "rotA.s" + juce::String (s), 0.8f * (float) s);

    orbit.prepare (sampleRate, blockSize);
    feedPulses (orbit.inputs[0].buffer, 100);
    feedSine (orbit.inputs[1].buffer, 2.0f, 1.0f); // rate CV
    feedSine (orbit.inputs[2].buffer, 3.0f, 2.0f); // glide CV
    feedSine (orbit.inputs[3].buffer, 4.0f, 0.5f); // stages CV

    for (auto _ : bench)
    {
        orbit.process (blockSize);
        benchmark::DoNotOptimize (orbit.outputs[0].buffer.data());
    }
}

void BM_Pulsar (benchmark::State& bench)
{
    tulvex::test::BareState bare (layoutOf ("penA", Pulsar::parameterRows()));
    Pulsar pen (bare.state, "penA");

    set (bare.state, "penA.run", 1.0f);
    set (bare.state, "penA.rate", 30.0f);
    set (bare.state, "penA.swing", 7.0f); // a sine per sample
    set (bare.state, "penA.rule", 3.0f);  // Random draws per burst
    set (bare.state, "penA.limit", 8.0f);
    set (bare.state, "penA.density", 5.0f);

    pen.prepare (sampleRate, blockSize);
    feedPulses (pen.inputs[0].buffer, 100);
    feedPulses (pen.inputs[1].buffer, 170, 60);

    for (auto _ : bench)
    {
        pen.process (blockSize);
        benchmark::DoNotOptimize (pen.outputs[0].buffer.data());
    }
}

} // namespace

BENCHMARK (BM_FlightPath);
BENCHMARK (BM_Orbit);
BENCHMARK (BM_Pulsar);

BENCHMARK_MAIN();
