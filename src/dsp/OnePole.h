#pragma once

#include "dsp/Constants.h"
#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

// One-pole smoothers and lowpasses shared by the envelope followers, glides, gates and feedback
// filters. Plain functions on caller-owned state; any thread, no allocation.

// Per-sample coefficient of a one-pole with time constant `seconds`: 1 - exp (-1 / (sr T)), the
// exponential in double, the subtraction in float.
inline float smoothingCoefficient (double seconds, double sampleRate) noexcept
{
    return 1.0f - (float) std::exp (-1.0 / (sampleRate * seconds));
}

// Per-sample coefficient of a one-pole lowpass at `hz` (held below 0.4 sr): 1 - exp (-2 pi fc / sr),
// all in float.
inline float lowpassCoefficient (float hz, float sampleRate) noexcept
{
    return 1.0f - std::exp (std::min (0.4f * sampleRate, hz) * -twoPiF / sampleRate);
}

// One step of a one-pole: z moves the fraction c of the way to x; returns the new z.
inline float onePoleStep (float& z, float x, float c) noexcept
{
    z += (x - z) * c;
    return z;
}

// One step of a zero-delay (trapezoidal) one-pole lowpass with G = g / (1 + g), g = tan (pi fc / sr):
// exactly -3 dB at fc. z is the integrator state; returns the lowpass output.
inline float zdfLowpassStep (float& z, float x, float G) noexcept
{
    const float t = (x - z) * G;
    const float y = z + t;
    z = y + t;
    return y;
}

} // namespace tulvex::dsp
