#include "modules/IrisGate.h"

namespace tulvex
{

const ParameterRows& IrisGate::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", "Level", 0.0f, 10.0f, 0.0f),
        choiceRow (".mode", "Mode", { "Gate", "Combo", "Filter" }, 1),
    };
    return rows;
}

IrisGate::IrisGate (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("cv" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addOutput ("out" + juce::String (c), PortKind::audio);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        level[(size_t) c] = bindParameter (state, prefix + ".level");
        mode[(size_t) c] = bindParameter (state, prefix + ".mode");
    }
}

void IrisGate::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& value : openness)
        value.store (0.0f);
}

void IrisGate::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
