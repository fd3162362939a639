#include "modules/Conflux.h"

#include "dsp/EqualPowerPan.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& Conflux::channelRows()
{
    static const ParameterRows rows {
        knobRow (".level", " Level", 0.0f, 10.0f, 6.0f),
        knobRow (".pan", " Pan", -1.0f, 1.0f, 0.0f), // -1 left, +1 right
    };
    return rows;
}

const ParameterRows& Conflux::instanceRows()
{
    static const ParameterRows rows {
        knobRow (".gain", "Preamp Gain", 0.0f, 10.0f, 0.0f), // channel 1 only
        knobRow (".master", "Master", 0.0f, 10.0f, 7.0f),
    };
    return rows;
}

Conflux::Conflux (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    for (int c = 1; c <= numChannels; ++c)
        addInput ("in" + juce::String (c), PortKind::audio);
    addInput ("panCv1", PortKind::cv);
    addInput ("panCv2", PortKind::cv);
    addOutput ("outL", PortKind::audio);
    addOutput ("outR", PortKind::audio);
    addOutput ("env", PortKind::cv);

    for (int c = 0; c < numChannels; ++c)
    {
        const auto prefix = key + juce::String (c + 1);
        level[(size_t) c] = bindParameter (state, prefix + ".level");
        pan[(size_t) c] = bindParameter (state, prefix + ".pan");
    }

    preampGain = bindParameter (state, key + ".gain");
    master = bindParameter (state, key + ".master");
}

void Conflux::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    envelope = 0.0f;
    // The exponential in double, the subtraction in float.
    envelopeCoefficient = 1.0f - (float) std::exp (-1.0 / (0.02 * newSampleRate));
}

void Conflux::process (int numSamples)
{
    // Mixes in volts: inputs are neither scaled nor clamped, the outputs are not clipped. Cables
    // already turn non-finite sums into 0 V; a non-finite sample that reaches a buffer any other
    // way reads as 0 V too, so it cannot stick in the envelope.
    constexpr float noClamp = std::numeric_limits<float>::max();
    constexpr int numPanCvs = 2;

    float* outL = outputs[0].buffer.data();
    float* outR = outputs[1].buffer.data();
    float* env = outputs[2].buffer.data();
    const int m = std::max (0, std::min (numSamples, (int) outputs[0].buffer.size()));

    std::fill_n (outL, m, 0.0f);
    std::fill_n (outR, m, 0.0f);

    const float preamp = preampGain->load() * 0.9f + 1.0f; // 1..10, channel 1 only
    const float masterGain = master->load() * 0.1f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const float gain = level[ch]->load() * 0.1f;
        const float channelPreamp = c == 0 ? preamp : 1.0f;
        const float position = pan[ch]->load();
        const float* in = inputs[ch].buffer.data();
        float peak = 0.0f;

        if (c < numPanCvs)
        {
            // The pan CV (5 V per half of the field) is added unclamped, then the sum is clamped.
            const float* panCv = inputs[(size_t) (numChannels + c)].buffer.data();
            float lastPan = 2.0f; // out of range: the gains are formed again only when the pan changes
            PanGains gains;

            for (int j = 0; j < m; ++j)
            {
                const float w = gain * guardInput (in[j], noClamp) * channelPreamp;
                peak = std::max (peak, std::abs (w));
                const float panNow = juce::jlimit (-1.0f, 1.0f, position + guardInput (panCv[j], noClamp) * 0.2f);
                if (panNow != lastPan)
                {
                    lastPan = panNow;
                    gains = equalPowerPan (panNow);
                }
                outL[j] += gains.left * w;
                outR[j] += gains.right * w;
            }
        }
        else
        {
            const auto gains = equalPowerPan (position);

            for (int j = 0; j < m; ++j)
            {
                const float w = gain * guardInput (in[j], noClamp) * channelPreamp;
                peak = std::max (peak, std::abs (w));
                outL[j] += gains.left * w;
                outR[j] += gains.right * w;
            }
        }

        channelLights[ch].exchange (std::min (peak * 0.22f, 1.0f));
    }

    float peakL = 0.0f;
    float peakR = 0.0f;
    float follower = envelope;

    for (int j = 0; j < m; ++j)
    {
        outL[j] *= masterGain;
        outR[j] *= masterGain;
        const float left = std::abs (outL[j]);
        const float right = std::abs (outR[j]);
        peakL = std::max (peakL, left);
        peakR = std::max (peakR, right);
        follower += ((left + right) * 0.5f - follower) * envelopeCoefficient;
        env[j] = juce::jlimit (0.0f, 10.0f, 2.0f * follower);
    }

    envelope = follower;
    leftLight.exchange (std::min (peakL * 0.22f, 1.0f));
    rightLight.exchange (std::min (peakR * 0.22f, 1.0f));
}

} // namespace tulvex
