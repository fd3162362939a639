#include "modules/Pulsar.h"
#include "modules/SharedTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
    // trunc (x) clamped to 0..hi; any value below 0 (or NaN) gives 0.
    int truncatedIndex (float x, int hi) noexcept
    {
        if (! (x >= 0.0f))
            return 0;

        return x >= static_cast<float> (hi) ? hi : static_cast<int> (x);
    }

    enum RatchetRule
    {
        ruleUp = 0,
        ruleDown,
        ruleUpDown,
        ruleRandom
    };

    constexpr uint64_t rngSeed = UINT64_C (0x243F6A8885A308D3);
} // namespace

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
        steppedRow (".limit", "Limit", 1.0f, 8.0f, 4.0f), // largest ratchet count
        knobRow (".density", "Density", 0.0f, 10.0f, 10.0f), // tock probability x 10
        choiceRow (".set", "Div Set", { "All", "Odd", "Even", "Prime", "Triplet", "Fib", "Pow2" }, 0),
    };

    return rows;
}

Pulsar::Pulsar (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("clkIn", PortKind::gate);
    addInput ("ratIn", PortKind::gate);

    addOutput ("tick", PortKind::gate);
    addOutput ("divA", PortKind::gate);
    addOutput ("divB", PortKind::gate);
    addOutput ("ratchet", PortKind::gate);
    addOutput ("tock", PortKind::gate);

    rate = bindParameter (state, key + ".rate");
    swing = bindParameter (state, key + ".swing");
    run = bindParameter (state, key + ".run");
    divA = bindParameter (state, key + ".divA");
    divB = bindParameter (state, key + ".divB");
    rule = bindParameter (state, key + ".rule");
    limit = bindParameter (state, key + ".limit");
    density = bindParameter (state, key + ".density");
    set = bindParameter (state, key + ".set");
}

void Pulsar::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    phase = 0.0;
    swingPhase = 0.0;
    divACounter = divBCounter = 0;
    tickCountdown = divACountdown = divBCountdown = ratchetCountdown = tockCountdown = 0;
    ratchetSpacing = ratchetsLeft = samplesSinceRatchetTrigger = 0;
    ratchetCount = 1;
    ratchetDirection = 1;
    ratchetInterval = static_cast<int32_t> (newSampleRate);
    ratchetWait = -1;
    clockWasHigh = ratInWasHigh = ratInActive = false;
    rngState = rngSeed;
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsShort);

    for (auto& level : ledLevels)
        level.store (0.0f);
}

void Pulsar::process (int numSamples)
{
    if (resetRequest.exchange (false))
    {
        phase = 0.0;
        swingPhase = 0.0;
        divACounter = divBCounter = 0;
        tickCountdown = divACountdown = divBCountdown = ratchetCountdown = tockCountdown = 0;
        ratchetWait = -1;
        ratchetsLeft = 0;
        samplesSinceRatchetTrigger = 0;
        clockWasHigh = ratInWasHigh = ratInActive = false;
    }

    const float ratio = tempoRatio != nullptr ? tempoRatio->load() : 1.0f;
    const float v = rate->load() * ratio; // ticks per second
    const bool running = run->load() > 0.5f;
    const int ruleIndex = static_cast<int> (rule->load());
    const int32_t P = juce::jlimit (1, 8, static_cast<int> (std::round (limit->load())));
    const float depth = swing->load() * 0.1f;
    const float tockProbability = density->load() * 0.1f;

    // Knob value (i + 0.25) * 10 / C picks entry i of the set's C divisions.
    const auto& divisions = pulsarDivisionSets[(size_t) truncatedIndex (set->load(), numPulsarDivisionSets - 1)];
    const int C = divisions.count;
    const int32_t NA = divisions.values[(size_t) truncatedIndex (divA->load() * 0.1f * static_cast<float> (C), C - 1)];
    const int32_t NB = divisions.values[(size_t) truncatedIndex (divB->load() * 0.1f * static_cast<float> (C), C - 1)];

    const int T = triggerSamples;
    const auto swingIncrement = v * 0.5 / sampleRate;
    const auto tickIncrement = v / sampleRate;
    const auto shortestInterval = static_cast<int32_t> (sampleRate * 0.01); // 10 ms
    const auto longestInterval = static_cast<int32_t> (sampleRate * 10.0);  // 10 s

    const float* clockIn = inputs[0].buffer.data();
    const float* ratchetIn = inputs[1].buffer.data();
    int count = numSamples;

    for (const auto& port : outputs)
        count = std::min (count, (int) port.buffer.size());

    float* tickOut = outputs[0].buffer.data();
    float* divAOut = outputs[1].buffer.data();
    float* divBOut = outputs[2].buffer.data();
    float* ratchetOut = outputs[3].buffer.data();
    float* tockOut = outputs[4].buffer.data();

    for (int i = 0; i < count; ++i)
    {
        const bool high = isGateHigh (clockIn[i]);
        bool tick = high && ! clockWasHigh;
        clockWasHigh = high;

        if (running)
        {
            // A sine at half the tick rate speeds the clock up to +-60 %, so consecutive beats
            // alternate short and long while the mean rate holds. No swing needs no sine.
            advanceRatePhase (swingPhase, swingIncrement);
            const double s = depth != 0.0f ? std::sin (juce::MathConstants<double>::twoPi * swingPhase) : 0.0;

            if (advanceRatePhase (phase, (s * depth * 0.6 + 1.0) * tickIncrement))
                tick = true;
        }

        if (tick)
        {
            tickCountdown = T;

            if (tockProbability > xorshiftStar (rngState))
                tockCountdown = T;

            if (++divACounter >= NA)
            {
                divACounter = 0;
                divACountdown = T;
            }

            if (++divBCounter >= NB)
            {
                divBCounter = 0;
                divBCountdown = T;
            }
        }

        // Bursts follow the ratchet input from its first edge until it has been silent for
        // more than twice its last period; meanwhile every tick starts one.
        const bool ratchetHigh = isGateHigh (ratchetIn[i]);
        bool trigger = false;

        if (ratchetHigh)
        {
            trigger = ! ratInWasHigh;

            if (trigger)
                ratInActive = true;
        }
        else
        {
            trigger = tick && ! ratInActive;
        }

        if (samplesSinceRatchetTrigger < std::numeric_limits<int32_t>::max())
            ++samplesSinceRatchetTrigger;

        ratInWasHigh = ratchetHigh;

        if (samplesSinceRatchetTrigger > 2 * ratchetInterval)
            ratInActive = false;

        if (trigger)
        {
            ratchetInterval = samplesSinceRatchetTrigger < shortestInterval
                                  ? shortestInterval
                                  : std::min (samplesSinceRatchetTrigger, longestInterval);
            samplesSinceRatchetTrigger = 0;

            const int32_t c = ratchetCount;
            int32_t next = c;

            switch (ruleIndex)
            {
                case ruleUp:
                    next = c % P + 1;
                    break;

                case ruleDown:
                    next = c > 1 ? c - 1 : P;
                    break;

                case ruleUpDown:
                    if (c >= P)
                        ratchetDirection = -1;
                    if (c <= 1)
                        ratchetDirection = 1;
                    next = juce::jlimit (1, P, c + ratchetDirection);
                    break;

                case ruleRandom:
                    next = static_cast<int32_t> (xorshiftStar (rngState) * static_cast<float> (P)) % P + 1;
                    break;

                default: // Drunk
                    next = juce::jlimit (1, P, xorshiftStar (rngState) < 0.5f ? c - 1 : c + 1);
                    break;
            }

            // A new burst replaces one still running; its triggers spread over the last interval.
            ratchetCount = ratchetsLeft = next;
            ratchetSpacing = ratchetInterval / next;
            ratchetWait = 0;
        }

        if (ratchetWait >= 0 && ratchetsLeft > 0)
        {
            if (ratchetWait > 0)
            {
                --ratchetWait;
            }
            else
            {
                ratchetCountdown = T;
                --ratchetsLeft;
                ratchetWait = ratchetsLeft > 0 ? ratchetSpacing : -1;
            }
        }

        tickOut[i] = tickCountdown > 0 ? gateHighVolts : 0.0f;
        divAOut[i] = divACountdown > 0 ? gateHighVolts : 0.0f;
        divBOut[i] = divBCountdown > 0 ? gateHighVolts : 0.0f;
        ratchetOut[i] = ratchetCountdown > 0 ? gateHighVolts : 0.0f;
        tockOut[i] = tockCountdown > 0 ? gateHighVolts : 0.0f;

        for (auto* countdown : { &tickCountdown, &divACountdown, &divBCountdown, &ratchetCountdown, &tockCountdown })
            if (*countdown > 0)
                --*countdown;
    }

    ledLevels[0].store (tickCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[1].store (divACountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[2].store (divBCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
    ledLevels[3].store (ratchetCountdown > 0 ? 1.0f : 0.0f, std::memory_order_relaxed);
}

} // namespace tulvex
