/*
 * Feeds a sixteen-band FilterBank. Process gathers the band levels and four global knobs into one
 * Settings, then runs the bank from carrier, modulator and tilt CV into the odd, even and combined
 * outputs. It turns the per-band peaks into lights, while prepare resets the bank for the new
 * rate.
 */
#include "modules/Spectra.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& Spectra::parameterRows()
{
    // A lambda builds the table once, because the band rows come from a loop; they must come first
    // so that b1 + j binds band j + 1.
    static const ParameterRows rows = [] {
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
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void Spectra::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    bank.prepare (newSampleRate);

    for (auto& light : bandLights)
        light.store (0.0f);
}

void Spectra::process (int numSamples)
{
    dsp::FilterBank::Settings settings;
    for (size_t j = 0; j < (size_t) numBands; ++j)
        settings.bandLevels[j] = params[b1 + j]->load();
    settings.q = params[q]->load();
    settings.response = params[response]->load();
    settings.tilt = params[tilt]->load();
    settings.level = params[level]->load();

    // Only the combined output's length bounds the count, so the odd and even buffers must be at
    // least that long.
    const int count = std::min (numSamples, (int) outputs[all].buffer.size());
    std::array<float, numBands> peaks;
    bank.process (inputBuffer (in), inputBuffer (mod), inputBuffer (tiltCv), outputBuffer (odd), outputBuffer (even),
                  outputBuffer (all), count, settings, sampleRate, peaks);

    // Example: a band peak of 0.2 lights 0.6; peaks above one third are held at 1.
    for (size_t j = 0; j < (size_t) numBands; ++j)
        bandLights[j].exchange (std::min (peaks[j] * 3.0f, 1.0f));
}

} // namespace tulvex
