#include "modules/Orbit.h"
#include "modules/SharedTables.h"

namespace tulvex
{

const ParameterRows& Orbit::parameterRows()
{
    static const ParameterRows rows = []
    {
        ParameterRows table {
            knobRow (".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.0f), // steps per second
            steppedRow (".steps", "Stages", 1.0f, 12.0f, 8.0f),
            knobRow (".glide", "Glide", 0.0f, 0.5f, 0.0f), // seconds
            toggleRow (".run", "Run", false),
            choiceRow (".root", "Root", rootNames(), 0),
            choiceRow (".scale", "Scale", scaleNames(), 2),
            toggleRow (".quant", "Quantize", true),
        };

        for (int stage = 1; stage <= numStages; ++stage) // volts 0..10
            table.push_back (knobRow (".s" + juce::String (stage), "Stage " + juce::String (stage), 0.0f, 10.0f, 0.0f));

        return table;
    }();

    return rows;
}

const ParameterRow& Orbit::gateRow()
{
    // Percent of a step; 0 gives a fixed 5 ms trigger.
    static const ParameterRow row = knobRow (".gate", "Gate Length", 0.0f, 95.0f, 0.0f);
    return row;
}

const ParameterRows& Orbit::playRows()
{
    static const ParameterRows rows = []
    {
        ParameterRows table;

        for (int stage = 1; stage <= numStages; ++stage)
            table.push_back (toggleRow (".play" + juce::String (stage), "Step " + juce::String (stage) + " Play",
                                        true));

        return table;
    }();

    return rows;
}

Orbit::Orbit (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clk", PortKind::gate);
    addInput ("rate", PortKind::cv);
    addInput ("glide", PortKind::cv);
    addInput ("stages", PortKind::cv);

    addOutput ("cv", PortKind::cv);
    addOutput ("pulse", PortKind::gate);

    gate = bindParameter (state, key + ".gate");
    rate = bindParameter (state, key + ".rate");
    steps = bindParameter (state, key + ".steps");
    glide = bindParameter (state, key + ".glide");
    run = bindParameter (state, key + ".run");
    root = bindParameter (state, key + ".root");
    scale = bindParameter (state, key + ".scale");
    quant = bindParameter (state, key + ".quant");

    for (int s = 0; s < numStages; ++s)
    {
        stages[(size_t) s] = bindParameter (state, key + ".s" + juce::String (s + 1));
        plays[(size_t) s] = bindParameter (state, key + ".play" + juce::String (s + 1));
    }
}

void Orbit::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
