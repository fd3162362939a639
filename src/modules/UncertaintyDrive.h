#pragma once

#include "engine/Module.h"
#include "dsp/RandomSource.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// The rack's random source: white, pink and red noise, two smooth randoms with rate control,
// a random quantised to 2^N levels and two skewed held randoms, all from one seeded generator.
class UncertaintyDrive : public Module
{
public:
    static constexpr const char* typeKey = "sou";
    static constexpr int numFlucts = dsp::RandomSource::numFlucts;

    // The generator's seed after every prepare, so every instance replays the same draws.
    static constexpr uint64_t seed = dsp::RandomSource::seed;

    enum InputId : int
    {
        rateCv1In,
        rateCv2In,
        qrvPulseIn,
        srvPulse1In,
        srvPulse2In,
        numInputIds
    };
    enum OutputId : int
    {
        whiteOut,
        pinkOut,
        redOut,
        fluct1Out,
        fluct2Out,
        qrvOut,
        srv1Out,
        srv2Out,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "rateCv1", PortKind::cv },
        { "rateCv2", PortKind::cv },
        { "qrvPulse", PortKind::gate },
        { "srvPulse1", PortKind::gate },
        { "srvPulse2", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "white", PortKind::audio },
        { "pink", PortKind::audio },
        { "red", PortKind::audio },
        { "fluct1", PortKind::cv },
        { "fluct2", PortKind::cv },
        { "qrv", PortKind::cv },
        { "srv1", PortKind::cv },
        { "srv2", PortKind::cv },
    } };

    // Parameter handles, indexed in the order of parameterRows().
    enum ParamId : int
    {
        rate1,
        rate2,
        n,
        skew,
        numParamIds
    };

    static const ParameterRows& parameterRows();

    UncertaintyDrive (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    void prepare (double newSampleRate, int maxBlockSize) override;
    void process (int numSamples) override;

    // "fluct1" and "fluct2" / 10 (0..1) at the end of each block.
    std::array<std::atomic<float>, numFlucts> fluctLeds {};

    // Any thread raises it; the next block consumes it and clears the held values.
    std::atomic<bool> resetRequest { false };

    // Audio thread only, from here on: the maths and its state, named below.
    dsp::RandomSource source;

    uint64_t& rngState = source.rngState; // the xorshift* state; every random draw of the module comes from it

    // Noise filter states, in units of the +-1 white source.
    float& pink1 = source.pink1;
    float& pink2 = source.pink2;
    float& pink3 = source.pink3;
    float& red = source.red;

    // The smooth randoms: straight lines from `from` to `to` (0..1) over one period of their rate.
    using Fluct = dsp::RandomSource::Fluct;
    std::array<Fluct, numFlucts>& flucts = source.flucts;

    // Trigger inputs' previous states (rising-edge detection) and the held values in volts,
    // which survive prepare and change only on an edge or a reset request.
    bool& qrvWasHigh = source.qrvWasHigh;
    bool& srv1WasHigh = source.srv1WasHigh;
    bool& srv2WasHigh = source.srv2WasHigh;
    float& qrvValue = source.qrvValue;
    float& srv1Value = source.srv1Value;
    float& srv2Value = source.srv2Value;

private:
    // Raw parameter values, read once per block on the audio thread.
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
