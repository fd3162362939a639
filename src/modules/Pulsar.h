#pragma once

#include "engine/Module.h"
#include "dsp/RatchetClock.h"
#include "modules/ParameterRow.h"
#include <array>
#include <atomic>
#include <cstdint>

namespace tulvex
{

// Clock generator: a swung internal or external tick, two dividers over a division set, a
// density gate and ratchet bursts. Every output is a 4 ms trigger. The clock state is the
// private RatchetClock base.
class Pulsar : public Module, private RatchetClock
{
public:
    static constexpr const char* typeKey = "pen";
    static constexpr int numLeds = 4; // "tick", "divA", "divB", "ratchet"

    enum InputId : int
    {
        clkIn,
        ratIn,
        numInputIds
    };
    enum OutputId : int
    {
        tickOut,
        divAOut,
        divBOut,
        ratchetOut,
        tockOut,
        numOutputIds
    };
    static constexpr std::array<PortSpec, numInputIds> inputPorts { {
        { "clkIn", PortKind::gate },
        { "ratIn", PortKind::gate },
    } };
    static constexpr std::array<PortSpec, numOutputIds> outputPorts { {
        { "tick", PortKind::gate },
        { "divA", PortKind::gate },
        { "divB", PortKind::gate },
        { "ratchet", PortKind::gate },
        { "tock", PortKind::gate },
    } };
    static_assert ((int) numOutputIds == (int) RatchetClock::numOutputs, "one jack per clock output");

    // Rows in ParamId order; ID = key + suffix ("penA.rate").
    enum ParamId : int
    {
        rate,
        swing,
        run,
        divA,
        divB,
        rule,
        limit,
        density,
        set,
        numParamIds
    };
    static const ParameterRows& parameterRows();

    Pulsar (juce::AudioProcessorValueTreeState& state, const juce::String& key);

    // Resets the clock, the dividers, the ratchet walk and the random state.
    void prepare (double newSampleRate, int maxBlockSize) override;

    // Audio thread.
    void process (int numSamples) override;

    const std::atomic<float>* tempoRatio = nullptr; // IoBus::tempoRatio, set by the processor; null = 1

    // 1 or 0 per output in the order above, at the end of the last block.
    std::array<std::atomic<float>, numLeds> ledLevels {};

    // Any thread raises it; the next block consumes it and restarts the clock, the dividers and
    // the trigger outputs. The ratchet walk and the random state carry on.
    std::atomic<bool> resetRequest { false };

private:
    std::array<std::atomic<float>*, numParamIds> params {};
};

} // namespace tulvex
