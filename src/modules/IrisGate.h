#pragma once

#include "dsp/LowPassGate.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Quad low-pass gate: each channel opens for its level knob plus CV through a vactrol-like
// response and then scales (Gate), filters (Filter) or both (Combo) its input.
class IrisGate : public Module
{
public:
    static constexpr const char* typeKey = "lpg";
    static constexpr int numChannels = 4;

    enum InputId : int
    {
        in1,
        in2,
        in3,
        in4,
        cv1,
        cv2,
        cv3,
        cv4,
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
        { "in1", PortKind::audio },
        { "in2", PortKind::audio },
        { "in3", PortKind::audio },
        { "in4", PortKind::audio },
        { "cv1", PortKind::cv },
        { "cv2", PortKind::cv },
        { "cv3", PortKind::cv },
        { "cv4", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "out1", PortKind::audio },
        { "out2", PortKind::audio },
        { "out3", PortKind::audio },
        { "out4", PortKind::audio },
    } };

    // Rows of one channel, in ChannelParamId order; the ID is key + channel number (1..4) + suffix
    // ("lpgA1.level").
    enum ChannelParamId : int
    {
        level,
        mode,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    IrisGate (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Each channel's gate control 0..1 at the last sample of the last block; audio thread
    // writes, editor reads.
    std::array<std::atomic<float>, numChannels> openness {};

private:
    // Response and filter state of each channel; reset only by prepare.
    std::array<dsp::LowPassGate::Channel, numChannels> channels {};

    // Per-sample smoothing coefficients 1 - exp (-1 / (sr * T)), shared by the channels.
    dsp::LowPassGate::Coefficients coefficients {};

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
