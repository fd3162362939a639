/*
 * Six-channel stereo mixer module. The constructor binds level and pan rows for each channel under
 * the key plus the channel number, and binds the preamp and master rows under the bare key. Each
 * block, process copies these values and the input pointers into StereoMixer settings, renders the
 * left, right and envelope outputs, and turns the returned peaks into lights. prepare must run
 * before process so that the mixer is reset for the current rate.
 */
#include "modules/Conflux.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& Conflux::channelRows()
{
    // The function-local static is built once and shared by every instance and every channel.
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
    declarePorts (inputPorts, outputPorts);

    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });

    bindRows (params, state, key, { &instanceRows() });
}

void Conflux::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    // The envelope coefficient depends on the rate, so a rate change needs this reset.
    mixer.reset (newSampleRate);
}

void Conflux::process (int numSamples)
{
    // Cables already turn non-finite sums into 0 V; the mixer reads any other non-finite
    // sample as 0 V too, so it cannot stick in the envelope.
    StereoMixer::Settings settings;
    const float* in[numChannels];

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        settings.level[ch] = channelParams[ch][level]->load();
        settings.pan[ch] = channelParams[ch][pan]->load();
        // in1 + c works only while in1..in6 stay consecutive and first in InputId.
        in[c] = inputBuffer (in1 + c);
    }

    settings.preampGain = params[preampGain]->load();
    settings.master = params[master]->load();

    const float* panCv[StereoMixer::numPanCvs] { inputBuffer (panCv1), inputBuffer (panCv2) };
    // m is numSamples limited to the length of the outL buffer and never below 0; for example, a
    // request of 512 samples with a 256-sample buffer renders 256.
    const int m = std::max (0, std::min (numSamples, (int) outputs[(size_t) outL].buffer.size()));
    const auto peaks =
        mixer.render (in, panCv, outputBuffer (outL), outputBuffer (outR), outputBuffer (env), m, settings);

    for (size_t ch = 0; ch < (size_t) numChannels; ++ch)
        channelLights[ch].exchange (std::min (peaks.channel[ch] * 0.22f, 1.0f));

    leftLight.exchange (std::min (peaks.left * 0.22f, 1.0f));
    rightLight.exchange (std::min (peaks.right * 0.22f, 1.0f));
}

} // namespace tulvex
