#pragma once

#include "dsp/UtilityChannel.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Four-channel utility bay: each channel is an attenuverter, slew limiter, AR envelope, VCA or
// LFO set by two general knobs. Channels 1-2 carry CV, channels 3-4 audio.
class Bulkhead : public Module
{
public:
    static constexpr const char* typeKey = "mm";
    static constexpr int numChannels = 4;

    // Channel by channel; input and modulation input alternate. Channels 3 and 4 pass audio.
    enum InputId : int
    {
        in1,
        mod1,
        in2,
        mod2,
        in3,
        mod3,
        in4,
        mod4,
        numInputIds
    };
    enum OutputId : int
    {
        out1,
        out2,
        out3,
        out4,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in1", PortKind::cv },
        { "mod1", PortKind::cv },
        { "in2", PortKind::cv },
        { "mod2", PortKind::cv },
        { "in3", PortKind::audio },
        { "mod3", PortKind::cv },
        { "in4", PortKind::audio },
        { "mod4", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "out1", PortKind::cv },
        { "out2", PortKind::cv },
        { "out3", PortKind::audio },
        { "out4", PortKind::audio },
    } };

    // Each channel's jacks, channel 1 first.
    static constexpr std::array<InputId, numChannels> channelInputs { in1, in2, in3, in4 };
    static constexpr std::array<InputId, numChannels> channelMods { mod1, mod2, mod3, mod4 };

    // Rows of one channel, in ChannelParamId order; the ID is key + channel number (1..4) + suffix
    // ("mmA1.type").
    enum ChannelParamId : int
    {
        type,
        k1,
        k2,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    // The channel types, as the ".type" choice indices; any value above lfo is an LFO too.
    enum Type
    {
        atten = dsp::UtilityChannel::atten,
        slew = dsp::UtilityChannel::slew,
        attackRelease = dsp::UtilityChannel::attackRelease,
        vca = dsp::UtilityChannel::vca,
        lfo = dsp::UtilityChannel::lfo
    };

    Bulkhead (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Clears level, phase and envelope of every channel; the last type is kept.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Output light of each channel, 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};

private:
    // Per-channel level, phase, envelope and last type, audio thread only; cleared by prepare and
    // when the channel's type changes.
    std::array<dsp::UtilityChannel::State, numChannels> channels {};

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
