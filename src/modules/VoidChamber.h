#pragma once

#include "dsp/FeedbackReverb.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Stereo reverb: pre-delay and four diffusers into an eight-line feedback delay network with
// damping, a reverberation-time decay, a size control and slow line modulation.
class VoidChamber : public Module
{
public:
    static constexpr const char* typeKey = "rev";

    enum InputId : int
    {
        inL,
        inR,
        numInputIds
    };
    enum OutputId : int
    {
        outL,
        outR,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "inL", PortKind::audio },
        { "inR", PortKind::audio },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "outL", PortKind::audio },
        { "outR", PortKind::audio },
    } };

    // Rows in ParamId order; ID = key + suffix ("revA.decay").
    enum ParamId : int
    {
        preDelay,
        size,
        decay,
        damp,
        diffusion,
        modulation,
        mix,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    static constexpr int numLines = dsp::FeedbackReverb::numLines;
    static constexpr int numDiffusers = dsp::FeedbackReverb::numDiffusers;

    // Network line lengths at size 1, in seconds, and diffuser lengths in milliseconds.
    static constexpr const std::array<float, numLines>& lineSeconds = dsp::FeedbackReverb::lineSeconds;
    static constexpr const std::array<double, numDiffusers>& diffuserMilliseconds =
        dsp::FeedbackReverb::diffuserMilliseconds;

    // A network line: a power-of-two ring with a cubic read (8 samples until prepared).
    using DelayLine = CubicDelayLine;

    // A diffuser: an allpass around a plain delay of `length` samples, wrapped by comparison.
    using Allpass = dsp::FeedbackReverb::Allpass;

    VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Sizes and clears every buffer for the new rate (allocates): pre-delay 0.3 s, lines 0.25 s;
    // while the rate buffers are released they stay at their minimum.
    void prepare (double newSampleRate, int maxBlockSize) override;

    size_t rateBufferSamples() const noexcept override;

    // Audio thread.
    void process (int numSamples) override;

    // Wet-output light 0..1, written once per block; audio thread writes, editor reads.
    std::atomic<float> light { 0.0f };

protected:
    void sizeRateBuffers() override;

private:
    // The pre-delay, the diffusers, the network lines and their damping, the modulation phase and
    // the smoothed size; buffers are sized on the message thread only (prepare,
    // sizeRateBuffers), audio thread after that.
    dsp::FeedbackReverb reverb;

    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
