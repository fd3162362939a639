#include "modules/ThrusterArray.h"

namespace tulvex
{

const ParameterRows& ThrusterArray::channelRows()
{
    static const ParameterRows rows {
        knobRow (".attack", "Attack", 0.0005f, 10.0f, 0.003f, 0.05f), // seconds
        knobRow (".decay", "Decay", 0.002f, 10.0f, 0.35f, 0.3f),      // seconds
        choiceRow (".mode", "Mode", { "Transient", "Sustained", "Cyclic" }, 1),
    };
    return rows;
}

ThrusterArray::ThrusterArray (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("trig" + juce::String (c), PortKind::gate);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("attack" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("decay" + juce::String (c), PortKind::cv);
    for (int c = 1; c <= numChannels; ++c)
        addOutput ("env" + juce::String (c), PortKind::cv);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        attack[(size_t) c] = bindParameter (state, prefix + ".attack");
        decay[(size_t) c] = bindParameter (state, prefix + ".decay");
        mode[(size_t) c] = bindParameter (state, prefix + ".mode");
    }
}

void ThrusterArray::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
