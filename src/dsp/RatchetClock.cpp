#include "dsp/RatchetClock.h"
#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/MusicTables.h"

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

int32_t clampCount (int32_t lo, int32_t hi, int32_t v) noexcept
{
    return v < lo ? lo : (hi < v ? hi : v);
}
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

    float* tickOut = out[tickOutput];
    float* divAOut = out[divAOutput];
    float* divBOut = out[divBOutput];
    float* ratchetOut = out[ratchetOutput];
    float* tockOut = out[tockOutput];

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
            const double s = depth != 0.0f ? (double) dsp::fast::sin2Pi (swingPhase) : 0.0;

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
                case ruleUp: next = c % P + 1; break;

                case ruleDown: next = c > 1 ? c - 1 : P; break;

                case ruleUpDown:
                    if (c >= P)
                        ratchetDirection = -1;
                    if (c <= 1)
                        ratchetDirection = 1;
                    next = clampCount (1, P, c + ratchetDirection);
                    break;

                case ruleRandom:
                    next = static_cast<int32_t> (xorshiftStar (rngState) * static_cast<float> (P)) % P + 1;
                    break;

                default: // Drunk
                    next = clampCount (1, P, xorshiftStar (rngState) < 0.5f ? c - 1 : c + 1);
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
}

} // namespace tulvex
