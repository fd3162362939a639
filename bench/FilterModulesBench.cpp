// One 512-sample block at 48 kHz of each filter module, every input fed, default knobs. The
// CV inputs sweep, so Prism and Cascade recompute their coefficients every sample (their worst
// case), and Spectra's inputs are never quiet.

#include "BlockTiming.h"
#include "modules/Cascade.h"
#include "modules/Prism.h"
#include "modules/Spectra.h"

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
void SpectraBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::Spectra> (loop, "spcA");
}

} // namespace

BENCHMARK (PrismBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (CascadeBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (SpectraBlock)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
