/*
 * Wraps the private RatchetClock state as a module. The constructor binds nine rows, and prepare
 * resets the clock for the new rate and darkens the LEDs. Process turns the knobs into one
 * Settings, renders all five trigger outputs, then samples four countdowns for the LEDs.
 */
#include "modules/Pulsar.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& Pulsar::parameterRows()
{
    // ".set" names the rows of pulsarDivisionSets in mixed case, in table order.
    static const ParameterRows rows {
        knobRow (".rate", "Rate", 0.1f, 30.0f, 2.0f, 2.5f), // ticks per second
        knobRow (".swing", "Swing", 0.0f, 10.0f, 0.0f),
        toggleRow (".run", "Run", false),
        knobRow (".divA", "Div A", 0.0f, 10.0f, 2.5f), // picks an entry of the division set
        knobRow (".divB", "Div B", 0.0f, 10.0f, 1.8f),
        choiceRow (".rule", "Rule", { "Up", "Down", "Up/Down", "Random", "Drunk" }, 0),
        steppedRow (".limit", "Limit", 1.0f, 8.0f, 4.0f),    // largest ratchet count
        knobRow (".density", "Density", 0.0f, 10.0f, 10.0f), // tock probability x 10
        choiceRow (".set", "Div Set", { "All", "Odd", "Even", "Prime", "Triplet", "Fib", "Pow2" }, 0),
    };

    return rows;
}

Pulsar::Pulsar (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void Pulsar::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    reset (newSampleRate);

    for (auto& level : ledLevels)
        level.store (0.0f);
}

void Pulsar::process (int numSamples)
{
    // Exchange reads and clears the flag in one step, so each raised request restarts the clock
    // once, before any setting of this block is read.
    if (resetRequest.exchange (false))
        restart();

    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float setValue = params[set]->load();

    RatchetClock::Settings settings;
    // Ticks per second scale with the tempo ratio; e.g. Rate 2 at a ratio of 1.5 gives 3 ticks per
    // second.
    settings.ticksPerSecond = params[rate]->load() * ratio;
    settings.running = params[run]->load() > 0.5f;
    settings.rule = static_cast<int> (params[rule]->load());
    // Rounding before the clamp gives whole counts; e.g. 3.6 becomes 4, and any value outside 1..8
    // is held at the nearer end.
    settings.limit = juce::jlimit (1, 8, static_cast<int> (std::round (params[limit]->load())));
    // Both 0..10 knobs map to 0..1, so Density 7 gives a tock probability of 0.7.
    settings.swingDepth = params[swing]->load() * 0.1f;
    settings.tockProbability = params[density]->load() * 0.1f;
    settings.divisionA = divisionFor (setValue, params[divA]->load());
    settings.divisionB = divisionFor (setValue, params[divB]->load());

    int count = numSamples;
    for (const auto& port : outputs)
        count = std::min (count, (int) port.buffer.size());

    float* out[numOutputIds];
    for (int k = 0; k < numOutputIds; ++k)
        out[k] = outputBuffer (k);

    render (inputBuffer (clkIn), inputBuffer (ratIn), out, count, sampleRate, settings);

    // An LED is lit only while its trigger countdown is still running at the end of the block, so
    // a trigger that starts and ends inside one block never shows.
    ledLevels[0].store (tickCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[1].store (divACountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[2].store (divBCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[3].store (ratchetCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
}

} // namespace tulvex
