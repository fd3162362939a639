// One 512-sample block at 48 kHz of the program computer, the loop recorder and the touch plate,
// with every input fed and the busiest settings: these report, they do not fail.

#include "BlockTiming.h"
#include "modules/ContactPlate.h"
#include "modules/FlightComputer.h"
#include "modules/MemoryCore.h"

namespace
{

using namespace tulvex;
using bench::blockSize;
using bench::sampleRate;

void BM_FlightComputer (benchmark::State& run)
{
    test::ModuleRig<FlightComputer> rig ("prgA", sampleRate, blockSize);
    rig.set (".run", 1.0f);
    rig.set (".rate", 4.0f);
    rig.set (".order", 2.0f); // RANDOM, the costliest rule
    rig.prepare();

    // A trigger every 64 samples on "advIn".
    for (int i = 0; i < blockSize; ++i)
        rig.module.inputs[0].buffer[(size_t) i] = i % 64 < 8 ? 10.0f : 0.0f;

    bench::timeBlocks (run, rig.module);
}
BENCHMARK (BM_FlightComputer);

void BM_MemoryCore (benchmark::State& run)
{
    test::ModuleRig<MemoryCore> rig ("loopA", sampleRate, blockSize);
    rig.set (".bars", 0.0f);    // 1 bar: the loop passes the events often
    rig.set (".tempo", 300.0f); // 38400 samples
    rig.set (".play", 1.0f);
    rig.set (".rec", 1.0f);
    rig.set (".overdub", 1.0f);
    rig.set (".quant", 3.0f);
    rig.prepare();

    // A full list (4096 events, every 9 samples): each block replays about 55 of them, and the
    // gate changes fed while recording are checked against the cap.
    juce::String text;
    for (int k = 0; k < MemoryCore::maxEvents; ++k)
        text << (k * 9) << ":" << juce::String ((float) (k % 24) * 0.1f, 4) << ":" << (k % 2) << ",";
    rig.module.setEventsFromText (text);

    for (int i = 0; i < blockSize; ++i)
    {
        const auto s = (size_t) i;
        rig.module.inputs[0].buffer[s] = (float) (i % 48) * 0.1f - 2.4f;
        rig.module.inputs[1].buffer[s] = i % 32 < 16 ? 10.0f : 0.0f;
        rig.module.inputs[2].buffer[s] = 0.0f; // a clock edge would restart the loop every block
    }

    bench::timeBlocks (run, rig.module);
}
BENCHMARK (BM_MemoryCore);

void BM_ContactPlate (benchmark::State& run)
{
    test::ModuleRig<ContactPlate> rig ("kbd", sampleRate, blockSize);
    rig.set (".transpose", 7.0f);
    rig.set (".glide", 0.1f);
    rig.prepare();

    // The panel's side: a held touch that moves to another pad before every block.
    auto& plate = rig.module;
    plate.touching.store (true);
    int pad = 0;

    const juce::ScopedNoDenormals noDenormals;
    for (auto _ : run)
    {
        pad = (pad + 5) % ContactPlate::numPads;
        plate.touchKey.store (pad);
        plate.touchPressure.store (0.1f + 0.06f * (float) pad);
        plate.retrigger.store (true);
        plate.process (blockSize);
        benchmark::DoNotOptimize (plate.outputs[0].buffer.data());
    }
}
BENCHMARK (BM_ContactPlate);

} // namespace

BENCHMARK_MAIN();
