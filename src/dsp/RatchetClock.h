#pragma once

#include "dsp/ModuleRules.h"
#include <cstdint>

namespace tulvex
{

// A swung clock (internal, or ticks from a clock input), two dividers, a density-gated "tock"
// and ratchet bursts whose counts walk by a rule. Every output is a trigger. Audio thread only;
// no allocation.
struct RatchetClock
{
    enum Output : int
    {
        tickOutput,
        divAOutput,
        divBOutput,
        ratchetOutput,
        tockOutput,
        numOutputs
    };

    enum Rule : int
    {
        ruleUp,
        ruleDown,
        ruleUpDown,
        ruleRandom,
        ruleDrunk
    };

    static constexpr uint64_t rngSeed = UINT64_C (0x243F6A8885A308D3);

    // The knobs of one block.
    struct Settings
    {
        float ticksPerSecond = 2.0f; // after the tempo ratio
        bool running = false;
        int rule = ruleUp;       // 4 and above walk like Drunk
        int32_t limit = 4;       // largest ratchet count, 1..8
        float swingDepth = 0.0f; // 0..1
        float tockProbability = 1.0f;
        int32_t divisionA = 1; // ticks per divided trigger
        int32_t divisionB = 1;
    };

    // The division a ".divA"/".divB" knob (0..10) picks from the division set of a ".set" value:
    // knob (i + 0.25) * 10 / count picks entry i.
    static int32_t divisionFor (float setValue, float knobValue) noexcept;

    // Everything back to its state after prepare, with trigger lengths for the rate (Hz).
    void reset (double sampleRate) noexcept;

    // A reset request: the clock, the dividers and the triggers restart; the ratchet walk and
    // the random state carry on.
    void restart() noexcept;

    // Renders n samples of the five outputs (out[Output]) from the clock and ratchet inputs.
    void render (const float* clockIn, const float* ratchetIn, float* const* out, int n, double sampleRate,
                 const Settings& settings) noexcept;

    // Tick and swing phases, 0..1. Double: in float the two slide against each other and the
    // swing feel evens out and reverses over about half an hour.
    double phase = 0.0;
    double swingPhase = 0.0;
    int32_t divACounter = 0;
    int32_t divBCounter = 0;

    // Samples left of each output's trigger.
    int32_t tickCountdown = 0;
    int32_t divACountdown = 0;
    int32_t divBCountdown = 0;
    int32_t ratchetCountdown = 0;
    int32_t tockCountdown = 0;

    // Ratchet walk and burst, in samples where not a count.
    int32_t ratchetCount = 1;        // triggers in the last burst, 1..8
    int32_t ratchetDirection = 1;    // +1 or -1, for Up/Down
    int32_t ratchetInterval = 48000; // between the last two ratchet triggers
    int32_t ratchetWait = -1;        // to the next burst trigger; -1 = none
    int32_t ratchetSpacing = 0;
    int32_t ratchetsLeft = 0;
    int32_t samplesSinceRatchetTrigger = 0;

    int32_t triggerSamples = triggerSamplesShortDefault; // 4 ms in samples

    bool clockWasHigh = false;
    bool ratInWasHigh = false;
    bool ratInActive = false; // ratchet input drives the bursts instead of the ticks

    uint64_t rngState = 1; // fixed seed after reset, so every instance replays the same pattern
};

} // namespace tulvex
