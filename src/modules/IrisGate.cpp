#include "modules/IrisGate.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& IrisGate::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", "Level", 0.0f, 10.0f, 0.0f),
        choiceRow (".mode", "Mode", { "Gate", "Combo", "Filter" }, 1),
    };
    return rows;
}

IrisGate::IrisGate (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
}

void IrisGate::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The exponential in double, the subtraction in float.
    const auto coefficient = [newSampleRate] (double seconds)
    { return 1.0f - (float) std::exp (-1.0 / (newSampleRate * seconds)); };

    stage1Rise = coefficient (0.0015);
    stage1Fall = coefficient (0.045);
    stage2Rise = coefficient (0.005);
    stage2Fall = coefficient (0.18);

    channels.fill ({});

    for (auto& value : openness)
        value.store (0.0f);
}

void IrisGate::process (int numSamples)
{
    constexpr int gateMode = 0;
    constexpr int filterMode = 2;

    const auto sr = (float) sampleRate;
    const auto cutoffLimit = (float) (0.45 * sampleRate); // Hz
    const float piOverSr = juce::MathConstants<float>::pi / sr;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        auto& state = channels[ch];
        const auto channelMode = (int) channelParams[ch][mode]->load();
        const float knob = channelParams[ch][level]->load() * 0.1f;

        const float* in = inputBuffer (in1 + c);
        const float* cv = inputBuffer (cv1 + c);
        float* out = outputBuffer (out1 + c);
        const int count = std::min (numSamples, (int) outputs[ch].buffer.size());
        float d = 0.0f;

        for (int j = 0; j < count; ++j)
        {
            // Only the sum is clamped, not the CV; a NaN CV (never from a cable) counts as 0 V.
            const float cvVolts = cv[j];
            const float u = juce::jlimit (0.0f, 1.0f, (std::isnan (cvVolts) ? 0.0f : cvVolts * 0.1f) + knob);

            // Each stage closes more slowly the darker it already is: fall x2.0 open .. x0.3 closed.
            const float rate1 = u > state.stage1 ? stage1Rise : (state.stage1 * 1.7f + 0.3f) * stage1Fall;
            state.stage1 += (u - state.stage1) * rate1;

            const float rate2 = state.stage1 > state.stage2 ? stage2Rise : (state.stage2 * 1.7f + 0.3f) * stage2Fall;
            state.stage2 += (state.stage1 - state.stage2) * rate2;

            d = 0.35f * state.stage2 + 0.65f * state.stage1;

            // Volts, unscaled. A non-finite sample (never from a cable) would stick in the
            // filter state for good, so it reads as 0 V.
            const float x = std::isfinite (in[j]) ? in[j] : 0.0f;
            float y;

            if (channelMode == gateMode)
            {
                y = x * d * d;
            }
            else
            {
                // 18 Hz closed, about 11.3 kHz open; two zero-delay one-pole lowpasses in series.
                const float fc = std::min (18.0f * std::exp2 (9.3f * d), cutoffLimit);
                const float g = std::tan (fc * piOverSr);
                const float G = g / (1.0f + g);

                const float t1 = (x - state.z1) * G;
                const float y1 = state.z1 + t1;
                state.z1 = y1 + t1;

                const float t2 = (y1 - state.z2) * G;
                const float y2 = state.z2 + t2;
                state.z2 = y2 + t2;

                y = channelMode == filterMode ? y2 : y2 * std::pow (d, 1.6f);
            }

            out[j] = 6.0f * std::tanh (y * 0.16666667f);
        }

        openness[ch].exchange (d);
    }
}

} // namespace tulvex
