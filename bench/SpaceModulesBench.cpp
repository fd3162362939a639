// One 512-sample block at 48 kHz of the delay, the reverb and the frequency shifter, every input
// fed, default knobs (the delay's time CVs sweep, so its reads are fractional and gliding).

#include "BlockTiming.h"
#include "modules/Doppler.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"

namespace
{

using tulvex::bench::timeAtDefaults;

void TimeRiftBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::TimeRift> (loop, "dlyA");
}
void VoidChamberBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::VoidChamber> (loop, "revA");
}
void DopplerBlock (benchmark::State& loop)
{
    timeAtDefaults<tulvex::Doppler> (loop, "shfA");
}

} // namespace

BENCHMARK (TimeRiftBlock);
BENCHMARK (VoidChamberBlock);
BENCHMARK (DopplerBlock);

BENCHMARK_MAIN();
