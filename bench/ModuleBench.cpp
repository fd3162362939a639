// One 512-sample block at 48 kHz per module type with real DSP, every input fed.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"
#include "modules/Bridge.h"
#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "modules/WaveformReactor.h"

#include <cmath>
#include <memory>

namespace
{

using tulvex::bench::blockSize;
using tulvex::bench::RealTimeFactor;
using tulvex::bench::sampleRate;

// The modules live in a processor so their parameters exist; made and dropped by main, inside
// JUCE's lifetime.
std::unique_ptr<TulvexProcessor> rack;

TulvexProcessor& processor()
{
    return *rack;
}

// Fills every input once as a patch would: CVs within a volt of 0 V (so pitch stays near
// middle C), audio sines, 10 V gates that open and close about twice a block. Modules never
// write their inputs, so every timed block reads the same signals.
void feedInputs (tulvex::Module& module)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;

    for (size_t j = 0; j < module.inputs.size(); ++j)
    {
        auto& input = module.inputs[j];
        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) i / sampleRate;
            float value = 0.0f;
            switch (input.kind)
            {
                case tulvex::PortKind::audio: value = (float) (5.0 * std::sin (twoPi * 220.0 * (j + 1) * t)); break;
                case tulvex::PortKind::gate: value = std::fmod (t * 200.0, 1.0) < 0.5 ? 10.0f : 0.0f; break;
                case tulvex::PortKind::cv: value = (float) (0.6 * std::sin (twoPi * 2.0 * t)); break;
            }
            input.buffer[(size_t) i] = value;
        }
    }
}

void runModule (benchmark::State& state, tulvex::Module& module)
{
    module.prepare (sampleRate, blockSize);
    feedInputs (module);

    const RealTimeFactor realTime (state);
    tulvex::bench::timeBlocks (state, module);
}

void BM_WaveformReactor (benchmark::State& state)
{
    runModule (state, *processor().modulePointers.osc[0]);
}
BENCHMARK (BM_WaveformReactor)->Unit (benchmark::kMicrosecond);

void BM_ThrusterArray (benchmark::State& state)
{
    runModule (state, *processor().modulePointers.env[0]);
}
BENCHMARK (BM_ThrusterArray)->Unit (benchmark::kMicrosecond);

// Every channel cycling through short attacks and decays with both time CVs moving, so every
// sample of every channel makes its stage's exponential.
void BM_ThrusterArrayCostliest (benchmark::State& state)
{
    tulvex::test::ModuleRig<tulvex::ThrusterArray> rig ("envA", sampleRate, blockSize);
    for (int c = 1; c <= tulvex::ThrusterArray::numChannels; ++c)
    {
        rig.set (juce::String (c) + ".mode", (float) tulvex::AttackDecayEnvelope::cyclic);
        rig.set (juce::String (c) + ".attack", 0.002f);
        rig.set (juce::String (c) + ".decay", 0.004f);
    }
    runModule (state, rig.module);
}
BENCHMARK (BM_ThrusterArrayCostliest)->Unit (benchmark::kMicrosecond);

void BM_IrisGate (benchmark::State& state)
{
    runModule (state, *processor().modulePointers.lpg[0]);
}
BENCHMARK (BM_IrisGate)->Unit (benchmark::kMicrosecond);

// Every channel in gate mode, as in the slow factory programs: no filter pass.
void BM_IrisGateGates (benchmark::State& state)
{
    tulvex::test::ModuleRig<tulvex::IrisGate> rig ("lpgA", sampleRate, blockSize);
    for (int c = 1; c <= tulvex::IrisGate::numChannels; ++c)
    {
        rig.set (juce::String (c) + ".mode", (float) tulvex::dsp::LowPassGate::gate);
        rig.set (juce::String (c) + ".level", 3.0f);
    }
    feedInputs (rig.module);
    const RealTimeFactor realTime (state);
    tulvex::bench::timeBlocks (state, rig.module);
}
BENCHMARK (BM_IrisGateGates)->Unit (benchmark::kMicrosecond);

void BM_Bridge (benchmark::State& state)
{
    runModule (state, *processor().modulePointers.bridge);
}
BENCHMARK (BM_Bridge)->Unit (benchmark::kMicrosecond);

// The Translator's whole block: incoming notes and clock, the voltages, and MIDI out from its
// fed inputs into a pre-sized host buffer.
void BM_Translator (benchmark::State& state)
{
    auto& translator = *processor().modulePointers.translator;
    translator.prepare (sampleRate, blockSize);

    const auto on = juce::MidiMessage::noteOn (1, 64, (juce::uint8) 100);
    const auto off = juce::MidiMessage::noteOff (1, 64);
    const auto tick = juce::MidiMessage::midiClock();
    juce::MidiBuffer hostMidi;
    hostMidi.ensureSize (8192);
    feedInputs (translator);
    int64_t block = 0;

    const RealTimeFactor realTime (state);
    for (auto _ : state)
    {
        hostMidi.clear();
        translator.handleMidiMessage (block % 2 == 0 ? on : off, 0);
        translator.handleMidiMessage (tick, 100);
        translator.handleMidiMessage (tick, 400);
        translator.process (blockSize);
        translator.generateMidiOutput (hostMidi, blockSize);
        benchmark::DoNotOptimize (hostMidi.data.getRawDataPointer());
        ++block;
    }
}
BENCHMARK (BM_Translator)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    return tulvex::bench::runWithJuce (
        argc, argv, [] { rack = std::make_unique<TulvexProcessor>(); }, [] { rack.reset(); });
}
