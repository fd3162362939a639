#include "modules/FlightComputer.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

const ParameterRows& FlightComputer::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".rate", "Rate", 0.01f, 4.0f, 0.25f, 0.25f), // advances per second
        toggleRow (".run", "Run", false),
        choiceRow (".order", "Order", { "FORWARD", "PING-PONG", "RANDOM" }, 0),
        steppedRow (".slots", "Slots", 2.0f, 8.0f, 8.0f),
        knobRow (".morph", "Morph Time", 0.0f, 60.0f, 4.0f, 4.0f), // seconds
    };

    return rows;
}

FlightComputer::FlightComputer (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    bindRows (params, state, key, { &parameterRows() });
}

void FlightComputer::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The slot sequence and the random order restart without announcing a change:
    // slotDisplay and slotChangeCount keep their values.
    restart();
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsShort);
    chgIsLow = true; // the port buffers were just cleared
    changeLed.store (0.0f);
}

void FlightComputer::selectSlot (int newSlot) noexcept
{
    select (newSlot);
    slotDisplay.store (newSlot);
    slotChangeCount.fetch_add (1);
}

int FlightComputer::slotCount() const noexcept
{
    return juce::jlimit (2, 8, (int) std::round (params[slots]->load()));
}

void FlightComputer::process (int numSamples)
{
    if (resetRequest.exchange (false))
        restart();

    // Once per block; the clock ignores the tempo ratio on purpose (slow program changes).
    const int count = slotCount();
    const bool running = params[run]->load() > 0.5f;
    const double increment = std::max ((double) params[rate]->load(), 0.001) / sampleRate; // cycles per sample

    // n as given: the clock runs on even where a buffer is missing (before the first prepare).
    // An unpatched advance input holds 0: nothing there to scan for edges.
    const int advLength = inputsSilent ? 0 : (int) inputs[advIn].buffer.size();
    int chgLength = (int) outputs[chg].buffer.size();

    // "chg" still low from the last block and nothing to change it: leave it unwritten.
    const int countdownBefore = changeCountdown;
    const bool staysLow =
        chgIsLow && countdownBefore == 0 && quietBlock (inputBuffer (advIn), advLength, numSamples, running, increment);
    if (staysLow)
        chgLength = 0;

    const int changes = render (inputBuffer (advIn), advLength, outputBuffer (chg), chgLength, numSamples, count,
                                ruleFor (params[order]->load()), running, increment);
    const bool wroteOnlyLow = changes == 0 && countdownBefore == 0;
    chgIsLow = wroteOnlyLow && (chgIsLow || numSamples >= (int) outputs[chg].buffer.size());

    if (changes > 0)
    {
        slotDisplay.store (slot);
        slotChangeCount.fetch_add (changes);
    }

    changeLed.store (changeCountdown > 0 ? 1.0f : 0.0f);
}

} // namespace tulvex
