#pragma once

#include "engine/Module.h"
#include "dsp/StereoMixer.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Six-channel stereo mixer in volts: per-channel level and equal-power pan (pan CV on channels
// 1 and 2), a preamp on channel 1, a master level and an envelope-follower output.
class Conflux : public Module
{
public:
    static constexpr const char* typeKey = "mix";
    static constexpr int numChannels = StereoMixer::numChannels;

    enum InputId : int
    {
        in1,
        in2,
        in3,
        in4,
        in5,
        in6,
        panCv1,
        panCv2,
        numInputIds
    };
    enum OutputId : int
    {
        outL,
        outR,
        env,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in1", PortKind::audio },
        { "in2", PortKind::audio },
        { "in3", PortKind::audio },
        { "in4", PortKind::audio },
        { "in5", PortKind::audio },
        { "in6", PortKind::audio },
        { "panCv1", PortKind::cv },
        { "panCv2", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "outL", PortKind::audio },
        { "outR", PortKind::audio },
        { "env", PortKind::cv },
    } };

    // Rows of one channel in ChannelParamId order; the ID is key + channel number (1..6) +
    // suffix ("mixA1.level"). The words begin with a blank: the display name puts them right
    // after the channel number.
    enum ChannelParamId : int
    {
        level,
        pan,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    // Rows of the whole instance in ParamId order, after all channel rows; ID = key + suffix
    // ("mixA.master").
    enum ParamId : int
    {
        preampGain,
        master,
        numParamIds
    };
    static const ParameterRows& instanceRows();

    Conflux (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Clears the envelope and sets its coefficient for the new rate.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Lights 0..1 of the six inputs and the two outputs, written once per block; audio thread
    // writes, editor reads.
    std::array<std::atomic<float>, numChannels> channelLights {};
    std::atomic<float> leftLight { 0.0f };
    std::atomic<float> rightLight { 0.0f };

private:
    // The mix and its envelope follower; audio thread only, reset only by prepare.
    StereoMixer mixer;

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
