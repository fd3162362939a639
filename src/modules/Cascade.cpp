#include "modules/Cascade.h"

#include "dsp/InputGuard.h"
#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& Cascade::channelRows()
{
    static const ParameterRows rows {
        knobRow (".cutoff", "Cutoff", 20.0f, 18000.0f, 1600.0f, 900.0f), // Hz
        knobRow (".resonance", "Resonance", 0.0f, 10.0f, 2.0f),
        knobRow (".drive", "Drive", 0.0f, 10.0f, 1.0f),
        knobRow (".cv", "Cutoff CV", -1.0f, 1.0f, 0.3f), // signed amount of the cutoff input
        knobRow (".level", "Level", 0.0f, 10.0f, 8.0f),
        choiceRow (".mode", "Mode", { "LP", "BP", "HP", "Notch" }, 0),
    };
    return rows;
}

Cascade::Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("inA", PortKind::audio);
    addInput ("inB", PortKind::audio);
    addInput ("cutoffA", PortKind::cv);
    addInput ("cutoffB", PortKind::cv);
    addInput ("resonanceA", PortKind::cv);
    addInput ("resonanceB", PortKind::cv);
    addInput ("driveA", PortKind::cv);
    addInput ("driveB", PortKind::cv);

    addOutput ("outA", PortKind::audio);
    addOutput ("outB", PortKind::audio);

    for (int channel = 0; channel < numChannels; ++channel)
        bindRows (params[(size_t) channel], state, key + juce::String (channel + 1), { &channelRows() });

    for (auto& channel : channels)
        channel.decimator.reset();
}

void Cascade::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // An 8 ms one-pole at the oversampled rate: the exponent in double, the exponential in float.
    const float smoothing = 1.0f - std::exp ((float) (-1.0 / (0.008 * 2.0 * newSampleRate)));

    for (auto& channel : channels)
    {
        channel.oversampledRate = 2.0 * newSampleRate;
        channel.s1 = channel.s2 = channel.s3 = channel.s4 = 0.0f;
        channel.g = channel.gTarget = 0.1f;
        channel.k = channel.kTarget = 0.0f;
        channel.smoothing = smoothing;
        channel.lastCutoff = channel.lastResonance = channel.lastDrive = -1.0f;
        channel.lastMode = -1;
        channel.previousInput = 0.0f;
        channel.decimator.reset();
    }
}

float Cascade::Channel::step (float x) noexcept
{
    g += (gTarget - g) * smoothing;
    k += (kTarget - k) * smoothing;

    const float u0 = std::tanh (drive * x) * makeup;

    // Solve the feedback through all four stages at once (zero-delay feedback).
    const float g2 = g * g;
    const float g3 = g2 * g;
    const float g4 = g3 * g;
    const float sum = g3 * s1 + g2 * s2 + g * s3 + s4;
    const float u = (u0 - sum * (1.0f - g) * k) / (g4 * k + 1.0f);

    const auto stage = [this] (float v, float& s)
    {
        const float t = (v - s) * g;
        const float y = s + t;
        s = y + t;
        return y;
    };

    const float y1 = stage (u, s1);
    const float y2 = stage (y1, s2);
    const float y3 = stage (y2, s3);
    const float y4 = stage (y3, s4);

    switch (mode)
    {
        case 1: return (y1 - y2) * 2.0f;
        case 2: return u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4;
        case 3: return u - 2.0f * y1 + 2.0f * y2;
        default: return y4;
    }
}

void Cascade::process (int numSamples)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    const auto guard = [] (float volts) { return guardInput (volts, 100.0f); };
    const auto cutoffLimit = (float) (0.42 * sampleRate); // Hz

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        auto& channel = channels[ch];
        const auto& knobs = params[ch];

        const float cutoffKnob = knobs[cutoff]->load(); // Hz
        const float resonanceKnob = knobs[resonance]->load();
        const float driveKnob = knobs[drive]->load();
        const float amount = knobs[cv]->load(); // -1..1
        const float gain = knobs[level]->load() * 0.1f;
        const auto modeIndex = (int) knobs[mode]->load();

        // A new mode is heard from this block on; the stages keep running.
        if (modeIndex != channel.lastMode)
            channel.mode = channel.lastMode = modeIndex;

        const float* in = inputs[ch].buffer.data();
        const float* cutoffCv = inputs[2 + ch].buffer.data();
        const float* resonanceCv = inputs[4 + ch].buffer.data();
        const float* driveCv = inputs[6 + ch].buffer.data();
        auto& out = outputs[ch].buffer;
        const int count = std::min (numSamples, (int) out.size());

        for (int j = 0; j < count; ++j)
        {
            const float octaves = juce::jlimit (-12.0f, 12.0f, guard (cutoffCv[j]) * amount / 1.2f);
            const float f = std::exp2 (octaves) * cutoffKnob;
            const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
            const float r = juce::jlimit (0.0f, 0.98f, (guard (resonanceCv[j]) + resonanceKnob) * 0.1f);
            const float w = juce::jlimit (0.0f, 10.0f, guard (driveCv[j]) + driveKnob) * 0.7f + 1.0f;

            // The tangent and the square root only when their value really changes.
            if (fc != channel.lastCutoff)
            {
                channel.lastCutoff = fc;
                const float G = std::tan ((float) ((double) fc * pi / channel.oversampledRate));
                channel.gTarget = G / (G + 1.0f);
            }

            if (r != channel.lastResonance)
            {
                channel.lastResonance = r;
                channel.kTarget = 4.0f * r;
            }

            if (w != channel.lastDrive)
            {
                channel.lastDrive = w;
                channel.drive = w;
                channel.makeup = 1.0f / std::sqrt (w);
            }

            // Twice per input sample: first the midpoint with the previous input, then the input.
            const float x = juce::jlimit (-4.0f, 4.0f, guard (in[j]) * 0.2f);
            const float midpoint = (x + channel.previousInput) * 0.5f;
            channel.previousInput = x;

            const float first = channel.step (midpoint);
            const float second = channel.step (x);
            const float y = channel.decimator.process (first, second);

            out[(size_t) j] = 5.0f * std::tanh (y * gain);
        }
    }
}

} // namespace tulvex
