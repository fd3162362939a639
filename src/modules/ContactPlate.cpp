#include "modules/ContactPlate.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& ContactPlate::parameterRows()
{
    static const ParameterRows rows {
        intRow (".transpose", "Transpose", -24, 24, 0), // semitones added to the pad number
        knobRow (".glide", "Glide", 0.0f, 0.5f, 0.02f), // seconds
    };

    return rows;
}

ContactPlate::ContactPlate (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void ContactPlate::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    reset();
}

void ContactPlate::process (int numSamples)
{
    // The touch as the panel left it; a new touch is consumed once.
    TouchVoice::Touch touch;
    touch.held = touching.load();
    touch.again = retrigger.exchange (false);

    // Pad 0..14 plus whole semitones of transpose, 0.1 V per semitone.
    const int pad = juce::jlimit (0, numPads - 1, (int) touchKey.load());
    const int semitones = juce::jlimit (-24, 24, (int) std::round (params[transpose]->load()));
    touch.targetPitch = (float) (pad + semitones) * 0.1f;
    touch.glideCoefficient = glideCoefficient (params[glide]->load(), sampleRate);
    const float pressure = touchPressure.load();
    touch.targetPressure = (std::isfinite (pressure) ? juce::jlimit (0.0f, 1.0f, pressure) : 0.0f) * 10.0f;

    gateLed.store (touch.held ? 1.0f : 0.0f);

    const int n = std::min (numSamples, (int) outputs[(size_t) pitchOut].buffer.size());
    render (outputBuffer (pitchOut), outputBuffer (pulseOut), outputBuffer (pressureOut), n, touch);
}

} // namespace tulvex
