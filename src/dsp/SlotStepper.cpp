#include "dsp/SlotStepper.h"

namespace tulvex
{

SlotStepper::Rule SlotStepper::ruleFor (float orderValue) noexcept
{
    return orderValue >= 2.0f ? random : (orderValue >= 1.0f ? pingPong : forward);
}

void SlotStepper::restart() noexcept
{
    phase = 0.0;
    changeCountdown = 0;
    advWasHigh = false;
    slot = 0;
    pingPongDirection = 1;
    rngState = rngSeed;
}

void SlotStepper::select (int32_t newSlot) noexcept
{
    slot = newSlot;
    changeCountdown = triggerSamples;
}

void SlotStepper::advance (int count, Rule rule) noexcept
{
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

    select (next);
}

bool SlotStepper::quietBlock (const float* advIn, int advLength, int numSamples, bool running,
                              double increment) const noexcept
{
    // A wrap near the block's end falls to the per-sample loop, so the block step never moves
    // a change by a rounding difference.
    if (running && phase + increment * (numSamples + 1) >= 1.0)
        return false;

    return ! anyGateHigh (advIn, advLength < numSamples ? advLength : numSamples);
}

int SlotStepper::render (const float* advIn, int advLength, float* chg, int chgLength, int numSamples, int count,
                         Rule rule, bool running, double increment) noexcept
{
    if (numSamples > 0 && quietBlock (advIn, advLength, numSamples, running, increment))
    {
        // Nothing can change in this block: no advance edge, no clock wrap. The clock moves by
        // the whole block and the change trigger runs out; a per-sample loop would do the same.
        if (running)
            phase += increment * numSamples;

        advWasHigh = false;
        const int high = changeCountdown < numSamples ? changeCountdown : numSamples;
        const int written = chgLength < numSamples ? chgLength : numSamples;

        for (int i = 0; i < written; ++i)
            chg[i] = i < high ? gateHighVolts : 0.0f;

        changeCountdown -= high;
        return 0;
    }

    int changes = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const bool high = i < advLength && isGateHigh (advIn[i]);
        const bool edge = high && ! advWasHigh;
        advWasHigh = high;

        // A clock wrap and a trigger on the same sample advance once.
        const bool wrapped = running && advanceRatePhase (phase, increment);

        if (wrapped || edge)
        {
            advance (count, rule);
            ++changes;
        }

        if (i < chgLength)
            chg[i] = changeCountdown > 0 ? gateHighVolts : 0.0f;

        if (changeCountdown > 0)
            --changeCountdown;
    }

    return changes;
}

} // namespace tulvex
