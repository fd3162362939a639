#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <vector>

namespace tulvex
{

// The rack's output stage: four audio inputs with level and equal-power pan into a stereo pair,
// soft-clipped through a master gain. No output ports: the audio callback copies leftBuffer and
// rightBuffer to the host.
class Bridge : public Module
{
public:
    static constexpr const char* typeKey = "out";
    static constexpr int numChannels = 4;

    enum InputId : int
    {
        in1,
        in2,
        in3,
        in4,
        level1,
        level2,
        level3,
        level4,
        pan1,
        pan2,
        pan3,
        pan4,
        numInputIds
    };
    enum OutputId : int
    {
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in1", PortKind::audio },
        { "in2", PortKind::audio },
        { "in3", PortKind::audio },
        { "in4", PortKind::audio },
        { "level1", PortKind::cv },
        { "level2", PortKind::cv },
        { "level3", PortKind::cv },
        { "level4", PortKind::cv },
        { "pan1", PortKind::cv },
        { "pan2", PortKind::cv },
        { "pan3", PortKind::cv },
        { "pan4", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts {};

    // Per-channel parameter handles, indexed in the order of channelRows().
    enum ChannelParam : int
    {
        lev,
        pan,
        numChannelParams
    };

    // The rows of one channel. The channel number 1..4 is appended to the suffix ("out.lev1");
    // the defaults differ per channel (defaultFor), and each row holds channel 1's.
    static const ParameterRows& channelRows();

    // ".master", after the channel rows.
    static const ParameterRows& instanceRows();

    // Default of a channel row (".lev" or ".pan") on channel 1..4; the row's default otherwise.
    static float defaultFor (const juce::String& suffix, int channel);

    explicit Bridge (juce::AudioProcessorValueTreeState& state);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // The block's stereo output, ±1 full scale, maxBlockSize samples each. Written by process and
    // read by the audio callback right after the graph pass: both on the audio thread.
    std::vector<float> leftBuffer;
    std::vector<float> rightBuffer;

    // Output meters 0..1; audio thread writes once per block, the editor's display timer reads.
    std::atomic<float> meterLeft { 0.0f };
    std::atomic<float> meterRight { 0.0f };

    // Raw parameter values, bound once here and read once per block on the audio thread.
    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
    std::atomic<float>* master = nullptr;
};

} // namespace tulvex
