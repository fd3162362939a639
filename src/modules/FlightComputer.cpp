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

FlightComputer::FlightComputer (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("advIn", PortKind::gate);
    addOutput ("chg", PortKind::gate);

    rate = bindParameter (state, key + ".rate");
    run = bindParameter (state, key + ".run");
    order = bindParameter (state, key + ".order");
    slots = bindParameter (state, key + ".slots");
    morph = bindParameter (state, key + ".morph");
}

void FlightComputer::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsShort);
    restart();
}

// The slot sequence and the random order restart without announcing a change: slotDisplay and
// slotChangeCount keep their values.
void FlightComputer::restart() noexcept
{
    phase = 0.0;
    changeCountdown = 0;
    advWasHigh = false;
    slot = 0;
    pingPongDirection = 1;
    rngState = rngSeed;
    changeLed.store (0.0f);
}

void FlightComputer::selectSlot (int newSlot) noexcept
{
    slot = newSlot;
    slotDisplay.store (newSlot);
    slotChangeCount.fetch_add (1);
    changeCountdown = triggerSamples;
}

int FlightComputer::slotCount() const noexcept
{
    return juce::jlimit (2, 8, (int) std::round (slots->load()));
}

void FlightComputer::advance (int count, int rule) noexcept
{
    constexpr int pingPong = 1;
    constexpr int random = 2;

    int next = slot;

    if (rule == pingPong)
    {
        // Each end slot is visited once per sweep: 0 1 2 3 2 1 0 1 ...
        next += pingPongDirection;

        if (next >= count - 1)
        {
            next = count - 1;
            pingPongDirection = -1;
        }
        else if (next <= 0)
        {
            next = 0;
            pingPongDirection = 1;
        }
    }
    else if (rule == random)
    {
        // Up to eight draws for a slot other than the current one; the last draw stands.
        for (int draw = 0; draw < 8; ++draw)
        {
            rngState ^= rngState << 13;
            rngState ^= rngState >> 7;
            rngState ^= rngState << 17;
            next = (int) (rngState % (uint64_t) count);

            if (next != slot)
                break;
        }
    }
    else
    {
        next = (slot + 1) % count;
    }

    selectSlot (next);
}

void FlightComputer::process (int numSamples)
{
    if (resetRequest.exchange (false))
        restart();

    // Once per block; the clock ignores the tempo ratio on purpose (slow program changes).
    const int count = slotCount();
    const bool running = run->load() > 0.5f;
    const double increment = std::max ((double) rate->load(), 0.001) / sampleRate; // cycles per sample
    const float orderValue = order->load();
    const int rule = orderValue >= 2.0f ? 2 : (orderValue >= 1.0f ? 1 : 0);

    // n as given: the clock runs on even where a buffer is missing (before the first prepare).
    const float* advIn = inputs[0].buffer.data();
    float* chg = outputs[0].buffer.data();
    const int inputLength = (int) inputs[0].buffer.size();
    const int outputLength = (int) outputs[0].buffer.size();

    for (int i = 0; i < numSamples; ++i)
    {
        const bool high = i < inputLength && isGateHigh (advIn[i]);
        const bool edge = high && ! advWasHigh;
        advWasHigh = high;

        // A clock wrap and a trigger on the same sample advance once.
        const bool wrapped = running && advanceRatePhase (phase, increment);

        if (wrapped || edge)
            advance (count, rule);

        if (i < outputLength)
            chg[i] = changeCountdown > 0 ? gateHighVolts : 0.0f;

        if (changeCountdown > 0)
            --changeCountdown;
    }

    changeLed.store (changeCountdown > 0 ? 1.0f : 0.0f);
}

} // namespace tulvex
