#include "modules/Prism.h"

#include "dsp/InputGuard.h"
#include <algorithm>
#include <cmath>
#include <limits>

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

    for (auto& filter : filters)
        filter.reset();

    for (auto& light : lights)
        light.store (0.0f);
}

void Prism::process (int numSamples)
{
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float unclamped = std::numeric_limits<float>::max();

    const auto sr = (float) sampleRate;
    const float cutoffLimit = 0.45f * sr; // Hz

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        auto& filter = filters[ch];

        const float cutoff = freq[ch]->load(); // Hz
        const float qKnob = q[ch]->load();
        const float gain = lev[ch]->load() * 0.1f;
        const float morphKnob = morph[ch]->load(); // 0 lowpass, 5 bandpass, 10 highpass

        const float resonance = std::pow (16.0f, qKnob * 0.1f); // Q, 1..16
        const float damping = 1.0f / (resonance * 0.5f);         // R, 2..0.125
        const bool towardHighpass = morphKnob >= 5.0f;
        const float blend = towardHighpass ? (morphKnob - 5.0f) * 0.2f : morphKnob * 0.2f;

        const float* in = inputs[ch].buffer.data();
        const float* cv = inputs[ch + numChannels].buffer.data();
        auto& out = outputs[ch].buffer;
        const int count = std::min (numSamples, (int) out.size());
        float peak = 0.0f;

        for (int j = 0; j < count; ++j)
        {
            // The CV is not clamped; a NaN cutoff fails both tests below and sits at the limit.
            const float f = std::exp2 (cv[j] / 1.2f) * cutoff;
            const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
            const auto coefficients = TrapezoidalSvf::Coefficients::make (std::tan (fc * pi / sr), damping);

            // A non-finite sample (never from a cable) would stick in the integrators: read it as 0.
            const float x = guardInput (in[j], unclamped) * 0.2f;
            const auto [band, low] = filter.process (x, coefficients);

            const float y = towardHighpass ? band + (x - damping * band - low - band) * blend
                                           : low + (band - low) * blend;

            const float e = std::tanh (y * gain * 1.4f);
            out[(size_t) j] = 5.0f * e;
            peak = std::max (peak, std::abs (e));
        }

        lights[ch].exchange (std::min (peak * 1.6f, 1.0f));
    }
}

} // namespace tulvex
