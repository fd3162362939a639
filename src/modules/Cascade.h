#pragma once

#include "engine/Module.h"
#include "dsp/LadderFilter.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Dual four-pole ladder filter, channels A and B, with lowpass, bandpass, highpass and notch
// responses and CV on cutoff, resonance and drive.
class Cascade : public Module
{
public:
    static constexpr const char* typeKey = "cas";
    static constexpr int numChannels = 2;

    enum InputId : int
    {
        inA,
        inB,
        cutoffA,
        cutoffB,
        resonanceA,
        resonanceB,
        driveA,
        driveB,
        numInputIds
    };
    enum OutputId : int
    {
        outA,
        outB,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "inA", PortKind::audio },
        { "inB", PortKind::audio },
        { "cutoffA", PortKind::cv },
        { "cutoffB", PortKind::cv },
        { "resonanceA", PortKind::cv },
        { "resonanceB", PortKind::cv },
        { "driveA", PortKind::cv },
        { "driveB", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "outA", PortKind::audio },
        { "outB", PortKind::audio },
    } };

    // Rows of one channel, in ChannelParamId order; the ID puts the channel number (1 or 2)
    // between the instance key and the suffix ("casA1.cutoff").
    enum ChannelParamId : int
    {
        cutoff,
        resonance,
        drive,
        cv,
        level,
        mode,
        numChannelParams
    };
    static const ParameterRows& channelRows();

    Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Raw parameter values per channel (A, B), bound once here and read once per block on the
    // audio thread.
    std::array<std::array<std::atomic<float>*, numChannelParams>, numChannels> params {};

private:
    // One ladder per channel, run at twice the sample rate; audio thread only after prepare.
    std::array<dsp::LadderFilter, numChannels> channels {};
};

} // namespace tulvex
