// One 512-sample block at 48 kHz of each filter module, every input fed, default knobs. The
// CV inputs sweep, so Prism and Cascade recompute their coefficients every sample (their worst
// case), and Spectra's inputs are never quiet.

#include "BlockTiming.h"
#include "modules/Cascade.h"
#include "modules/Prism.h"
#include "modules/Spectra.h"

#include <algorithm>

namespace
{

using tulvex::bench::timeAtDefaults;

void PrismBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::Prism> (loop, "fltA");
}
void CascadeBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::Cascade> (loop, "casA");
}
// Audio in, the CV inputs unpatched (0 V): the glides settle and the ladders run on one map.
void CascadeSteadyBlock (benchmark::State& loop)
{
    tulvex::test::ModuleRig<tulvex::Cascade> rig ("casA", tulvex::bench::sampleRate, tulvex::bench::blockSize);
    tulvex::bench::feedSinesAndSweeps (rig.module);
    for (const int cv : { tulvex::Cascade::cutoffA, tulvex::Cascade::cutoffB, tulvex::Cascade::resonanceA,
                          tulvex::Cascade::resonanceB, tulvex::Cascade::driveA, tulvex::Cascade::driveB })
        std::fill (rig.module.inputs[(size_t) cv].buffer.begin(), rig.module.inputs[(size_t) cv].buffer.end(), 0.0f);
    for (int i = 0; i < 100; ++i) // half a second: the glides from the prepared coefficients settle
        rig.module.process (tulvex::bench::blockSize);
    tulvex::bench::timeBlocks (loop, rig.module);
}
// As in the slow factory programs: the cutoff CVs move (an envelope), resonance and drive
// unpatched, so the maps move every step while the resonance glides hold.
void CascadeCutoffSweepBlock (benchmark::State& loop)
{
    tulvex::test::ModuleRig<tulvex::Cascade> rig ("casA", tulvex::bench::sampleRate, tulvex::bench::blockSize);
    tulvex::bench::feedSinesAndSweeps (rig.module);
    for (const int cv :
         { tulvex::Cascade::resonanceA, tulvex::Cascade::resonanceB, tulvex::Cascade::driveA, tulvex::Cascade::driveB })
        std::fill (rig.module.inputs[(size_t) cv].buffer.begin(), rig.module.inputs[(size_t) cv].buffer.end(), 0.0f);
    for (int i = 0; i < 100; ++i) // half a second: the resonance glides settle
        rig.module.process (tulvex::bench::blockSize);
    tulvex::bench::timeBlocks (loop, rig.module);
}
void SpectraBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::Spectra> (loop, "spcA");
}

} // namespace

BENCHMARK (PrismBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (CascadeBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (CascadeSteadyBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (CascadeCutoffSweepBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (SpectraBlock)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
