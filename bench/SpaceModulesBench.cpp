// One 512-sample block at 48 kHz of the delay, the reverb and the frequency shifter, every input
// fed, default knobs (the delay's time CVs sweep, so its reads are fractional and gliding).

#include "engine/ParameterLayout.h"
#include "modules/Doppler.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <benchmark/benchmark.h>
#include <cmath>

namespace
{

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A processor with no behaviour, owning the parameter state the module binds to.
class HostStub : public juce::AudioProcessor
{
public:
    HostStub() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "bench"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// The module of type M with key `key` on a state holding its rows, prepared, inputs filled with
// audio-rate signals (a 5 V sine on audio jacks, a slow ±2 V sweep on CV jacks).
template <typename M>
struct Bench
{
    Bench (const char* key, const char* displayPrefix) :
        state (host, nullptr, "PARAMS", layout (key, displayPrefix)), module (state, key)
    {
        module.prepare (sampleRate, blockSize);

        for (size_t k = 0; k < module.inputs.size(); ++k)
        {
            const bool audio = module.inputs[k].kind == tulvex::PortKind::audio;
            for (int i = 0; i < blockSize; ++i)
                module.inputs[k].buffer[(size_t) i] =
                    audio ? 5.0f * std::sin (0.0573f * (float) (i * (int) (k + 1)))
                          : 2.0f * std::sin (0.0123f * (float) i);
        }
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout (const char* key, const char* displayPrefix)
    {
        tulvex::ParameterList list;
        for (const auto& row : M::parameterRows())
            tulvex::addParameterRow (list, key + row.suffix, displayPrefix + row.word, row, row.defaultValue);
        return { list.begin(), list.end() };
    }

    HostStub host;
    juce::AudioProcessorValueTreeState state;
    M module;
};

template <typename M>
void runBlocks (benchmark::State& loop, Bench<M>& bench)
{
    juce::ScopedNoDenormals noDenormals; // as in the audio callback

    for (auto _ : loop)
    {
        bench.module.process (blockSize);
        benchmark::DoNotOptimize (bench.module.outputs[0].buffer.data());
        benchmark::ClobberMemory();
    }
}

void TimeRiftBlock (benchmark::State& loop)
{
    Bench<tulvex::TimeRift> bench ("dlyA", "Time Rift A ");
    runBlocks (loop, bench);
}

void VoidChamberBlock (benchmark::State& loop)
{
    Bench<tulvex::VoidChamber> bench ("revA", "Void Chamber A ");
    runBlocks (loop, bench);
}

void DopplerBlock (benchmark::State& loop)
{
    Bench<tulvex::Doppler> bench ("shfA", "Doppler A ");
    runBlocks (loop, bench);
}

} // namespace

BENCHMARK (TimeRiftBlock);
BENCHMARK (VoidChamberBlock);
BENCHMARK (DopplerBlock);

BENCHMARK_MAIN();
