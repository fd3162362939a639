#include "modules/Spectra.h"

namespace tulvex
{

const ParameterRows& Spectra::parameterRows()
{
    static const ParameterRows rows = []
    {
        ParameterRows table;

        for (int band = 1; band <= numBands; ++band)
            table.push_back (knobRow (".b" + juce::String (band), "Band " + juce::String (band), 0.0f, 10.0f, 6.0f));

        table.push_back (knobRow (".q", "Q", 0.0f, 10.0f, 5.0f));
        table.push_back (knobRow (".response", "Response", 0.0f, 10.0f, 0.0f)); // 0 equaliser, 10 vocoder
        table.push_back (knobRow (".tilt", "Tilt", 0.0f, 10.0f, 5.0f));         // 5 = flat
        table.push_back (knobRow (".level", "Level", 0.0f, 10.0f, 7.0f));
        return table;
    }();
    return rows;
}

Spectra::Spectra (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("in", PortKind::audio);  // carrier
    addInput ("mod", PortKind::audio); // modulator
    addInput ("tiltCv", PortKind::cv);
    addOutput ("odd", PortKind::audio);
    addOutput ("even", PortKind::audio);
    addOutput ("all", PortKind::audio);

    for (int band = 0; band < numBands; ++band)
        bandLevel[(size_t) band] = bindParameter (state, key + ".b" + juce::String (band + 1));

    q = bindParameter (state, key + ".q");
    response = bindParameter (state, key + ".response");
    tilt = bindParameter (state, key + ".tilt");
    level = bindParameter (state, key + ".level");
}

void Spectra::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& light : bandLights)
        light.store (0.0f);
}

void Spectra::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
