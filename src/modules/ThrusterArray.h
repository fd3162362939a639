#pragma once

#include "engine/Module.h"
#include "dsp/AttackDecayEnvelope.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// Four envelope generators (Transient, Sustained, Cyclic), each with a gate input, attack and
// decay CVs and a 0..10 V output. Times follow the external-clock tempo ratio.
class ThrusterArray : public Module
{
public:
    static constexpr const char* typeKey = "env";
    static constexpr int numChannels = 4;

    enum InputId : int
    {
        trig1,
        trig2,
        trig3,
        trig4,
        attack1,
        attack2,
        attack3,
        attack4,
        decay1,
        decay2,
        decay3,
        decay4,
        numInputIds
    };
    enum OutputId : int
    {
        env1,
        env2,
        env3,
        env4,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "trig1", PortKind::gate },
        { "trig2", PortKind::gate },
        { "trig3", PortKind::gate },
        { "trig4", PortKind::gate },
        { "attack1", PortKind::cv },
        { "attack2", PortKind::cv },
        { "attack3", PortKind::cv },
        { "attack4", PortKind::cv },
        { "decay1", PortKind::cv },
        { "decay2", PortKind::cv },
        { "decay3", PortKind::cv },
        { "decay4", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "env1", PortKind::cv },
        { "env2", PortKind::cv },
        { "env3", PortKind::cv },
        { "env4", PortKind::cv },
    } };

    // Rows of one channel in ChannelParamId order; the ID is key + channel number (1..4) +
    // suffix ("envA1.attack").
    enum ChannelParamId : int
    {
        attack,
        decay,
        mode,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    ThrusterArray (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Audio thread.
    void process (int numSamples) override;

    // Non-owning, null until the processor points it at IoBus::tempoRatio; read once per block.
    const std::atomic<float>* tempoRatio = nullptr;

    // Each envelope's level 0..1 at the end of the last block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> ledLevels {};

    // stage (0 idle, 1 attack, 2 sustain, 3 decay), level 0..1 (the output is level x 10 V)
    // and gateWasHigh.
    using Envelope = AttackDecayEnvelope;

    // Audio thread only. Nothing but the envelopes' own cycle resets them, not even prepare.
    std::array<Envelope, numChannels> envelopes {};

    // True while the channel's PULSE button is held; the panel writes on the message thread.
    std::array<std::atomic<bool>, numChannels> manualGate {};

private:
    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
