#pragma once

#include "engine/Module.h"
#include "dsp/QuadRouter.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Quad spatial router: each input sits at a point of the square field -1..1 (front is Y = +1,
// left is X = -1), moving on a circle that may rotate, and feeds the four corner outputs with
// constant-power gains.
class VectorField : public Module
{
public:
    static constexpr const char* typeKey = "rtr";
    static constexpr int numChannels = QuadRouter::numChannels;

    enum InputId : int
    {
        in1,
        in2,
        in3,
        in4,
        xcv1,
        xcv2,
        xcv3,
        xcv4,
        ycv1,
        ycv2,
        ycv3,
        ycv4,
        numInputIds
    };
    enum OutputId : int
    {
        frontL,
        frontR,
        rearL,
        rearR,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in1", PortKind::audio },
        { "in2", PortKind::audio },
        { "in3", PortKind::audio },
        { "in4", PortKind::audio },
        { "xcv1", PortKind::cv },
        { "xcv2", PortKind::cv },
        { "xcv3", PortKind::cv },
        { "xcv4", PortKind::cv },
        { "ycv1", PortKind::cv },
        { "ycv2", PortKind::cv },
        { "ycv3", PortKind::cv },
        { "ycv4", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "frontL", PortKind::audio },
        { "frontR", PortKind::audio },
        { "rearL", PortKind::audio },
        { "rearR", PortKind::audio },
    } };

    // Rows of one channel in ChannelParamId order; the ID is key + channel number (1..4) +
    // suffix ("rtrA1.angle"). Row defaults are channel 1's; defaultFor gives every channel's.
    enum ChannelParamId : int
    {
        level,
        angle,
        radius,
        rate,
        reverse,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    // The default of a channel row for channel 1..4: ".angle" starts the inputs a quarter turn
    // apart ((channel - 1) * 2.5); every other row has its table default.
    static float defaultFor (const juce::String& suffix, int channel);

    VectorField (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Returns every rotation to phase 0.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Per channel, at the end of the last block: light 0..1 and the point's X and Y (-1..1).
    // Audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};
    std::array<std::atomic<float>, numChannels> pointX {};
    std::array<std::atomic<float>, numChannels> pointY {};

private:
    // Each channel's rotation; audio thread only, reset only by prepare.
    QuadRouter router;

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
