#pragma once

#include "engine/Module.h"
#include "dsp/ModuleRules.h"
#include "modules/ParameterRow.h"
#include "modules/SequencerChannel.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// Twelve-stage circular sequencer, one channel: a FlightPath channel with voltage control of
// its rate, glide and number of stages.
// Its one channel's playhead is a private base, so the sequencing code reads its fields directly.
class Orbit : public Module, private SequencerPlayhead
{
public:
    static constexpr const char* typeKey = "rot";
    static constexpr int numStages = 12;

    enum InputId : int
    {
        clk,
        rateCv,
        glideCv,
        stagesCv,
        numInputIds
    };
    enum OutputId : int
    {
        cvOut,
        pulseOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "clk", PortKind::gate },
        { "rate", PortKind::cv },
        { "glide", PortKind::cv },
        { "stages", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "cv", PortKind::cv },
        { "pulse", PortKind::gate },
    } };

    // Rows in SequencerKnobId order; ID = key + suffix ("rotA.rate").
    static const ParameterRows& parameterRows();

    // Made in a later layout pass, after every sequencer's main rows.
    static const ParameterRow& gateRow();
    static const ParameterRows& playRows();

    Orbit (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Restarts the sequence and sets the trigger length for the rate.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    std::atomic<int32_t> stepDisplay { 0 }; // current step 0..11 at the end of the last block

    // Any thread raises it; the next block consumes it and restarts the sequence.
    std::atomic<bool> resetRequest { false };

private:
    int32_t triggerSamples = triggerSamplesLongDefault; // 5 ms in samples

    // Raw parameter values, read once per block on the audio thread.
    SequencerKnobs<numStages> knobs;
};

} // namespace tulvex
