#pragma once

#include "dsp/ModuleRules.h"
#include <cstdint>

namespace tulvex
{

// Steps through program slots (forward, ping-pong or random) on a slow clock or on trigger
// edges, with a trigger at every change. Audio thread only; no allocation.
struct SlotStepper
{
    enum Rule : int
    {
        forward,
        pingPong,
        random
    };

    static constexpr uint64_t rngSeed = 0x9E3779B97F4A7C15ull;

    // The ".order" value as a rule: 2 and above random, 1 and above ping-pong, else forward.
    static Rule ruleFor (float orderValue) noexcept;

    // Back to slot 0 with no trigger, the clock at 0 and the random order from its seed,
    // announcing nothing; triggerSamples is kept.
    void restart() noexcept;

    // Jumps to a slot and restarts the change trigger.
    void select (int32_t newSlot) noexcept;

    // Moves to the next of `count` slots by the rule and restarts the change trigger.
    void advance (int count, Rule rule) noexcept;

    // Runs the clock for numSamples and writes the change trigger into chg, reading the advance
    // input advIn. Only the first advLength samples of advIn and chgLength of chg exist (a
    // missing buffer has length 0): the clock runs on beyond them. increment is clock cycles per
    // sample. Returns how many times the slot changed.
    int render (const float* advIn, int advLength, float* chg, int chgLength, int numSamples, int count, Rule rule,
                bool running, double increment) noexcept;

    // True when neither an advance edge nor a clock wrap can happen in the next numSamples.
    bool quietBlock (const float* advIn, int advLength, int numSamples, bool running, double increment) const noexcept;

    double phase = 0.0;                                  // internal clock, 0..1
    int32_t changeCountdown = 0;                         // samples left of the change trigger
    int32_t triggerSamples = triggerSamplesShortDefault; // 4 ms at the prepared rate
    int32_t slot = 0;                                    // current slot
    int32_t pingPongDirection = 1;                       // +1 up, -1 down
    bool advWasHigh = false;                             // the advance input at the previous sample
    uint64_t rngState = rngSeed;                         // xorshift state for the random rule
};

} // namespace tulvex
