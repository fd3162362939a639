#include "modules/Prism.h"

namespace tulvex
{

const ParameterRows& Prism::channelRows()
{
    static const ParameterRows rows {
        knobRow (".freq", "Freq", 30.0f, 12000.0f, 800.0f, 800.0f), // Hz
        knobRow (".q", "Q", 0.0f, 10.0f, 3.0f),
        knobRow (".lev", "Level", 0.0f, 10.0f, 7.0f),
        knobRow (".morph", "Morph", 0.0f, 10.0f, 0.0f), // 0 lowpass, 5 bandpass, 10 highpass
    };
    return rows;
}

Prism::Prism (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    for (int c = 1; c <= numChannels; ++c)
        addInput ("cv" + juce::String (c), PortKind::cv); // frequency, 1.2 V per octave
    for (int c = 1; c <= numChannels; ++c)
        addOutput ("out" + juce::String (c), PortKind::audio);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        freq[(size_t) c] = bindParameter (state, prefix + ".freq");
        q[(size_t) c] = bindParameter (state, prefix + ".q");
        lev[(size_t) c] = bindParameter (state, prefix + ".lev");
        morph[(size_t) c] = bindParameter (state, prefix + ".morph");
    }
}

void Prism::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& light : lights)
        light.store (0.0f);
}

void Prism::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
