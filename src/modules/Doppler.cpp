#include "modules/Doppler.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    chainI.fill ({});
    chainQ.fill ({});
    previousInput = 0.0f;
    phase = 0.0f;
    light.store (0.0f);
}

void Doppler::process (int numSamples)
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    // Non-finite input reads as 0; finite input passes unclamped (the graph already zeroes
    // non-finite cable sums, this keeps a direct NaN out of the chains and the phase).
    constexpr float noClamp = std::numeric_limits<float>::max();

    const float shiftHz = shift->load();
    const float wet = mix->load() * 0.1f;
    const float dry = 1.0f - wet;
    const auto inc = (float) (1.0 / sampleRate);

    const int m = std::min (numSamples, (int) outputs[0].buffer.size());
    const float* in = inputs[0].buffer.data();
    const float* cv = inputs[1].buffer.data();
    float* up = outputs[0].buffer.data();
    float* down = outputs[1].buffer.data();
    float* ring = outputs[2].buffer.data();
    float peak = 0.0f;

    for (int j = 0; j < m; ++j)
    {
        const float volts = guardInput (in[j], noClamp);
        const float x = volts * 0.2f;

        float i = previousInput;
        previousInput = x;
        float q = x;
        for (size_t k = 0; k < (size_t) sectionsPerChain; ++k)
        {
            i = chainI[k].process (i, coefficientsI[k]);
            q = chainQ[k].process (q, coefficientsQ[k]);
        }

        // 1.2 V per octave, the CV itself unclamped; the product held to 0..5000 Hz.
        const float f = juce::jlimit (0.0f, 5000.0f, std::exp2 (guardInput (cv[j], noClamp) / 1.2f) * shiftHz);
        phase += f * inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        const float theta = phase * twoPi;
        const float s = std::sin (theta);
        const float c = std::cos (theta);

        const float shiftedUp = c * i - s * q;
        const float shiftedDown = s * q + c * i;

        up[j] = shiftedUp * 5.0f * wet + dry * volts;
        down[j] = shiftedDown * 5.0f * wet + dry * volts;
        ring[j] = s * x * 5.0f;

        peak = std::max (peak, std::abs (shiftedUp));
    }

    light.exchange (std::min (peak * 1.4f, 1.0f));
}

} // namespace tulvex
