// The whole plug-in on factory programs: one host block at 48 kHz / 512, idle and playing, for
// the default rack and a spread of factory programs; and the resident memory after prepare.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::RealTimeFactor;
using tulvex::bench::sampleRate;

constexpr int defaultRack = -1;

// Program -1 is the default rack of a new processor; others are loaded as the render tool does.
std::unique_ptr<TulvexProcessor> makeProcessor (int program)
{
    auto processor = std::make_unique<TulvexProcessor>();
    if (program >= 0)
        processor->loadFactoryPatch (program);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

// Host blocks, timed. When playing: a new note every 25 blocks (about 0.27 s), each held until
// the next, and MIDI clock at 120 BPM (a tick every 1000 samples).
void runBlocks (benchmark::State& state, bool playing)
{
    const auto processor = makeProcessor ((int) state.range (0));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    const auto tick = juce::MidiMessage::midiClock();
    int64_t block = 0;

    const RealTimeFactor realTime (state);
    for (auto _ : state)
    {
        midi.clear();
        if (playing)
        {
            if (block % 25 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (block / 25 * 5) % 24, (juce::uint8) 100), 0);

            const auto start = block * blockSize;
            for (auto t = (start + 999) / 1000 * 1000; t < start + blockSize; t += 1000)
                midi.addEvent (tick, (int) (t - start));
        }

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }
}

void BM_ProgramIdle (benchmark::State& state)
{
    runBlocks (state, false);
}

void BM_ProgramPlaying (benchmark::State& state)
{
    runBlocks (state, true);
}

// The default rack, then programs across the factory table's sections.
void programList (benchmark::internal::Benchmark* benchmark)
{
    for (const int program : { defaultRack, 0, 8, 16, 24, 32, 48, 64, 80, 96, 111 })
        benchmark->Arg (program);
}

BENCHMARK (BM_ProgramIdle)->Apply (programList)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ProgramPlaying)->Apply (programList)->Unit (benchmark::kMicrosecond);

// Resident set in bytes, from /proc/self/status (Linux); 0 when it cannot be read.
double residentBytes()
{
    double kilobytes = 0.0;
    if (auto* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof line, status) != nullptr)
            if (std::strncmp (line, "VmRSS:", 6) == 0)
                kilobytes = std::atof (line + 6);
        std::fclose (status);
    }
    return kilobytes * 1024.0;
}

// The resident memory of the whole program with one processor holding the default rack,
// prepared at the rate given (Hz), and how much of it the processor added.
void BM_MemoryAfterPrepare (benchmark::State& state)
{
    for (auto _ : state)
    {
        const double before = residentBytes();
        auto processor = std::make_unique<TulvexProcessor>();
        processor->prepareToPlay ((double) state.range (0), blockSize);
        state.counters["rss_MB"] = residentBytes() / 1.0e6;
        state.counters["processor_MB"] = (residentBytes() - before) / 1.0e6;
        processor.reset();
    }
}
BENCHMARK (BM_MemoryAfterPrepare)
    ->Arg (48000)
    ->Arg (96000)
    ->Arg (192000)
    ->Iterations (1)
    ->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (argc, argv);
}
