#include "modules/Bridge.h"
#include "dsp/ModuleRules.h"
#include "dsp/OutputStage.h"
#include <algorithm>

namespace tulvex
{

namespace
{
// Channels 3 and 4 start quieter and panned apart.
constexpr std::array<float, Bridge::numChannels> levelDefaults { 7.0f, 7.0f, 5.0f, 5.0f };
constexpr std::array<float, Bridge::numChannels> panDefaults { 0.0f, 0.0f, -0.7f, 0.7f };

// The channel rows as each channel's parameters are named: the channel number ends the suffix.
const std::array<ParameterRows, Bridge::numChannels>& numberedChannelRows()
{
    static const auto tables = [] {
        std::array<ParameterRows, Bridge::numChannels> numbered;
        for (int channel = 1; channel <= Bridge::numChannels; ++channel)
            for (auto row : Bridge::channelRows())
            {
                row.suffix += juce::String (channel);
                numbered[(size_t) channel - 1].push_back (row);
            }
        return numbered;
    }();
    return tables;
}
} // namespace

const ParameterRows& Bridge::channelRows()
{
    static const ParameterRows rows {
        knobRow (".lev", "Level", 0.0f, 10.0f, levelDefaults[0]),
        knobRow (".pan", "Pan", -1.0f, 1.0f, panDefaults[0]),
    };
    return rows;
}

const ParameterRows& Bridge::instanceRows()
{
    static const ParameterRows rows {
        knobRow (".master", "Master", 0.0f, 10.0f, 7.0f),
    };
    return rows;
}

float Bridge::defaultFor (const juce::String& suffix, int channel)
{
    if (channel >= 1 && channel <= numChannels)
    {
        if (suffix == channelRows()[lev].suffix)
            return levelDefaults[(size_t) channel - 1];

        if (suffix == channelRows()[pan].suffix)
            return panDefaults[(size_t) channel - 1];
    }

    for (const auto* rows : { &channelRows(), &instanceRows() })
        for (const auto& row : *rows)
            if (row.suffix == suffix)
                return row.defaultValue;

    return 0.0f;
}

Bridge::Bridge (juce::AudioProcessorValueTreeState& state) : Module ("bridge")
{
    declarePorts (inputPorts, outputPorts);

    for (int channel = 0; channel < numChannels; ++channel)
        bindRows (channelParams[(size_t) channel], state, typeKey, { &numberedChannelRows()[(size_t) channel] });

    std::array<std::atomic<float>*, 1> instanceParams {};
    bindRows (instanceParams, state, typeKey, { &instanceRows() });
    master = instanceParams[0];
}

void Bridge::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    const auto size = (size_t) juce::jmax (0, maxBlockSize);
    leftBuffer.assign (size, 0.0f);
    rightBuffer.assign (size, 0.0f);
}

void Bridge::process (int numSamples)
{
    const auto count = juce::jlimit (0, (int) leftBuffer.size(), numSamples);
    float* left = leftBuffer.data();
    float* right = rightBuffer.data();
    std::fill_n (left, count, 0.0f);
    std::fill_n (right, count, 0.0f);

    // No cable in: every channel adds 0 and the clipped sum of silence is silence.
    if (inputsSilent)
    {
        if (count > 0)
        {
            meterLeft.exchange (0.0f);
            meterRight.exchange (0.0f);
        }
        return;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        // Knobs once per channel; a non-finite knob value counts as 0 like a CV.
        const auto k = finiteOrZero (channelParams[(size_t) c][lev]->load()) * 0.1f;
        const auto panKnob = finiteOrZero (channelParams[(size_t) c][pan]->load());

        // An input without a cable holds 0 V (the graph keeps it so): an unpatched channel adds
        // nothing, and an unpatched CV needs no look.
        if (! inputs[(size_t) (in1 + c)].patched)
            continue;
        const auto cvOrNull = [this] (int id) { return inputs[(size_t) id].patched ? inputBuffer (id) : nullptr; };
        dsp::OutputStage::addChannel (inputBuffer (in1 + c), cvOrNull (level1 + c), cvOrNull (pan1 + c), k, panKnob,
                                      left, right, count);
    }

    const auto meters = dsp::OutputStage::finish (left, right, count, finiteOrZero (master->load()) * 0.1f);

    if (count > 0)
    {
        meterLeft.exchange (meters.left);
        meterRight.exchange (meters.right);
    }
}

} // namespace tulvex
