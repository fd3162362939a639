#include "modules/Conflux.h"

namespace tulvex
{

const ParameterRows& Conflux::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", " Level", 0.0f, 10.0f, 6.0f),
        knobRow (".pan", " Pan", -1.0f, 1.0f, 0.0f), // -1 left, +1 right
    };
    return rows;
}

const ParameterRows& Conflux::instanceRows()
{
    static const ParameterRows rows {
        knobRow (".gain", "Preamp Gain", 0.0f, 10.0f, 0.0f), // channel 1 only
        knobRow (".master", "Master", 0.0f, 10.0f, 7.0f),
    };
    return rows;
}

Conflux::Conflux (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    addInput ("panCv1", PortKind::cv);
    addInput ("panCv2", PortKind::cv);
    addOutput ("outL", PortKind::audio);
    addOutput ("outR", PortKind::audio);
    addOutput ("env", PortKind::cv);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        level[(size_t) c] = bindParameter (state, prefix + ".level");
        pan[(size_t) c] = bindParameter (state, prefix + ".pan");
    }

    preampGain = bindParameter (state, key + ".gain");
    master = bindParameter (state, key + ".master");
}

void Conflux::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
