#include "modules/Doppler.h"

namespace tulvex
{

const ParameterRows& Doppler::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".shift", "Shift", 0.1f, 5000.0f, 50.0f, 100.0f), // Hz
        knobRow (".mix", "Mix", 0.0f, 10.0f, 10.0f),
    };
    return rows;
}

Doppler::Doppler (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("in", PortKind::audio);
    addInput ("cv", PortKind::cv); // shift, 1.2 V per octave
    addOutput ("up", PortKind::audio);
    addOutput ("down", PortKind::audio);
    addOutput ("ring", PortKind::audio);

    shift = bindParameter (state, key + ".shift");
    mix = bindParameter (state, key + ".mix");
}

void Doppler::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    light.store (0.0f);
}

void Doppler::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
