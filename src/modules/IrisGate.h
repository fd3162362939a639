#pragma once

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
    // One channel's response and filter state; reset only by prepare.
    struct Channel
    {
        float stage1 = 0.0f; // fast response, 0..1
        float stage2 = 0.0f; // slow response, 0..1
        float z1 = 0.0f;     // first lowpass pole's integrator, volts
        float z2 = 0.0f;     // second lowpass pole's integrator, volts
    };

    std::array<Channel, numChannels> channels {};

    // Per-sample smoothing coefficients 1 - exp (-1 / (sr * T)), shared by the channels.
    float stage1Rise = 0.0f;
    float stage1Fall = 0.0f;
    float stage2Rise = 0.0f;
    float stage2Fall = 0.0f;

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
