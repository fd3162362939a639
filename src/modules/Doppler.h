#pragma once

#include "dsp/FrequencyShifter.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Frequency shifter: an allpass-pair analytic signal times a quadrature oscillator gives the
// upward and downward single-sideband shifts; a third output is the plain ring modulation.
class Doppler : public Module
{
public:
    static constexpr const char* typeKey = "shf";

    enum InputId : int
    {
        in,
        cv, // shift, 1.2 V per octave
        numInputIds
    };
    enum OutputId : int
    {
        up,
        down,
        ring,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in", PortKind::audio },
        { "cv", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "up", PortKind::audio },
        { "down", PortKind::audio },
        { "ring", PortKind::audio },
    } };

    // Rows in ParamId order; ID = key + suffix ("shfA.shift").
    enum ParamId : int
    {
        shift,
        mix,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    Doppler (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Upper-sideband light 0..1, written once per block; audio thread writes, editor reads.
    std::atomic<float> light { 0.0f };

    static constexpr int sectionsPerChain = dsp::FrequencyShifter::sectionsPerChain;

    // Section coefficients of the two allpass chains; their outputs differ by 90 degrees over
    // the audio band. I is fed one sample late.
    static constexpr const std::array<float, sectionsPerChain>& coefficientsI = dsp::FrequencyShifter::coefficientsI;
    static constexpr const std::array<float, sectionsPerChain>& coefficientsQ = dsp::FrequencyShifter::coefficientsQ;

private:
    // The two allpass chains, the previous input and the oscillator phase: audio-thread only,
    // zeroed by prepare.
    dsp::FrequencyShifter shifter;

    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
