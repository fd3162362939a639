#pragma once

#include "dsp/InputGuard.h"
#include "dsp/ModuleRules.h"
#include <cmath>
#include <cstdint>

namespace tulvex
{

// The arithmetic between MIDI numbers and volts that the Translator uses in both directions.
// Plain functions with no state; any thread.

// Rounds half to even, whatever the FPU rounding mode, then clamps to lo..hi. The float is
// clamped first so the integer conversion is always defined (NaN reads as lo).
inline int roundHalfEvenClamped (float x, int lo, int hi) noexcept
{
    const auto below = (float) lo - 1.0f;
    const auto above = (float) hi + 1.0f;
    x = ! (x >= below) ? below : (above < x ? above : x);

    const auto floorValue = std::floor (x);
    const auto fraction = x - floorValue;
    auto result = (int) floorValue;

    if (fraction > 0.5f || (fraction == 0.5f && (result & 1) != 0))
        ++result;

    return result < lo ? lo : (result > hi ? hi : result);
}

// A MIDI note as pitch CV: note 60 is 0 V, 0.1 V per semitone.
inline float noteToVolts (int32_t note) noexcept
{
    return (float) (note - 60) * 0.1f;
}

// A pitch CV as a MIDI note: non-finite reads as 0 V; -6..6.7 V covers notes 0..127.
inline int voltsToNote (float volts) noexcept
{
    const float v = finiteOrZero (volts);
    const float p = v < -6.0f ? -6.0f : (6.7f < v ? 6.7f : v);
    return roundHalfEvenClamped (p * 10.0f + 60.0f, 0, 127);
}

// A velocity CV as a note-on velocity: 12.7 per volt, 1..127; 0 V or less (or non-finite)
// gives the default 100.
inline int voltsToVelocity (float volts) noexcept
{
    const float v = finiteOrZero (volts);
    return v > 0.0f ? roundHalfEvenClamped (v * 12.7f, 1, 127) : 100;
}

// A CV (clamped to 0..10 V) as a controller value 0..127.
inline int voltsToControllerValue (float volts) noexcept
{
    const float v = finiteOrZero (volts);
    return roundHalfEvenClamped ((v < 0.0f ? 0.0f : (10.0f < v ? 10.0f : v)) * 12.7f, 0, 127);
}

// Note-on velocity 1..127 as about 2.06..10 V.
inline float velocityToVolts (int velocity) noexcept
{
    return (float) velocity / 127.0f * 8.0f + 2.0f;
}

// One sample of a block's note gate. Without a retrigger the gate follows gateOn. A retrigger
// with the gate on opens after a short low gap (so a legato note-on still gives a rising edge);
// with the gate off (a note on and off within one block) it shows as the first half of the
// block.
inline bool retriggeredGate (bool gateOn, bool retrigger, int sample, int gap, int half) noexcept
{
    if (! retrigger)
        return gateOn;

    return gateOn ? sample >= gap : sample < half;
}

// Writes one 10 V sample per clock tick at its offset into a zeroed block of n samples, at
// least two samples after the previous pulse. Returns how many ticks were pushed past the
// block and lost.
inline int placeClockPulses (const int32_t* offsets, int numTicks, float* clock, int n) noexcept
{
    int previous = -2;
    int dropped = 0;

    for (int t = 0; t < numTicks; ++t)
    {
        const int k = offsets[t] > previous + 2 ? offsets[t] : previous + 2;

        if (k < n)
        {
            clock[k] = gateHighVolts;
            previous = k;
        }
        else
        {
            ++dropped;
        }
    }

    return dropped;
}

} // namespace tulvex
