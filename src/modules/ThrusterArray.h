#pragma once

#include "engine/Module.h"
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

    // Rows of one channel; the ID is key + channel number (1..4) + suffix ("envA1.attack").
    static const ParameterRows& channelRows();

    ThrusterArray (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Audio thread.
    void process (int numSamples) override;

    // Non-owning, null until the processor points it at IoBus::tempoRatio; read once per block.
    const std::atomic<float>* tempoRatio = nullptr;

    // Each envelope's level 0..1 at the end of the last block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> ledLevels {};

    struct Envelope
    {
        int32_t stage = 0; // 0 idle, 1 attack, 2 sustain, 3 decay
        float level = 0.0f; // 0..1, the output is level * 10 V
        bool gateWasHigh = false;
    };

    // Audio thread only. Nothing but the envelopes' own cycle resets them, not even prepare.
    std::array<Envelope, numChannels> envelopes {};

    // True while the channel's PULSE button is held; the panel writes on the message thread.
    std::array<std::atomic<bool>, numChannels> manualGate {};

private:
    std::array<std::atomic<float>*, numChannels> attack {};
    std::array<std::atomic<float>*, numChannels> decay {};
    std::array<std::atomic<float>*, numChannels> mode {};
};

} // namespace tulvex
