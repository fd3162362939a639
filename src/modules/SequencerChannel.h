#pragma once

#include "dsp/ModuleRules.h"
#include "modules/ParameterRow.h"

#include <array>
#include <atomic>

namespace tulvex
{

// What a FlightPath channel and an Orbit share: the rows of one sequencer channel and the raw
// parameter values they are bound to.

// ".rate" ".steps" ".glide" ".run" ".root" ".scale" ".quant", then the stage voltages ".s1"..
ParameterRows sequencerChannelRows (int numStages);

// ".gate": percent of a step; 0 gives a fixed 5 ms trigger.
ParameterRow sequencerGateRow();

// ".play1".. : the per-stage play switches, on by default.
ParameterRows sequencerPlayRows (int numStages);

// Binds a ".play" switch; null when the layout lacks it (a state older than the switches),
// and a null switch plays. Message thread, at construction.
std::atomic<float>* bindPlaySwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id);

// Where a sequencer channel stands: clock, step, glided output and the clock input's edges.
// Audio thread only.
struct SequencerPlayhead
{
    float phase = 0.0f; // internal clock, 0..1
    float cv = 0.0f;    // glided output, volts
    bool startPending = true;
    int32_t step = 0;          // current stage
    int32_t gateCountdown = 0; // samples of gate left
    bool clockWasHigh = false;
    int32_t samplesSinceClock = 0; // at most 120 s of samples
    bool clockSeen = false;

    // Back to the starting state: stage 1, clock at 0, no gate, no clock edge seen.
    void restart() noexcept { *this = SequencerPlayhead(); }
};

template <size_t numStages>
struct SequencerKnobs
{
    std::atomic<float>* rate = nullptr;  // steps per second
    std::atomic<float>* gate = nullptr;  // percent of a step; 0 = fixed trigger
    std::atomic<float>* steps = nullptr; // stages
    std::atomic<float>* glide = nullptr; // seconds
    std::atomic<float>* run = nullptr;
    std::atomic<float>* root = nullptr;
    std::atomic<float>* scale = nullptr;
    std::atomic<float>* quant = nullptr;
    std::array<std::atomic<float>*, numStages> stages {};
    std::array<std::atomic<float>*, numStages> plays {}; // null: the switch is missing, the stage plays

    // Binds the rows of sequencerChannelRows, sequencerGateRow and sequencerPlayRows under
    // prefix ("seqA", "rotB"). Message thread, at construction.
    void bind (juce::AudioProcessorValueTreeState& state, const juce::String& prefix)
    {
        rate = bindParameter (state, prefix + ".rate");
        gate = bindParameter (state, prefix + ".gate");
        steps = bindParameter (state, prefix + ".steps");
        glide = bindParameter (state, prefix + ".glide");
        run = bindParameter (state, prefix + ".run");
        root = bindParameter (state, prefix + ".root");
        scale = bindParameter (state, prefix + ".scale");
        quant = bindParameter (state, prefix + ".quant");

        for (size_t s = 0; s < numStages; ++s)
        {
            stages[s] = bindParameter (state, prefix + ".s" + juce::String (s + 1));
            plays[s] = bindPlaySwitch (state, prefix + ".play" + juce::String (s + 1));
        }
    }

    // Audio thread, once per block: each stage's target volts (quantised to the channel's scale
    // when it quantises) and whether it plays.
    void readStages (std::array<float, numStages>& targets, std::array<bool, numStages>& playing) const noexcept
    {
        const bool quantize = quant->load() > 0.5f;
        const float scaleValue = scale->load();
        const float rootValue = root->load();

        for (size_t s = 0; s < numStages; ++s)
        {
            const float volts = stages[s]->load();
            targets[s] = quantize ? quantizeToScale (volts, scaleValue, rootValue) : volts;
            playing[s] = plays[s] == nullptr || plays[s]->load() > 0.5f;
        }
    }
};

} // namespace tulvex
