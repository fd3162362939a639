// One 512-sample block at 48 kHz of the complex oscillator and the ladder filter at their
// costliest settings, every input fed with signals that move every sample (so no cached
// coefficient is reused): these report, they do not fail.

#include "BlockTiming.h"
#include "modules/Cascade.h"
#include "modules/WaveformReactor.h"

#include <cmath>

namespace
{

using namespace tulvex;
using bench::blockSize;
using bench::sampleRate;

// CVs within a volt of 0 V, each a sine of its own phase; audio inputs 5 V sines.
void feedMovingInputs (Module& module)
{
    constexpr double twoPi = 6.283185307179586;

    for (size_t j = 0; j < module.inputs.size(); ++j)
    {
        auto& input = module.inputs[j];
        for (int i = 0; i < blockSize; ++i)
        {
            const double t = i / sampleRate;
            input.buffer[(size_t) i] = input.kind == PortKind::audio
                                           ? (float) (5.0 * std::sin (twoPi * 220.0 * (double) (j + 1) * t))
                                           : (float) (0.6 * std::sin (twoPi * 2.0 * t + (double) j));
        }
    }
}

void runBlocks (benchmark::State& run, Module& module)
{
    module.prepare (sampleRate, blockSize);
    feedMovingInputs (module);

    const bench::RealTimeFactor realTime (run);
    bench::timeBlocks (run, module);
}

// The pitch modulated by the sine modulator (an exponential per sample), the higher fold order.
void BM_WaveformReactorCostliest (benchmark::State& run)
{
    test::ModuleRig<WaveformReactor> rig ("osc1", sampleRate, blockSize);
    rig.set (".order", 1.0f);
    rig.set (".moddest", 1.0f);
    rig.set (".modwave", 0.0f);
    rig.set (".modindex", 6.0f);
    rig.set (".timbre", 8.0f);
    runBlocks (run, rig.module);
}
BENCHMARK (BM_WaveformReactorCostliest)->Unit (benchmark::kMicrosecond);

// Both channels with every CV moving: cutoff (an exponential and a tangent per sample) and
// drive (a square root per sample), full resonance, the highpass mix.
void BM_CascadeCostliest (benchmark::State& run)
{
    test::ModuleRig<Cascade> rig ("casA", sampleRate, blockSize);
    for (const char* channel : { "1", "2" })
    {
        rig.set (juce::String (channel) + ".cv", 1.0f);
        rig.set (juce::String (channel) + ".resonance", 10.0f);
        rig.set (juce::String (channel) + ".drive", 8.0f);
        rig.set (juce::String (channel) + ".mode", 2.0f);
    }
    runBlocks (run, rig.module);
}
BENCHMARK (BM_CascadeCostliest)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
