#pragma once

#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include "dsp/TrapezoidalSvf.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Triple morphing filter: three state-variable filters, each morphing from lowpass through
// bandpass to highpass, with an exponential frequency CV and a soft-clipped output level.
class Prism : public Module
{
public:
    static constexpr const char* typeKey = "flt";
    static constexpr int numChannels = 3;

    enum InputId : int
    {
        in1,
        in2,
        in3,
        cv1, // frequency, 1.2 V per octave
        cv2,
        cv3,
        numInputIds
    };
    enum OutputId : int
    {
        out1,
        out2,
        out3,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in1", PortKind::audio },
        { "in2", PortKind::audio },
        { "in3", PortKind::audio },
        { "cv1", PortKind::cv },
        { "cv2", PortKind::cv },
        { "cv3", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "out1", PortKind::audio },
        { "out2", PortKind::audio },
        { "out3", PortKind::audio },
    } };

    // Rows of one channel, in ChannelParamId order; the ID is key + channel number (1..3) + suffix
    // ("fltA1.freq").
    enum ChannelParamId : int
    {
        freq,
        q,
        lev,
        morph,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    Prism (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Peak light of each channel, 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numChannels> lights {};

private:
    // Integrator states (ic1, ic2) of each channel; reset only by prepare.
    std::array<TrapezoidalSvf, numChannels> filters {};

    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> channelParams {};
};

} // namespace tulvex
