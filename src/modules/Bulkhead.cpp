#include "modules/Bulkhead.h"

namespace tulvex
{

const ParameterRows& Bulkhead::channelRows()
{
    static const ParameterRows rows {
        choiceRow (".type", "Type", { "Atten", "Slew", "AR", "VCA", "LFO" }, 0),
        knobRow (".k1", "K1", 0.0f, 10.0f, 5.0f),
        knobRow (".k2", "K2", 0.0f, 10.0f, 5.0f),
    };
    return rows;
}

Bulkhead::Bulkhead (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    // Channel by channel; input and modulation input alternate. Channels 3 and 4 pass audio.
    for (int c = 1; c <= numChannels; ++c)
    {
        const auto signalKind = c <= 2 ? PortKind::cv : PortKind::audio;
        addInput ("in" + juce::String (c), signalKind);
        addInput ("mod" + juce::String (c), PortKind::cv);
        addOutput ("out" + juce::String (c), signalKind);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        type[(size_t) c] = bindParameter (state, prefix + ".type");
        k1[(size_t) c] = bindParameter (state, prefix + ".k1");
        k2[(size_t) c] = bindParameter (state, prefix + ".k2");
    }
}

void Bulkhead::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
