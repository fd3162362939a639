// One 512-sample block at 48 kHz of the twisting oscillator, the wavetable oscillator and the
// random source, every input fed and the costliest settings on: these report, they do not fail.

#include "BlockTiming.h"
#include "modules/Paradox.h"
#include "modules/UncertaintyDrive.h"
#include "modules/WarpCore.h"

#include <cmath>

namespace
{

using namespace tulvex;
using bench::blockSize;
using bench::sampleRate;

constexpr double twoPi = 6.283185307179586;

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

// Prepared after its knobs are set, then fed.
void runBlocks (benchmark::State& run, Module& module)
{
    module.prepare (sampleRate, blockSize);
    feedInputs (module);
    bench::timeBlocks (run, module);
    run.counters["blocks/s"] = benchmark::Counter ((double) run.iterations(), benchmark::Counter::kIsRate);
}

void BM_WarpCore (benchmark::State& run)
{
    test::ModuleRig<WarpCore> rig ("twsA", sampleRate, blockSize);
    rig.set (".twist", 6.0f);
    rig.set (".crush", 4.0f);
    rig.set (".moddest", 3.0f); // Crush: a power per sample
    rig.set (".modindex", 5.0f);
    runBlocks (run, rig.module);
}
BENCHMARK (BM_WarpCore)->Unit (benchmark::kMicrosecond);

void BM_Paradox (benchmark::State& run)
{
    test::ModuleRig<Paradox> rig ("pdxA", sampleRate, blockSize);
    rig.set (".tableA", 3.0f);  // Glass
    rig.set (".tableB", 4.0f);  // Reed: no scan, so the FM inputs are live
    rig.set (".modwave", 2.0f); // the tanh square
    rig.set (".sync", 2.0f);    // Soft
    rig.set (".index", 5.0f);
    rig.set (".pitchMod", 1.0f);
    rig.set (".warpMod", 1.0f);
    rig.set (".morphMod", 1.0f);
    rig.set (".fm", 0.3f);
    rig.set (".modfm", 0.3f);
    runBlocks (run, rig.module);
}
BENCHMARK (BM_Paradox)->Unit (benchmark::kMicrosecond);

void BM_UncertaintyDrive (benchmark::State& run)
{
    test::ModuleRig<UncertaintyDrive> rig ("souA", sampleRate, blockSize);
    rig.set (".rate1", 25.0f);
    rig.set (".rate2", 25.0f);
    rig.set (".n", 6.0f);
    rig.set (".skew", 8.0f); // a power per held value
    runBlocks (run, rig.module);
}
BENCHMARK (BM_UncertaintyDrive)->Unit (benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
