// One 512-sample block at 48 kHz of the utility bay, the mixer and the quad router, with every
// input fed: these report, they do not fail.

#include "BlockTiming.h"
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/VectorField.h"

#include <cmath>

namespace
{

using namespace tulvex;
using bench::blockSize;
using bench::sampleRate;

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

// Prepared after its knobs are set, then fed.
void runBlocks (benchmark::State& run, Module& module)
{
    module.prepare (sampleRate, blockSize);
    feedInputs (module);
    bench::timeBlocks (run, module);
}

// Argument: the type of all four channels (0 Atten .. 4 LFO).
void BM_Bulkhead (benchmark::State& run)
{
    test::ModuleRig<Bulkhead> rig ("mmA", sampleRate, blockSize);
    for (int c = 1; c <= Bulkhead::numChannels; ++c)
    {
        rig.set (juce::String (c) + ".type", (float) run.range (0));
        rig.set (juce::String (c) + ".k1", 6.0f);
        rig.set (juce::String (c) + ".k2", 4.0f);
    }

    runBlocks (run, rig.module);
}
BENCHMARK (BM_Bulkhead)->DenseRange (Bulkhead::atten, Bulkhead::lfo)->Unit (benchmark::kMicrosecond);

void BM_Conflux (benchmark::State& run)
{
    test::ModuleRig<Conflux> rig ("mixA", sampleRate, blockSize);
    for (int c = 1; c <= Conflux::numChannels; ++c)
        rig.set (juce::String (c) + ".pan", -0.75f + 0.25f * (float) c);
    rig.set (".gain", 3.0f);

    runBlocks (run, rig.module);
}
BENCHMARK (BM_Conflux)->Unit (benchmark::kMicrosecond);

void BM_VectorField (benchmark::State& run)
{
    test::ModuleRig<VectorField> rig ("rtrA", sampleRate, blockSize);
    for (int c = 1; c <= VectorField::numChannels; ++c)
    {
        rig.set (juce::String (c) + ".rate", 0.5f * (float) c);
        rig.set (juce::String (c) + ".dir", (float) (c % 2));
    }

    runBlocks (run, rig.module);
}
BENCHMARK (BM_VectorField)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
