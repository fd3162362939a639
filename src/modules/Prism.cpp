#include "modules/Prism.h"

#include "dsp/MorphingFilter.h"
#include <algorithm>

namespace tulvex
{

const ParameterRows& Prism::channelRows()
{
    static const ParameterRows rows {
        knobRow (".freq", "Freq", 30.0f, 12000.0f, 800.0f, 800.0f), // Hz
        knobRow (".q", "Q", 0.0f, 10.0f, 3.0f), knobRow (".lev", "Level", 0.0f, 10.0f, 7.0f),
        knobRow (".morph", "Morph", 0.0f, 10.0f, 0.0f), // 0 lowpass, 5 bandpass, 10 highpass
    };
    return rows;
}

Prism::Prism (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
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
    std::array<dsp::MorphingFilter::ChannelBlock, numChannels> blocks;
    int count = numSamples;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const auto& handles = channelParams[ch];
        const dsp::MorphingFilter::Settings settings { handles[freq]->load(), handles[q]->load(), handles[lev]->load(),
                                                       handles[morph]->load() };
        blocks[ch] = { &filters[ch], inputBuffer (in1 + c), inputBuffer (cv1 + c), outputBuffer (out1 + c), settings };
        count = std::min (count, (int) outputs[(size_t) (out1 + c)].buffer.size());
    }

    dsp::MorphingFilter::processChannels (blocks.data(), numChannels, count, sampleRate);

    for (size_t ch = 0; ch < numChannels; ++ch)
        lights[ch].exchange (std::min (blocks[ch].peak * 1.6f, 1.0f));
}

} // namespace tulvex
