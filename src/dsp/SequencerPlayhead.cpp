#include "dsp/SequencerPlayhead.h"
#include "dsp/ModuleRules.h"

#include <algorithm>

namespace tulvex
{

int32_t stageGateSamples (float gatePercent, double stepLength, int32_t triggerSamples) noexcept
{
    if (! (gatePercent > 0.0f))
        return triggerSamples;

    // trunc, at least one sample; the cap only keeps the conversion defined.
    const double length = gatePercent * stepLength * 0.01;
    return length >= 1.0 ? static_cast<int32_t> (std::min (length, 2.0e9)) : 1;
}

bool SequencerPlayhead::advance (float clockVolts, const Step& s, const float* targets, const bool* plays,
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
