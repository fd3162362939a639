#include "modules/FlightComputer.h"

namespace tulvex
{

const ParameterRows& FlightComputer::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".rate", "Rate", 0.01f, 4.0f, 0.25f, 0.25f), // advances per second
        toggleRow (".run", "Run", false),
        choiceRow (".order", "Order", { "FORWARD", "PING-PONG", "RANDOM" }, 0),
        steppedRow (".slots", "Slots", 2.0f, 8.0f, 8.0f),
        knobRow (".morph", "Morph Time", 0.0f, 60.0f, 4.0f, 4.0f), // seconds
    };

    return rows;
}

FlightComputer::FlightComputer (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("advIn", PortKind::gate);
    addOutput ("chg", PortKind::gate);

    rate = bindParameter (state, key + ".rate");
    run = bindParameter (state, key + ".run");
    order = bindParameter (state, key + ".order");
    slots = bindParameter (state, key + ".slots");
    morph = bindParameter (state, key + ".morph");
}

void FlightComputer::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The slot sequence restarts without announcing a change: slotDisplay and
    // slotChangeCount keep their values.
    changeLed.store (0.0f);
}

void FlightComputer::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
