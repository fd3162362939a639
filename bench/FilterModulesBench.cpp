// One 512-sample block at 48 kHz of each filter module, every input fed, default knobs. The
// CV inputs sweep, so Prism and Cascade recompute their coefficients every sample (their worst
// case), and Spectra's inputs are never quiet.

#include "engine/ParameterLayout.h"
#include "modules/Cascade.h"
#include "modules/Prism.h"
#include "modules/Spectra.h"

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

// Parameters of one instance: channel rows once per channel (ID key + channel + suffix), or the
// instance rows (ID key + suffix) when there are no channels.
juce::AudioProcessorValueTreeState::ParameterLayout layout (const juce::String& key, const juce::String& display,
                                                            const tulvex::ParameterRows& rows, int channels)
{
    tulvex::ParameterList list;

    if (channels == 0)
        for (const auto& row : rows)
            tulvex::addParameterRow (list, key + row.suffix, display + " " + row.word, row, row.defaultValue);

    for (int c = 1; c <= channels; ++c)
        for (const auto& row : rows)
            tulvex::addParameterRow (list, key + juce::String (c) + row.suffix,
                                     display + juce::String (c) + " " + row.word, row, row.defaultValue);

    return { list.begin(), list.end() };
}

// The module prepared on its own state, inputs filled as a patch would: 5 V sines of distinct
// frequencies on audio jacks, a ±2 V sweep on CV jacks.
template <typename M>
struct Bench
{
    Bench (const char* key, const char* display, const tulvex::ParameterRows& rows, int channels) :
        state (host, nullptr, "PARAMS", layout (key, display, rows, channels)), module (state, key)
    {
        module.prepare (sampleRate, blockSize);

        for (size_t k = 0; k < module.inputs.size(); ++k)
        {
            const bool audio = module.inputs[k].kind == tulvex::PortKind::audio;
            for (int i = 0; i < blockSize; ++i)
                module.inputs[k].buffer[(size_t) i] = audio ? 5.0f * std::sin (0.0573f * (float) (i * (int) (k + 1)))
                                                            : 2.0f * std::sin (0.0123f * (float) i);
        }
    }

    void run (benchmark::State& loop)
    {
        juce::ScopedNoDenormals noDenormals; // as in the audio callback

        for (auto _ : loop)
        {
            module.process (blockSize);
            benchmark::DoNotOptimize (module.outputs[0].buffer.data());
            benchmark::ClobberMemory();
        }
    }

    HostStub host;
    juce::AudioProcessorValueTreeState state;
    M module;
};

void PrismBlock (benchmark::State& loop)
{
    Bench<tulvex::Prism> bench ("fltA", "Prism A", tulvex::Prism::channelRows(), tulvex::Prism::numChannels);
    bench.run (loop);
}

void CascadeBlock (benchmark::State& loop)
{
    Bench<tulvex::Cascade> bench ("casA", "Cascade A", tulvex::Cascade::channelRows(),
                                  tulvex::Cascade::numChannels);
    bench.run (loop);
}

void SpectraBlock (benchmark::State& loop)
{
    Bench<tulvex::Spectra> bench ("spcA", "Spectra A", tulvex::Spectra::parameterRows(), 0);
    bench.run (loop);
}

} // namespace

BENCHMARK (PrismBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (CascadeBlock)->Unit (benchmark::kMicrosecond);
BENCHMARK (SpectraBlock)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
