#include "modules/Cascade.h"

namespace tulvex
{

const ParameterRows& Cascade::channelRows()
{
    static const ParameterRows rows {
        knobRow (".cutoff", "Cutoff", 20.0f, 18000.0f, 1600.0f, 900.0f), // Hz
        knobRow (".resonance", "Resonance", 0.0f, 10.0f, 2.0f),
        knobRow (".drive", "Drive", 0.0f, 10.0f, 1.0f),
        knobRow (".cv", "Cutoff CV", -1.0f, 1.0f, 0.3f), // signed amount of the cutoff input
        knobRow (".level", "Level", 0.0f, 10.0f, 8.0f),
        choiceRow (".mode", "Mode", { "LP", "BP", "HP", "Notch" }, 0),
    };
    return rows;
}

Cascade::Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("inA", PortKind::audio);
    addInput ("inB", PortKind::audio);
    addInput ("cutoffA", PortKind::cv);
    addInput ("cutoffB", PortKind::cv);
    addInput ("resonanceA", PortKind::cv);
    addInput ("resonanceB", PortKind::cv);
    addInput ("driveA", PortKind::cv);
    addInput ("driveB", PortKind::cv);

    addOutput ("outA", PortKind::audio);
    addOutput ("outB", PortKind::audio);

    const auto& rows = channelRows();
    jassert (rows.size() == (size_t) numParams);

    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < rows.size(); ++i)
            params[(size_t) channel][i] = bindParameter (state, key + juce::String (channel + 1) + rows[i].suffix);
}

void Cascade::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
