#include "modules/Bridge.h"
#include "dsp/ModuleRules.h"
#include <cmath>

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
    const auto count = juce::jlimit (0, (int) leftBuffer.size(), numSamples);
    float* left = leftBuffer.data();
    float* right = rightBuffer.data();
    std::fill_n (left, count, 0.0f);
    std::fill_n (right, count, 0.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        // Knobs once per channel; a non-finite knob value counts as 0 like a CV.
        const auto k = finiteOrZero (channelParams[(size_t) c][lev]->load()) * 0.1f;
        const auto panKnob = finiteOrZero (channelParams[(size_t) c][pan]->load());

        const float* audio = inputs[(size_t) c].buffer.data();
        const float* levelCv = inputs[(size_t) (numChannels + c)].buffer.data();
        const float* panCv = inputs[(size_t) (2 * numChannels + c)].buffer.data();

        // Gain cache for this channel and block: the trigonometry runs only when level or pan moves.
        float lastLevel = -1.0f;
        float lastPan = -2.0f;
        float gainL = 0.0f;
        float gainR = 0.0f;

        for (int j = 0; j < count; ++j)
        {
            const auto level = juce::jlimit (0.0f, 1.0f, k + readCv (levelCv[j]) * 0.1f);
            const auto position = juce::jlimit (-1.0f, 1.0f, panKnob + readCv (panCv[j]) * 0.2f);

            if (level != lastLevel || position != lastPan)
            {
                const auto theta = (position + 1.0f) * juce::MathConstants<float>::pi * 0.25f;
                gainL = std::cos (theta) * level;
                gainR = std::sin (theta) * level;
                lastLevel = level;
                lastPan = position;
            }

            // Audio is not clamped; only a non-finite sample is dropped, so the output stays finite.
            const auto x = finiteOrZero (audio[j]) * 0.2f;
            left[j] += x * gainL;
            right[j] += x * gainR;
        }
    }

    const auto masterKnob = finiteOrZero (master->load()) * 0.1f;
    const auto g = masterKnob * masterKnob * 1.4f;
    double sumL = 0.0;
    double sumR = 0.0;

    for (int j = 0; j < count; ++j)
    {
        left[j] = std::tanh (g * left[j]);
        right[j] = std::tanh (g * right[j]);
        sumL += (double) left[j] * left[j];
        sumR += (double) right[j] * right[j];
    }

    if (count > 0)
    {
        // Full scale on the meter at an RMS of 1/3.
        meterLeft.exchange (juce::jmin (3.0f * (float) std::sqrt (sumL / count), 1.0f));
        meterRight.exchange (juce::jmin (3.0f * (float) std::sqrt (sumR / count), 1.0f));
    }
}

} // namespace tulvex
