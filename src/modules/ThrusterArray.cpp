/*
 * Runs four attack-decay envelopes, one after another, each with its own gate and CV inputs and
 * three channel knobs. All four share the tempo ratio read once per block, and each takes its
 * PULSE button state as a manual gate.
 */
#include "modules/ThrusterArray.h"

#include <algorithm>

namespace tulvex
{

const ParameterRows& ThrusterArray::channelRows()
{
    static const ParameterRows rows {
        knobRow (".attack", "Attack", 0.0005f, 10.0f, 0.003f, 0.05f), // seconds
        knobRow (".decay", "Decay", 0.002f, 10.0f, 0.35f, 0.3f),      // seconds
        choiceRow (".mode", "Mode", { "Transient", "Sustained", "Cyclic" }, 1),
    };
    return rows;
}

ThrusterArray::ThrusterArray (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);

    for (int c = 0; c < numChannels; ++c)
        bindRows (channelParams[(size_t) c], state, key + juce::String (c + 1), { &channelRows() });
}

void ThrusterArray::process (int numSamples)
{
    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;

    for (int c = 0; c < numChannels; ++c)
    {
        const auto ch = (size_t) c;
        auto& env = envelopes[ch];
        const auto& p = channelParams[ch];

        Envelope::Settings settings;
        settings.mode = (int) p[mode]->load();
        settings.attackSeconds = p[attack]->load();
        settings.decaySeconds = p[decay]->load();
        // The ratio scales the time step, so a ratio of 2 runs each stage in half the set time;
        // e.g. at 48 kHz and ratio 1 the step is about 20.8 microseconds.
        settings.secondsPerSample = (float) (1.0 / sampleRate) * ratio;
        settings.manualGate = manualGate[ch].load (std::memory_order_relaxed);

        // Indexing outputs by ch relies on env1..env4 being output indices 0..3.
        const int count = std::min (numSamples, (int) outputs[ch].buffer.size());
        env.render (inputBuffer (trig1 + c), inputBuffer (attack1 + c), inputBuffer (decay1 + c),
                    outputBuffer (env1 + c), count, settings);

        ledLevels[ch].store (env.level, std::memory_order_relaxed);
    }
}

} // namespace tulvex
