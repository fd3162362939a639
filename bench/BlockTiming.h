#pragma once

// What the per-module benchmarks share: the block they time, how they time it and how they
// feed a module. They report, they do not fail.

#include "engine/Module.h"
#include "support/ModuleRig.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <functional>

namespace tulvex::bench
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double blockSeconds = blockSize / sampleRate;

// Times the loop from construction to report; a wall clock, as the audio deadline is one.
class RealTimeFactor
{
public:
    explicit RealTimeFactor (benchmark::State& s) : state (s) {}

    // Seconds of audio per second of processing: above 1 is faster than real time.
    ~RealTimeFactor()
    {
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        if (seconds > 0.0)
            state.counters["realtime_x"] = (double) state.iterations() * blockSeconds / seconds;
    }

private:
    benchmark::State& state;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

// One whole block of the prepared module per iteration, denormals flushed as in the audio
// callback. Modules never write their inputs, so every timed block reads the same signals.
inline void timeBlocks (benchmark::State& state, Module& module)
{
    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        module.process (blockSize);
        benchmark::DoNotOptimize (module.outputs.empty() ? nullptr : module.outputs[0].buffer.data());
        benchmark::ClobberMemory();
    }
}

// Inputs filled as a patch would: 5 V sines of distinct frequencies on audio jacks, a ±2 V
// sweep on the others.
inline void feedSinesAndSweeps (Module& module)
{
    for (size_t k = 0; k < module.inputs.size(); ++k)
    {
        const bool audio = module.inputs[k].kind == PortKind::audio;
        for (int i = 0; i < blockSize; ++i)
            module.inputs[k].buffer[(size_t) i] =
                audio ? 5.0f * std::sin (0.0573f * (float) (i * (int) (k + 1))) : 2.0f * std::sin (0.0123f * (float) i);
    }
}

// A module of type M with key `key` on its own parameters, default knobs, inputs fed with
// feedSinesAndSweeps.
template <typename M>
void timeAtDefaults (benchmark::State& state, const char* key)
{
    test::ModuleRig<M> rig (key, sampleRate, blockSize);
    feedSinesAndSweeps (rig.module);
    timeBlocks (state, rig.module);
}

// A benchmark program's main for benchmarks that need JUCE running (a processor's parameter
// state and async updater): setUp and tearDown run around the benchmarks, inside its lifetime.
inline int runWithJuce (int argc, char** argv, const std::function<void()>& setUp = {},
                        const std::function<void()>& tearDown = {})
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    if (setUp)
        setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return 0;
}

} // namespace tulvex::bench
