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
    std::array<dsp::LowPassGate::ChannelBlock, numChannels> blocks;
    int count = numSamples;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        blocks[ch] = { &channels[ch],
                       inputBuffer (in1 + c),
                       inputBuffer (cv1 + c),
                       outputBuffer (out1 + c),
                       channelParams[ch][level]->load() * 0.1f,
                       (int) channelParams[ch][mode]->load() };
        count = std::min (count, (int) outputs[(size_t) (out1 + c)].buffer.size());
    }

    dsp::LowPassGate::processChannels (blocks.data(), numChannels, coefficients, count, sampleRate);

    for (size_t ch = 0; ch < numChannels; ++ch)
        openness[ch].exchange (blocks[ch].d);
}

} // namespace tulvex
