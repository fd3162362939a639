#include "modules/ContactPlate.h"
#include "dsp/ModuleRules.h"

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

ContactPlate::ContactPlate (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addOutput ("pitch", PortKind::cv);
    addOutput ("pulse", PortKind::gate);
    addOutput ("press", PortKind::cv);

    transpose = bindParameter (state, key + ".transpose");
    glide = bindParameter (state, key + ".glide");
}

void ContactPlate::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    pitch = 0.0f;
    pressOut = 0.0f;
}

void ContactPlate::process (int numSamples)
{
    constexpr float pressureFactor = 0.002f; // per sample, on purpose not scaled by the rate

    // The touch as the panel left it; a new touch is consumed once.
    const bool held = touching.load();
    const bool again = retrigger.exchange (false);

    // Pad 0..14 plus whole semitones of transpose, 0.1 V per semitone.
    const int pad = juce::jlimit (0, numPads - 1, (int) touchKey.load());
    const int semitones = juce::jlimit (-24, 24, (int) std::round (transpose->load()));
    const float target = (float) (pad + semitones) * 0.1f;
    const float coef = glideCoefficient (glide->load(), sampleRate);
    const float pressure = touchPressure.load();
    const float pTarget = (std::isfinite (pressure) ? juce::jlimit (0.0f, 1.0f, pressure) : 0.0f) * 10.0f;

    gateLed.store (held ? 1.0f : 0.0f);

    auto* pitchOut = outputs[0].buffer.data();
    auto* pulseOut = outputs[1].buffer.data();
    auto* pressOutput = outputs[2].buffer.data();
    const int n = std::min (numSamples, (int) outputs[0].buffer.size());

    // A new touch opens the gate after a short gap; a touch already released by now still gives
    // a pulse over the first half of the block.
    const int gap = std::min (n / 4, 32);
    const int half = n / 2;

    for (int j = 0; j < n; ++j)
    {
        pitch += (target - pitch) * coef;
        pitchOut[j] = pitch;

        pressOut += (pTarget - pressOut) * pressureFactor;
        pressOutput[j] = pressOut;

        bool gateOn = held;
        if (again)
            gateOn = j >= gap && (held || j < half);

        pulseOut[j] = gateOn ? gateHighVolts : 0.0f;
    }
}

} // namespace tulvex
