/*
 * Low-pass-gate module with a level and a mode per channel. Each block writes exact silence for
 * any channel at rest with quiet inputs and a zero knob. It packs the other channels into a
 * compact array and processes them together in one LowPassGate::processChannels call. channelOf
 * maps each packed slot back to its channel, so every processed channel's d value lands in its own
 * openness light. prepare makes the coefficients for the rate and clears the filter state and the
 * lights.
 */
#include "modules/IrisGate.h"

#include "dsp/BlockChecks.h"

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

    // Channel IDs use the key plus a channel number that starts at 1.
    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
}

void IrisGate::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The coefficients depend only on the rate, so they are computed here and not per block.
    coefficients = dsp::LowPassGate::Coefficients::make (newSampleRate);
    // Zeroing every state makes each channel start at rest, which lets the first quiet block take
    // the fast path.
    channels.fill ({});

    for (auto& value : openness)
        value.store (0.0f);
}

void IrisGate::process (int numSamples)
{
    std::array<dsp::LowPassGate::ChannelBlock, numChannels> blocks;
    std::array<int, numChannels> channelOf {};
    // count is the smallest output buffer length over all channels, so every channel renders the
    // same number of samples.
    int count = numSamples;
    for (int c = 0; c < numChannels; ++c)
        count = std::min (count, (int) outputs[(size_t) (out1 + c)].buffer.size());

    // A channel at rest (closed, filter empty) with silent audio and control and its knob at 0
    // stays at rest and gives exact silence, so it is left out of the pass.
    int live = 0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        // The level knob's 0..10 range becomes 0..1.
        const float knob = channelParams[ch][level]->load() * 0.1f;
        const auto& s = channels[ch];
        // All four state values must be exactly 0; a filter that is still decaying goes through
        // the full pass.
        const bool atRest = s.stage1 == 0.0f && s.stage2 == 0.0f && s.z1 == 0.0f && s.z2 == 0.0f;

        // The knob must be exactly 0; any other level sends the channel through processing even
        // when its inputs are silent.
        if (atRest && knob == 0.0f && dsp::isSilentBlock (inputBuffer (in1 + c), count)
            && dsp::isSilentBlock (inputBuffer (cv1 + c), count))
        {
            // std::max guards fill_n against a negative count.
            std::fill_n (outputBuffer (out1 + c), std::max (count, 0), 0.0f);
            openness[ch].exchange (0.0f);
            continue;
        }

        blocks[(size_t) live] = { &channels[ch],
                                  inputBuffer (in1 + c),
                                  inputBuffer (cv1 + c),
                                  outputBuffer (out1 + c),
                                  knob,
                                  (int) channelParams[ch][mode]->load() };
        // live counts the packed slots, so slots 0 to live - 1 are filled in channel order.
        channelOf[(size_t) live++] = c;
    }

    // When every channel is at rest, the processing call is skipped.
    if (live > 0)
        dsp::LowPassGate::processChannels (blocks.data(), live, coefficients, count, sampleRate);

    // Lights of channels that were skipped were already set to 0 above.
    for (size_t k = 0; k < (size_t) live; ++k)
        openness[(size_t) channelOf[k]].exchange (blocks[k].d);
}

} // namespace tulvex
