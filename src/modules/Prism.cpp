/*
 * Runs three morphing filter channels. The constructor binds four rows per channel under the key
 * plus the channel number, and prepare clears each filter's integrators and light. Process packs
 * the channels that need filtering into one batch for MorphingFilter::processChannels and sets
 * lights from the peaks the batch reports.
 */
#include "modules/Prism.h"

#include "dsp/BlockChecks.h"
#include "dsp/MorphingFilter.h"
#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& Prism::channelRows()
{
    // Built once on first call and shared by all three channels; ChannelParamId indexes these rows
    // by position, so their order must not change.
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
    std::array<int, numChannels> channelOf {};
    // The count is clipped to the shortest output buffer, so no write passes the end of an output;
    // the same count bounds the input reads.
    int count = numSamples;
    for (int c = 0; c < numChannels; ++c)
        count = std::min (count, (int) outputs[(size_t) (out1 + c)].buffer.size());

    // A channel whose filter is empty and whose audio is silent stays empty and gives exact
    // silence whatever its cutoff does, so it is left out of the pass.
    int live = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        const auto& handles = channelParams[ch];
        const dsp::MorphingFilter::Settings settings { handles[freq]->load(), handles[q]->load(), handles[lev]->load(),
                                                       handles[morph]->load() };
        const auto& filter = filters[ch];

        // A non-finite Q, level or morph sends the channel into the pass, so the filter decides
        // what such settings produce.
        if (filter.ic1 == 0.0f && filter.ic2 == 0.0f && std::isfinite (settings.q) && std::isfinite (settings.level)
            && std::isfinite (settings.morph) && dsp::isSilentBlock (inputBuffer (in1 + c), count))
        {
            // std::max keeps a negative count from reaching fill_n.
            std::fill_n (outputBuffer (out1 + c), std::max (count, 0), 0.0f);
            lights[ch].exchange (0.0f);
            continue;
        }

        // Live only counts up, so the first live slots hold the processed channels in order, and
        // channelOf maps each slot back to its channel for the lights.
        blocks[(size_t) live] = { &filters[ch], inputBuffer (in1 + c), inputBuffer (cv1 + c), outputBuffer (out1 + c),
                                  settings };
        channelOf[(size_t) live++] = c;
    }

    if (live > 0)
        dsp::MorphingFilter::processChannels (blocks.data(), live, count, sampleRate);

    // Example: a block peak of 0.5 lights 0.8; any peak of 0.625 or more is held at 1.
    for (size_t k = 0; k < (size_t) live; ++k)
        lights[(size_t) channelOf[k]].exchange (std::min (blocks[k].peak * 1.6f, 1.0f));
}

} // namespace tulvex
