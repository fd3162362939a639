#pragma once

#include "dsp/ModuleRules.h"
#include "dsp/SequencerPlayhead.h"
#include "modules/ParameterRow.h"

#include <array>
#include <atomic>

namespace tulvex
{

// What a FlightPath channel and an Orbit share: the rows of one sequencer channel and the raw
// parameter values they are bound to. Their stepping is the SequencerPlayhead block.

// ".rate" ".steps" ".glide" ".run" ".root" ".scale" ".quant", then the stage voltages ".s1"..
ParameterRows sequencerChannelRows (int numStages);

// ".gate": percent of a step; 0 gives a fixed 5 ms trigger.
ParameterRow sequencerGateRow();

// ".play1".. : the per-stage play switches, on by default.
ParameterRows sequencerPlayRows (int numStages);

// Binds a ".play" switch; null when the layout lacks it (a state older than the switches),
// and a null switch plays. Message thread, at construction.
std::atomic<float>* bindPlaySwitch (juce::AudioProcessorValueTreeState& state, const juce::String& id);

// The rows of sequencerChannelRows in order; the stage voltages follow from firstStageKnob.
enum SequencerKnobId : int
{
    rateKnob,  // steps per second
    stepsKnob, // stages
    glideKnob, // seconds
    runKnob,
    rootKnob,
    scaleKnob,
    quantKnob,
    firstStageKnob
};

template <size_t numStages>
struct SequencerKnobs
{
    static constexpr size_t numKnobs = (size_t) firstStageKnob + numStages;

    std::array<std::atomic<float>*, numKnobs> knobs {};  // by SequencerKnobId
    std::atomic<float>* gate = nullptr;                  // percent of a step; 0 = fixed trigger
    std::array<std::atomic<float>*, numStages> plays {}; // null: the switch is missing, the stage plays

    // Binds a channel's rows (sequencerChannelRows, sequencerGateRow and sequencerPlayRows, as
    // the type made them) under prefix ("seqA", "rotB"). Message thread, at construction.
    void bind (juce::AudioProcessorValueTreeState& state, const juce::String& prefix, const ParameterRows& channelRows,
               const ParameterRow& gateRow, const ParameterRows& playRows)
    {
        bindRows (knobs, state, prefix, { &channelRows });
        gate = bindParameter (state, prefix + gateRow.suffix);

        jassert (playRows.size() == numStages);
        for (size_t s = 0; s < numStages && s < playRows.size(); ++s)
            plays[s] = bindPlaySwitch (state, prefix + playRows[s].suffix);
    }

    // Audio thread: a knob's raw value.
    float load (SequencerKnobId id) const noexcept { return knobs[(size_t) id]->load(); }

    // Audio thread, once per block: each stage's target volts (quantised to the channel's scale
    // when it quantises) and whether it plays.
    void readStages (std::array<float, numStages>& targets, std::array<bool, numStages>& playing) const noexcept
    {
        const bool quantize = load (quantKnob) > 0.5f;
        const float scaleValue = load (scaleKnob);
        const float rootValue = load (rootKnob);

        for (size_t s = 0; s < numStages; ++s)
        {
            const float volts = knobs[(size_t) firstStageKnob + s]->load();
            targets[s] = quantize ? quantizeToScale (volts, scaleValue, rootValue) : volts;
            playing[s] = plays[s] == nullptr || plays[s]->load() > 0.5f;
        }
    }
};

} // namespace tulvex
