#include "modules/Pulsar.h"

namespace tulvex
{

const ParameterRows& Pulsar::parameterRows()
{
    // ".set" names the rows of pulsarDivisionSets in mixed case, in table order.
    static const ParameterRows rows {
        knobRow (".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.5f), // ticks per second
        knobRow (".swing", "Swing", 0.0f, 10.0f, 0.0f),
        toggleRow (".run", "Run", false),
        knobRow (".divA", "Div A", 0.0f, 10.0f, 2.5f), // picks an entry of the division set
        knobRow (".divB", "Div B", 0.0f, 10.0f, 1.8f),
        choiceRow (".rule", "Rule", { "Up", "Down", "Up/Down", "Random", "Drunk" }, 0),
        steppedRow (".limit", "Limit", 1.0f, 8.0f, 4.0f), // largest ratchet count
        knobRow (".density", "Density", 0.0f, 10.0f, 10.0f), // tock probability x 10
        choiceRow (".set", "Div Set", { "All", "Odd", "Even", "Prime", "Triplet", "Fib", "Pow2" }, 0),
    };

    return rows;
}

Pulsar::Pulsar (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clkIn", PortKind::gate);
    addInput ("ratIn", PortKind::gate);

    addOutput ("tick", PortKind::gate);
    addOutput ("divA", PortKind::gate);
    addOutput ("divB", PortKind::gate);
    addOutput ("ratchet", PortKind::gate);
    addOutput ("tock", PortKind::gate);

    rate = bindParameter (state, key + ".rate");
    swing = bindParameter (state, key + ".swing");
    run = bindParameter (state, key + ".run");
    divA = bindParameter (state, key + ".divA");
    divB = bindParameter (state, key + ".divB");
    rule = bindParameter (state, key + ".rule");
    limit = bindParameter (state, key + ".limit");
    density = bindParameter (state, key + ".density");
    set = bindParameter (state, key + ".set");
}

void Pulsar::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& level : ledLevels)
        level.store (0.0f);
}

void Pulsar::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
