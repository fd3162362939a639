/*
 * Frequency-shifter module. It binds the shift and mix rows, and each block hands the input, the
 * CV, the three outputs and the knob values to FrequencyShifter, then turns the returned peak into
 * the light.
 */
#include "modules/Doppler.h"

#include <algorithm>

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
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void Doppler::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    shifter.reset();
    light.store (0.0f);
}

void Doppler::process (int numSamples)
{
    // The block is limited to the length of the "up" buffer.
    const int m = std::min (numSamples, (int) outputs[up].buffer.size());
    // The mix knob's 0..10 range becomes 0..1, so the default of 10 gives 1.0.
    const float peak =
        shifter.process (inputBuffer (in), inputBuffer (cv), outputBuffer (up), outputBuffer (down),
                         outputBuffer (ring), m, params[shift]->load(), params[mix]->load() * 0.1f, sampleRate);

    // Scaling by 1.4 makes a peak of about 0.71 light fully.
    light.exchange (std::min (peak * 1.4f, 1.0f));
}

} // namespace tulvex
