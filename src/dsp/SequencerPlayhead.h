#pragma once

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

} // namespace tulvex
