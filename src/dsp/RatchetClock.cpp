#include "dsp/RatchetClock.h"
#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/MusicTables.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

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

int32_t clampCount (int32_t lo, int32_t hi, int32_t v) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}

// One output's triggers over a block whose samples start at 0 V: each trigger holds the output
// high for its length, written a span at a time once the span ends, so triggers that overlap
// cost no extra writes. The span starts as the countdown carried in from the last block.
class TriggerSpans
{
public:
    TriggerSpans (float* output, int32_t carried, int blockLength) noexcept :
        out (output), length (std::max (blockLength, 0)), end (std::min ((int64_t) carried, length)), last (carried)
    {
    }

    // A trigger of `samples` samples from sample i (i at or after every earlier trigger).
    void trigger (int i, int32_t samples) noexcept
    {
        if (i > end)
        {
            flush();
            start = i;
        }
        last = (int64_t) i + samples;
        end = std::min (last, length);
    }

    // Writes what is pending; returns the countdown left after the block.
    int32_t finish() noexcept
    {
        flush();
        return (int32_t) std::max ((int64_t) 0, last - length);
    }

private:
    void flush() noexcept
    {
        for (int64_t i = start; i < end; ++i)
            out[i] = gateHighVolts;
    }

    float* out;
    int64_t length;
    int64_t start = 0;
    int64_t end;  // one past the last high sample so far, at most the block length
    int64_t last; // where the newest trigger ends, past the block if it runs on
};
} // namespace

int32_t RatchetClock::divisionFor (float setValue, float knobValue) noexcept
{
    const auto& divisions = pulsarDivisionSets[(size_t) truncatedIndex (setValue, numPulsarDivisionSets - 1)];
    const int C = divisions.count;
    return divisions.values[(size_t) truncatedIndex (knobValue * 0.1f * static_cast<float> (C), C - 1)];
}

void RatchetClock::reset (double sampleRate) noexcept
{
    phase = 0.0;
    swingPhase = 0.0;
    divACounter = divBCounter = 0;
    tickCountdown = divACountdown = divBCountdown = ratchetCountdown = tockCountdown = 0;
    ratchetSpacing = ratchetsLeft = samplesSinceRatchetTrigger = 0;
    ratchetCount = 1;
    ratchetDirection = 1;
    ratchetInterval = static_cast<int32_t> (sampleRate);
    ratchetWait = -1;
    clockWasHigh = ratInWasHigh = ratInActive = false;
    rngState = rngSeed;
    triggerSamples = triggerLengthSamples (sampleRate, triggerSecondsShort);
}

void RatchetClock::restart() noexcept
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

void RatchetClock::render (const float* clockIn, const float* ratchetIn, float* const* out, int count,
                           double sampleRate, const Settings& settings) noexcept
{
    const float v = settings.ticksPerSecond;
    const bool running = settings.running;
    const int ruleIndex = settings.rule;
    const int32_t P = settings.limit;
    const float depth = settings.swingDepth;
    const float tockProbability = settings.tockProbability;
    const int32_t NA = settings.divisionA;
    const int32_t NB = settings.divisionB;

    const int T = triggerSamples;
    const auto swingIncrement = v * 0.5 / sampleRate;
    const auto tickIncrement = v / sampleRate;
    const auto shortestInterval = static_cast<int32_t> (sampleRate * 0.01); // 10 ms
    const auto longestInterval = static_cast<int32_t> (sampleRate * 10.0);  // 10 s

    for (int k = 0; k < numOutputs; ++k)
        std::fill_n (out[k], std::max (count, 0), 0.0f);

    TriggerSpans tickSpans (out[tickOutput], tickCountdown, count);
    TriggerSpans divASpans (out[divAOutput], divACountdown, count);
    TriggerSpans divBSpans (out[divBOutput], divBCountdown, count);
    TriggerSpans ratchetSpans (out[ratchetOutput], ratchetCountdown, count);
    TriggerSpans tockSpans (out[tockOutput], tockCountdown, count);

    // The tick phase's step of every sample, worked out a stretch ahead: a sine at half the tick
    // rate speeds the clock up to +-60 %, so consecutive beats alternate short and long while the
    // mean rate holds. No swing needs no sine.
    constexpr int stretch = 64;
    double steps[stretch];
    float swingPhases[stretch];
    const bool swinging = running && depth != 0.0f;
    if (running && ! swinging)
        std::fill_n (steps, stretch, (0.0 * depth * 0.6 + 1.0) * tickIncrement);

    // The tick phase in a local while the loop runs: the output stores could otherwise alias the
    // member, and every step would wait for the phase to go through memory.
    double tickPhase = phase;

    // Inputs that never read high this block leave their tests out of the loop (the same steps).
    const auto renderSamples = [&] (auto quietInputs) {
        // The state in locals while the loop runs, as the tick phase above.
        auto clockWasHighNow = clockWasHigh;
        auto ratInWasHighNow = ratInWasHigh;
        auto ratInActiveNow = ratInActive;
        auto samplesSinceRatchetTriggerNow = samplesSinceRatchetTrigger;
        auto ratchetIntervalNow = ratchetInterval;
        auto ratchetCountNow = ratchetCount;
        auto ratchetDirectionNow = ratchetDirection;
        auto ratchetsLeftNow = ratchetsLeft;
        auto ratchetSpacingNow = ratchetSpacing;
        auto ratchetWaitNow = ratchetWait;
        auto divACounterNow = divACounter;
        auto divBCounterNow = divBCounter;
        auto rngStateNow = rngState;
        auto swingPhaseNow = swingPhase;

        for (int i = 0; i < count; ++i)
        {
            const int inStretch = i % stretch;
            if (running && inStretch == 0)
            {
                // The swing phase runs whenever the clock does, swing or none.
                const int n = std::min (stretch, count - i);
                for (int j = 0; j < n; ++j)
                {
                    advanceRatePhase (swingPhaseNow, swingIncrement);
                    swingPhases[j] = (float) swingPhaseNow;
                }
                if (swinging)
                    for (int j = 0; j < n; ++j)
                        steps[j] = ((double) dsp::fast::sin2Pi (swingPhases[j]) * depth * 0.6 + 1.0) * tickIncrement;
            }

            const bool high = ! quietInputs && isGateHigh (clockIn[i]);
            bool tick = high && ! clockWasHighNow;
            clockWasHighNow = high;

            if (running && advanceRatePhase (tickPhase, steps[inStretch]))
                tick = true;

            if (tick)
            {
                tickSpans.trigger (i, T);

                if (tockProbability > xorshiftStar (rngStateNow))
                    tockSpans.trigger (i, T);

                if (++divACounterNow >= NA)
                {
                    divACounterNow = 0;
                    divASpans.trigger (i, T);
                }

                if (++divBCounterNow >= NB)
                {
                    divBCounterNow = 0;
                    divBSpans.trigger (i, T);
                }
            }

            // Bursts follow the ratchet input from its first edge until it has been silent for
            // more than twice its last period; meanwhile every tick starts one.
            const bool ratchetHigh = ! quietInputs && isGateHigh (ratchetIn[i]);
            bool trigger = false;

            if (ratchetHigh)
            {
                trigger = ! ratInWasHighNow;

                if (trigger)
                    ratInActiveNow = true;
            }
            else
            {
                trigger = tick && ! ratInActiveNow;
            }

            if (samplesSinceRatchetTriggerNow < std::numeric_limits<int32_t>::max())
                ++samplesSinceRatchetTriggerNow;

            ratInWasHighNow = ratchetHigh;

            if (samplesSinceRatchetTriggerNow > 2 * ratchetIntervalNow)
                ratInActiveNow = false;

            if (trigger)
            {
                ratchetIntervalNow = samplesSinceRatchetTriggerNow < shortestInterval
                                         ? shortestInterval
                                         : std::min (samplesSinceRatchetTriggerNow, longestInterval);
                samplesSinceRatchetTriggerNow = 0;

                const int32_t c = ratchetCountNow;
                int32_t next = c;

                switch (ruleIndex)
                {
                    case ruleUp: next = c % P + 1; break;

                    case ruleDown: next = c > 1 ? c - 1 : P; break;

                    case ruleUpDown:
                        if (c >= P)
                            ratchetDirectionNow = -1;
                        if (c <= 1)
                            ratchetDirectionNow = 1;
                        next = clampCount (1, P, c + ratchetDirectionNow);
                        break;

                    case ruleRandom:
                        next = static_cast<int32_t> (xorshiftStar (rngStateNow) * static_cast<float> (P)) % P + 1;
                        break;

                    default: // Drunk
                        next = clampCount (1, P, xorshiftStar (rngStateNow) < 0.5f ? c - 1 : c + 1);
                        break;
                }

                // A new burst replaces one still running; its triggers spread over the last interval.
                ratchetCountNow = ratchetsLeftNow = next;
                ratchetSpacingNow = ratchetIntervalNow / next;
                ratchetWaitNow = 0;
            }

            if (ratchetWaitNow >= 0 && ratchetsLeftNow > 0)
            {
                if (ratchetWaitNow > 0)
                {
                    --ratchetWaitNow;
                }
                else
                {
                    ratchetSpans.trigger (i, T);
                    --ratchetsLeftNow;
                    ratchetWaitNow = ratchetsLeftNow > 0 ? ratchetSpacingNow : -1;
                }
            }
        }

        clockWasHigh = clockWasHighNow;
        ratInWasHigh = ratInWasHighNow;
        ratInActive = ratInActiveNow;
        samplesSinceRatchetTrigger = samplesSinceRatchetTriggerNow;
        ratchetInterval = ratchetIntervalNow;
        ratchetCount = ratchetCountNow;
        ratchetDirection = ratchetDirectionNow;
        ratchetsLeft = ratchetsLeftNow;
        ratchetSpacing = ratchetSpacingNow;
        ratchetWait = ratchetWaitNow;
        divACounter = divACounterNow;
        divBCounter = divBCounterNow;
        rngState = rngStateNow;
        swingPhase = swingPhaseNow;
    };
    if (! anyGateHigh (clockIn, count) && ! anyGateHigh (ratchetIn, count))
        renderSamples (std::true_type {});
    else
        renderSamples (std::false_type {});
    phase = tickPhase;

    // Each output's countdown carries what is left of its last trigger into the next block.
    tickCountdown = tickSpans.finish();
    divACountdown = divASpans.finish();
    divBCountdown = divBSpans.finish();
    ratchetCountdown = ratchetSpans.finish();
    tockCountdown = tockSpans.finish();
}

} // namespace tulvex
