#include "modules/Bulkhead.h"

#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& Bulkhead::channelRows()
{
    static const ParameterRows rows {
        choiceRow (".type", "Type", { "Atten", "Slew", "AR", "VCA", "LFO" }, 0),
        knobRow (".k1", "K1", 0.0f, 10.0f, 5.0f),
        knobRow (".k2", "K2", 0.0f, 10.0f, 5.0f),
    };
    return rows;
}

Bulkhead::Bulkhead (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    // Channel by channel; input and modulation input alternate. Channels 3 and 4 pass audio.
    for (int c = 1; c <= numChannels; ++c)
    {
        const auto signalKind = c <= 2 ? PortKind::cv : PortKind::audio;
        addInput ("in" + juce::String (c), signalKind);
        addInput ("mod" + juce::String (c), PortKind::cv);
        addOutput ("out" + juce::String (c), signalKind);
    }

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        type[(size_t) c] = bindParameter (state, prefix + ".type");
        k1[(size_t) c] = bindParameter (state, prefix + ".k1");
        k2[(size_t) c] = bindParameter (state, prefix + ".k2");
    }
}

void Bulkhead::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    level.fill (0.0f);
    phase.fill (0.0f);
    envelope.fill (0.0f);
}

void Bulkhead::process (int numSamples)
{
    // Inputs are used unclamped (volts). Cables already turn non-finite sums into 0 V; a
    // non-finite sample that reaches a buffer any other way reads as 0 V too, so it cannot stick
    // in a slew, VCA or LFO state.
    constexpr float noClamp = std::numeric_limits<float>::max();
    constexpr float twoPi = 6.28318531f;

    const auto T = (float) (1.0 / sampleRate); // seconds per sample

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const int channelType = (int) type[ch]->load();

        if (channelType != lastType[ch])
        {
            level[ch] = 0.0f;
            phase[ch] = 0.0f;
            envelope[ch] = 0.0f;
            lastType[ch] = channelType;
        }

        const float a = k1[ch]->load() * 0.1f; // 0..1
        const float b = k2[ch]->load() * 0.1f; // 0..1

        const float* in = inputs[(size_t) (2 * c)].buffer.data();
        const float* mod = inputs[(size_t) (2 * c + 1)].buffer.data();
        auto& outBuffer = outputs[ch].buffer;
        float* out = outBuffer.data();
        const int m = std::min (numSamples, (int) outBuffer.size());

        // The per-sample exponentials depend only on the knobs, so each is formed once per block.
        switch (channelType)
        {
            case atten:
            {
                const float offset = (b - 0.5f) * 10.0f; // -5..+5 V

                for (int j = 0; j < m; ++j)
                    out[j] = guardInput (in[j], noClamp) * a + offset;
                break;
            }

            case slew:
            {
                // Time constants up to 0.25 s; below 0.1 on the knob the slew follows at once.
                const float rise = a < 0.01f ? 1.0f : 1.0f - std::exp (-T / (a * 0.25f));
                const float fall = b < 0.01f ? 1.0f : 1.0f - std::exp (-T / (b * 0.25f));
                float state = level[ch];

                for (int j = 0; j < m; ++j)
                {
                    const float x = guardInput (in[j], noClamp);
                    state += (x - state) * (x > state ? rise : fall);
                    out[j] = state;
                }

                level[ch] = state;
                break;
            }

            case attackRelease:
            {
                // Attack up to 0.5 s, release up to 1 s.
                const float rise = 1.0f - std::exp (-T / std::max (a * 0.5f, 0.001f));
                const float fall = 1.0f - std::exp (-T / std::max (b, 0.002f));
                float state = envelope[ch];

                for (int j = 0; j < m; ++j)
                {
                    const bool gate = isGateHigh (in[j]);
                    state += ((gate ? 1.0f : 0.0f) - state) * (gate ? rise : fall);
                    out[j] = state * 10.0f;
                }

                envelope[ch] = state;
                break;
            }

            case vca:
            {
                // The gain follows mod (0..10 V) with smoothing up to 0.1 s; K1 sets 0.2..1.5.
                const float smoothing = 1.0f - std::exp (-T / std::max (b * 0.1f, 0.0005f));
                const float gain = a * 1.3f + 0.2f;
                float state = level[ch];

                for (int j = 0; j < m; ++j)
                {
                    const float target = juce::jlimit (0.0f, 1.0f, guardInput (mod[j], noClamp) * 0.1f);
                    state += (target - state) * smoothing;
                    out[j] = gain * (state * guardInput (in[j], noClamp));
                }

                level[ch] = state;
                break;
            }

            default:
            {
                // LFO, 0.02 Hz to 25 Hz: 0..10 V on the CV channels, +-5 V on the audio channels.
                const float offset = c < 2 ? b * 5.0f : 0.0f;
                float state = phase[ch];
                float lastR = -1.0f; // the power is formed again only when r changes
                float step = 0.0f;

                for (int j = 0; j < m; ++j)
                {
                    const float r = juce::jlimit (0.0f, 1.0f, guardInput (mod[j], noClamp) * 0.02f + a);
                    if (r != lastR)
                    {
                        lastR = r;
                        step = std::pow (1250.0f, r) * 0.02f * T;
                    }
                    state += step;
                    if (state >= 1.0f)
                        state -= 1.0f;
                    out[j] = std::sin (state * twoPi) * 5.0f * b + offset;
                }

                phase[ch] = state;
                break;
            }
        }

        float peak = 0.0f;
        for (int j = 0; j < m; ++j)
            peak = std::max (peak, std::abs (out[j]));

        lights[ch].exchange (std::min (peak * 0.12f, 1.0f));
    }
}

} // namespace tulvex
