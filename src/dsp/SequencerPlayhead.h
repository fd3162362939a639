#pragma once

#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cstdint>

namespace tulvex
{

// Gate samples of a stage a sequence has just advanced to: gatePercent of stepLength (samples),
// truncated and at least 1, or the fixed trigger when gatePercent is 0. Any thread.
int32_t stageGateSamples (float gatePercent, double stepLength, int32_t triggerSamples) noexcept;

// Where a sequencer channel stands: clock, step, glided output and the clock input's edges.
// Audio thread only; no allocation.
struct SequencerPlayhead
{
    // What one sample steps with.
    struct Step
    {
        bool running = false;
        float increment = 0.0f;           // internal clock, steps per sample
        double internalStepLength = 0.0;  // samples per internal step
        int32_t longestClockInterval = 0; // samples; the measured clock interval stops there
        int stageCount = 1;               // stages in play, 1..numStages
        float gatePercent = 0.0f;         // of a step; 0 = fixed trigger
        int32_t triggerSamples = 0;
        float glideCoefficient = 1.0f; // per sample
    };

    // Back to the starting state: stage 1, clock at 0, no gate, no clock edge seen.
    void restart() noexcept { *this = SequencerPlayhead(); }

    // One sample: advances on an internal clock tick or a rising clock input, glides cv toward
    // the stage's target (a muted stage holds it) and returns whether the gate is high.
    // targets and plays hold numStages entries.
    // Inline: it runs once per sample inside the sequencers' loops.
    bool advance (float clockVolts, const Step& step, const float* targets, const bool* plays, int numStages) noexcept;

    float phase = 0.0f; // internal clock, 0..1
    float cv = 0.0f;    // glided output, volts
    bool startPending = true;
    int32_t step = 0;          // current stage
    int32_t gateCountdown = 0; // samples of gate left
    bool clockWasHigh = false;
    int32_t samplesSinceClock = 0; // at most longestClockInterval
    bool clockSeen = false;
};

inline bool SequencerPlayhead::advance (float clockVolts, const Step& s, const float* targets, const bool* plays,
                                        int numStages) noexcept
{
    // With a gate length the running clock fires stage 1 on the first sample; a plain trigger
    // sequence starts silently on stage 1 instead.
    if (startPending)
    {
        if (s.running && s.gatePercent > 0.0f)
        {
            phase = 1.0f;
            step = s.stageCount - 1;
        }

        startPending = false;
    }

    const bool tick = s.running && advanceRatePhase (phase, s.increment);
    const bool high = isGateHigh (clockVolts);
    const bool edge = high && ! clockWasHigh;
    samplesSinceClock = std::min (samplesSinceClock + 1, s.longestClockInterval);

    if (tick || edge)
    {
        double stepLength = s.internalStepLength;

        // From the second edge on, external steps last the measured clock interval.
        if (edge)
        {
            if (clockSeen)
                stepLength = samplesSinceClock;

            clockSeen = true;
            samplesSinceClock = 0;
        }

        step = (step + 1) % s.stageCount;

        // A muted stage also cuts a gate still open.
        gateCountdown = plays[step] ? stageGateSamples (s.gatePercent, stepLength, s.triggerSamples) : 0;
    }

    clockWasHigh = high;

    // A muted stage holds the cv where the last playing stage left it.
    const int stage = std::min (step, numStages - 1);

    if (plays[stage])
        cv += (targets[stage] - cv) * s.glideCoefficient;

    const bool gateOn = gateCountdown > 0;

    if (gateCountdown > 0)
        --gateCountdown;

    return gateOn;
}

} // namespace tulvex
