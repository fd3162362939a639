#include "modules/FlightPath.h"
#include "modules/SharedTables.h"

namespace tulvex
{

const ParameterRows& FlightPath::channelRows()
{
    static const ParameterRows rows = []
    {
        ParameterRows table {
            knobRow (".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.0f), // steps per second
            steppedRow (".steps", "Stages", 1.0f, 16.0f, 8.0f),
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

const ParameterRow& FlightPath::gateRow()
{
    // Percent of a step; 0 gives a fixed 5 ms trigger.
    static const ParameterRow row = knobRow (".gate", "Gate Length", 0.0f, 95.0f, 0.0f);
    return row;
}

const ParameterRows& FlightPath::playRows()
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

FlightPath::FlightPath (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clkA", PortKind::gate);
    addInput ("clkB", PortKind::gate);

    addOutput ("cvA", PortKind::cv);
    addOutput ("pulseA", PortKind::gate);
    addOutput ("cvB", PortKind::cv);
    addOutput ("pulseB", PortKind::gate);

    for (size_t c = 0; c < channels.size(); ++c)
    {
        const auto prefix = key + channelLetters[c];
        auto& channel = channels[c];

        channel.rate = bindParameter (state, prefix + ".rate");
        channel.gate = bindParameter (state, prefix + ".gate");
        channel.steps = bindParameter (state, prefix + ".steps");
        channel.glide = bindParameter (state, prefix + ".glide");
        channel.run = bindParameter (state, prefix + ".run");
        channel.root = bindParameter (state, prefix + ".root");
        channel.scale = bindParameter (state, prefix + ".scale");
        channel.quant = bindParameter (state, prefix + ".quant");

        for (int s = 0; s < numStages; ++s)
        {
            channel.stages[(size_t) s] = bindParameter (state, prefix + ".s" + juce::String (s + 1));
            channel.plays[(size_t) s] = bindParameter (state, prefix + ".play" + juce::String (s + 1));
        }
    }
}

void FlightPath::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
