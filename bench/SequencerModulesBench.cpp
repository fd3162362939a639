// One 512-sample block at 48 kHz of the two sequencers and the clock, every input fed, fast
// clocks and the busiest settings: these report, they do not fail.

#include "BlockTiming.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"

namespace
{

using tulvex::FlightPath;
using tulvex::Orbit;
using tulvex::Pulsar;
using tulvex::bench::blockSize;
using tulvex::bench::sampleRate;
using tulvex::test::ModuleRig;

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
    ModuleRig<FlightPath> rig ("seq", sampleRate, blockSize);

    for (auto* letter : { "A", "B" })
    {
        const juce::String channel (letter);
        rig.set (channel + ".run", 1.0f);
        rig.set (channel + ".rate", 30.0f);
        rig.set (channel + ".gate", 50.0f);
        rig.set (channel + ".glide", 0.05f);
        rig.set (channel + ".steps", 16.0f);
        for (int s = 1; s <= FlightPath::numStages; ++s)
            rig.set (channel + ".s" + juce::String (s), 0.6f * (float) s);
    }

    rig.prepare();
    feedPulses (rig.module.inputs[0].buffer, 100);
    feedPulses (rig.module.inputs[1].buffer, 130, 40);
    tulvex::bench::timeBlocks (bench, rig.module);
}

void BM_Orbit (benchmark::State& bench)
{
    ModuleRig<Orbit> rig ("rotA", sampleRate, blockSize);
    rig.set (".run", 1.0f);
    rig.set (".rate", 30.0f);
    rig.set (".gate", 50.0f);
    rig.set (".glide", 0.1f);
    for (int s = 1; s <= Orbit::numStages; ++s)
        rig.set (".s" + juce::String (s), 0.8f * (float) s);

    rig.prepare();
    feedPulses (rig.module.inputs[0].buffer, 100);
    feedSine (rig.module.inputs[1].buffer, 2.0f, 1.0f); // rate CV
    feedSine (rig.module.inputs[2].buffer, 3.0f, 2.0f); // glide CV
    feedSine (rig.module.inputs[3].buffer, 4.0f, 0.5f); // stages CV
    tulvex::bench::timeBlocks (bench, rig.module);
}

void BM_Pulsar (benchmark::State& bench)
{
    ModuleRig<Pulsar> rig ("penA", sampleRate, blockSize);
    rig.set (".run", 1.0f);
    rig.set (".rate", 30.0f);
    rig.set (".swing", 7.0f); // a sine per sample
    rig.set (".rule", 3.0f);  // Random draws per burst
    rig.set (".limit", 8.0f);
    rig.set (".density", 5.0f);

    rig.prepare();
    feedPulses (rig.module.inputs[0].buffer, 100);
    feedPulses (rig.module.inputs[1].buffer, 170, 60);
    tulvex::bench::timeBlocks (bench, rig.module);
}

} // namespace

BENCHMARK (BM_FlightPath);
BENCHMARK (BM_Orbit);
BENCHMARK (BM_Pulsar);

BENCHMARK_MAIN();
