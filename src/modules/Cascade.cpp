/*
 * A filter module with one ladder filter per channel. Each block, it copies each channel's knobs
 * into a LadderFilter::Settings value and gathers the channel's state, signal and CV inputs and
 * output into a ChannelBlock. It then processes all channels in a single processChannels call.
 * prepare resets every channel's filter state at the new rate.
 */
#include "modules/Cascade.h"

#include <algorithm>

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

Cascade::Cascade (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    for (int channel = 0; channel < numChannels; ++channel)
        bindRows (params[(size_t) channel], state, key + juce::String (channel + 1), { &channelRows() });
}

void Cascade::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // Each filter gets the new rate, so its rate-dependent state follows the host.
    for (auto& channel : channels)
        channel.prepare (newSampleRate);
}

void Cascade::process (int numSamples)
{
    std::array<dsp::LadderFilter::ChannelBlock, numChannels> blocks;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto& knobs = params[(size_t) c];

        dsp::LadderFilter::Settings settings;
        settings.cutoffHz = knobs[cutoff]->load();
        settings.resonance = knobs[resonance]->load();
        settings.drive = knobs[drive]->load();
        settings.cvAmount = knobs[cv]->load();
        settings.level = knobs[level]->load();
        // Truncation maps the mode choice to its index 0..3, meaning LP, BP, HP or Notch.
        settings.mode = (int) knobs[mode]->load();
        // Buffer pointers and knob values are captured once per block. The blocks point at members
        // and live only for this call.
        blocks[(size_t) c] = { &channels[(size_t) c],        settings,
                               inputBuffer (inA + c),        inputBuffer (cutoffA + c),
                               inputBuffer (resonanceA + c), inputBuffer (driveA + c),
                               outputBuffer (outA + c) };
    }

    // Both ladders side by side: each is one long chain of dependent steps, and running them
    // together lets the processor overlap them.
    const int count = std::min (numSamples, (int) std::min (outputs[outA].buffer.size(), outputs[outB].buffer.size()));
    // count is the smaller of the two output buffers, so neither channel writes past its own
    // buffer even when numSamples exceeds the prepared size.
    dsp::LadderFilter::processChannels (blocks.data(), numChannels, count, sampleRate);
}

} // namespace tulvex
