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

    for (auto& channel : channels)
        channel.prepare (newSampleRate);
}

void Cascade::process (int numSamples)
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto& knobs = params[(size_t) c];

        dsp::LadderFilter::Settings settings;
        settings.cutoffHz = knobs[cutoff]->load();
        settings.resonance = knobs[resonance]->load();
        settings.drive = knobs[drive]->load();
        settings.cvAmount = knobs[cv]->load();
        settings.level = knobs[level]->load();
        settings.mode = (int) knobs[mode]->load();
        channels[(size_t) c].beginBlock (settings, sampleRate);
    }

    // Channel A, then B, sample by sample: each ladder is one long chain of dependent steps, and
    // running the two side by side lets the processor overlap them.
    const int count = std::min (numSamples, (int) std::min (outputs[outA].buffer.size(), outputs[outB].buffer.size()));
    auto& a = channels[0];
    auto& b = channels[1];
    const float *inputA = inputBuffer (inA), *cutoffCvA = inputBuffer (cutoffA),
                *resonanceCvA = inputBuffer (resonanceA), *driveCvA = inputBuffer (driveA);
    const float *inputB = inputBuffer (inB), *cutoffCvB = inputBuffer (cutoffB),
                *resonanceCvB = inputBuffer (resonanceB), *driveCvB = inputBuffer (driveB);
    float* outputA = outputBuffer (outA);
    float* outputB = outputBuffer (outB);

    for (int j = 0; j < count; ++j)
    {
        outputA[j] = a.tick (inputA[j], cutoffCvA[j], resonanceCvA[j], driveCvA[j]);
        outputB[j] = b.tick (inputB[j], cutoffCvB[j], resonanceCvB[j], driveCvB[j]);
    }
}

} // namespace tulvex
