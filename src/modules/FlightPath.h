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

// Dual step sequencer: channels A and B, each with up to 16 stages, its own clock and clock
// input, gate length, per-stage play switches, glide and a scale quantiser.
class FlightPath : public Module
{
public:
    static constexpr const char* typeKey = "seq";
    static constexpr int numChannels = 2;
    static constexpr int numStages = 16;

    // Channel tags that follow the instance key in every parameter ID ("seqA.rate", "seq2B.s16").
    static constexpr std::array<const char*, numChannels> channelLetters { "A", "B" };

    enum InputId : int
    {
        clkA,
        clkB,
        numInputIds
    };
    enum OutputId : int
    {
        cvA,
        pulseA,
        cvB,
        pulseB,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "clkA", PortKind::gate },
        { "clkB", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "cvA", PortKind::cv },
        { "pulseA", PortKind::gate },
        { "cvB", PortKind::cv },
        { "pulseB", PortKind::gate },
    } };

    // Rows of one channel in SequencerKnobId order, suffixes without the channel letter.
    static const ParameterRows& channelRows();

    // Made in a later layout pass, after every sequencer's channel rows; per channel as well.
    static const ParameterRow& gateRow();
    static const ParameterRows& playRows();

    // Gate samples of a stage the sequence has just advanced to (the shared stageGateSamples
    // rule, which Orbit steps by too); any thread.
    static int32_t stageGateSamples (float gatePercent, double stepLength, int32_t triggerSamples) noexcept
    {
        return tulvex::stageGateSamples (gatePercent, stepLength, triggerSamples);
    }

    FlightPath (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets both channels as a reset request does and sets the trigger length for the rate.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    // Each channel's current step 0..15 at the end of the last block, for the stage lamps.
    std::array<std::atomic<int32_t>, numChannels> stepDisplay {};

    // Any thread raises it; the next block consumes it and restarts both channels.
    std::atomic<bool> resetRequest { false };

private:
    // One channel's sequencing state (audio thread only) and its raw parameter values, read
    // once per block.
    struct Channel : SequencerPlayhead
    {
        SequencerKnobs<numStages> knobs;
    };

    void processChannel (Channel& channel, int channelIndex, int numSamples) noexcept;

    std::array<Channel, numChannels> channels;

    int32_t triggerSamples = triggerSamplesLongDefault; // 5 ms in samples
};

} // namespace tulvex
