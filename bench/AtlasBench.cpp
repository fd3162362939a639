// One 512-sample block at 48 kHz of the Atlas per model family, every input fed (pitch near
// middle C, a trigger about twice a block): these report, they do not fail.

#include "BlockTiming.h"
#include "modules/Atlas.h"

namespace
{

using namespace tulvex;

void runModel (benchmark::State& run, int model)
{
    test::ModuleRig<Atlas> rig ("atlA", bench::sampleRate, bench::blockSize);
    rig.set (".model", (float) model);
    rig.set (".timbre", 6.0f);
    rig.set (".colour", 3.0f);
    rig.prepare();
    bench::feedSinesAndSweeps (rig.module);
    for (int i = 0; i < bench::blockSize; ++i)
        rig.module.inputs[Atlas::modelIn].buffer[(size_t) i] = 0.0f; // keep the model of the knob
    const bench::RealTimeFactor realTime (run);
    bench::timeBlocks (run, rig.module);
}

void BM_AtlasModel (benchmark::State& run)
{
    runModel (run, (int) run.range (0));
}

// Every model, by number.
BENCHMARK (BM_AtlasModel)->Unit (benchmark::kMicrosecond)->DenseRange (0, AtlasEngine::numModels - 1);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
