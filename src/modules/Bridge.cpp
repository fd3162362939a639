#include "modules/Bridge.h"

namespace tulvex
{

namespace
{
// Channels 3 and 4 start quieter and panned apart.
constexpr std::array<float, Bridge::numChannels> levelDefaults { 7.0f, 7.0f, 5.0f, 5.0f };
constexpr std::array<float, Bridge::numChannels> panDefaults { 0.0f, 0.0f, -0.7f, 0.7f };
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
        if (suffix == ".lev")
            return levelDefaults[(size_t) channel - 1];

        if (suffix == ".pan")
            return panDefaults[(size_t) channel - 1];
    }

    for (const auto* rows : { &channelRows(), &instanceRows() })
        for (const auto& row : *rows)
            if (row.suffix == suffix)
                return row.defaultValue;

    return 0.0f;
}

Bridge::Bridge (juce::AudioProcessorValueTreeState& state)
    : Module ("bridge")
{
    for (int channel = 1; channel <= numChannels; ++channel)
        addInput ("in" + juce::String (channel), PortKind::audio);

    for (int channel = 1; channel <= numChannels; ++channel)
        addInput ("level" + juce::String (channel), PortKind::cv);

    for (int channel = 1; channel <= numChannels; ++channel)
        addInput ("pan" + juce::String (channel), PortKind::cv);

    const auto& rows = channelRows();
    jassert (rows.size() == (size_t) numChannelParams);

    for (int channel = 0; channel < numChannels; ++channel)
        for (size_t i = 0; i < rows.size(); ++i)
            channelParams[(size_t) channel][i] = bindParameter (state, typeKey + rows[i].suffix + juce::String (channel + 1));

    master = bindParameter (state, typeKey + instanceRows()[0].suffix);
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
    // Silent until the signal path is built.
    const auto count = juce::jmin (numSamples, (int) leftBuffer.size());
    std::fill_n (leftBuffer.begin(), count, 0.0f);
    std::fill_n (rightBuffer.begin(), count, 0.0f);
}

} // namespace tulvex
