#pragma once

#include "dsp/FilterBank.h"
#include "engine/Module.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>

namespace tulvex
{

// Sixteen-band filter bank: a fixed-band equaliser that crossfades into a vocoder following
// the modulator input, with a tilt and odd, even and combined outputs.
class Spectra : public Module
{
public:
    static constexpr const char* typeKey = "spc";
    static constexpr int numBands = dsp::FilterBank::numBands;

    // Centre frequencies of bands 1 to 16, Hz.
    static constexpr const std::array<float, numBands>& bandCentres = dsp::FilterBank::bandCentres;

    enum InputId : int
    {
        in,  // carrier
        mod, // modulator
        tiltCv,
        numInputIds
    };
    enum OutputId : int
    {
        odd,
        even,
        all,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "in", PortKind::audio },
        { "mod", PortKind::audio },
        { "tiltCv", PortKind::cv },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "odd", PortKind::audio },
        { "even", PortKind::audio },
        { "all", PortKind::audio },
    } };

    // Rows in ParamId order: ".b1" .. ".b16" first, then ".q", ".response", ".tilt", ".level";
    // ID = key + suffix.
    enum ParamId : int
    {
        b1,
        b16 = b1 + numBands - 1,
        q,
        response,
        tilt,
        level,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    Spectra (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    // Band lights 0..1, written once per block; audio thread writes, editor reads.
    std::array<std::atomic<float>, numBands> bandLights {};

private:
    // The bands' filters, envelope followers and centres; reset only by prepare.
    dsp::FilterBank bank;

    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
