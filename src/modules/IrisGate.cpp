#include "modules/IrisGate.h"

#include <algorithm>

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

    coefficients = dsp::LowPassGate::Coefficients::make (newSampleRate);
    channels.fill ({});

    for (auto& value : openness)
        value.store (0.0f);
}

void IrisGate::process (int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const auto channelMode = (int) channelParams[ch][mode]->load();
        const float knob = channelParams[ch][level]->load() * 0.1f;
        const int count = std::min (numSamples, (int) outputs[(size_t) (out1 + c)].buffer.size());

        const float d =
            dsp::LowPassGate::process (channels[ch], coefficients, inputBuffer (in1 + c), inputBuffer (cv1 + c),
                                       outputBuffer (out1 + c), count, knob, channelMode, sampleRate);
        openness[ch].exchange (d);
    }
}

} // namespace tulvex
