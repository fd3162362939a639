/*
 * Runs four independent utility channels. Each channel reads its type and two knobs once per
 * block, hands its input, modulation input and output buffer to dsp::UtilityChannel, and then
 * publishes a light level taken from the output's peak.
 */
#include "modules/Bulkhead.h"

#include "dsp/CableBlocks.h"

#include <algorithm>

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
    declarePorts (inputPorts, outputPorts);

    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
}

void Bulkhead::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    for (auto& channel : channels)
        dsp::UtilityChannel::clear (channel);
}

void Bulkhead::process (int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const auto& handles = channelParams[ch];
        // The choice value is truncated to its index.
        const int channelType = (int) handles[type]->load();
        const float a = handles[k1]->load() * 0.1f; // 0..1
        const float b = handles[k2]->load() * 0.1f; // 0..1

        float* out = outputBuffer (out1 + c);
        // Limiting to the buffer size prevents writing past an output buffer that is shorter than
        // numSamples.
        const int m = std::min (numSamples, (int) outputs[(size_t) (out1 + c)].buffer.size());

        // The LFO is unipolar on the CV channels 1 and 2.
        dsp::UtilityChannel::process (channels[ch], channelType, a, b, c < 2, inputBuffer (channelInputs[ch]),
                                      inputBuffer (channelMods[ch]), out, m, sampleRate);

        // The light is the peak times 0.12, capped at 1. A 5 V peak shows 0.6, and a peak of about
        // 8.33 fills the light.
        lights[ch].exchange (std::min (dsp::peakOf (out, m) * 0.12f, 1.0f));
    }
}

} // namespace tulvex
