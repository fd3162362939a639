#pragma once

#include "dsp/DualDelay.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Dual delay: two lines with their own times and time CVs, shared feedback with cross feed or
// ping-pong, damped feedback, quadrature time modulation and tempo-synced times.
class TimeRift : public Module
{
public:
    static constexpr const char* typeKey = "dly";

    enum InputId : int
    {
        inA,
        inB,
        tcvA, // time of A
        tcvB, // time of B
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
        { "tcvA", PortKind::cv },
        { "tcvB", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "outA", PortKind::audio },
        { "outB", PortKind::audio },
    } };

    // Rows in ParamId order; ID = key + suffix ("dlyA.timeA").
    enum ParamId : int
    {
        timeA,
        timeB,
        feedback,
        crossFeed,
        damp,
        modRate,
        modDepth,
        mix,
        sync,
        pingPong,
        tempo,
        divisionA,
        divisionB,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    TimeRift (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Sizes both lines for 3 s at the new rate (allocates) and clears them, or keeps them at
    // their minimum while the rate buffers are released; glided times start at the "Time A" and
    // "Time B" knobs.
    void prepare (double newSampleRate, int maxBlockSize) override;

    size_t rateBufferSamples() const noexcept override;

    // Audio thread.
    void process (int numSamples) override;

    // BPM for tempo sync: the followed MIDI-clock tempo, else the host's, else 0. The audio
    // callback stores it before each graph pass; read once per block.
    std::atomic<double> tempoBpm { 0.0 };

    // Wet-signal lights of lines A and B, 0..1, written once per block; audio thread writes,
    // editor reads.
    std::atomic<float> lightA { 0.0f };
    std::atomic<float> lightB { 0.0f };

protected:
    void sizeRateBuffers() override;

private:
    // Both lines, the glided times, the modulation phase and the feedback filters; the lines are
    // sized on the message thread only (prepare, sizeRateBuffers), audio thread after that.
    dsp::DualDelay delay;

    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
