#pragma once

#include <cmath>

namespace tulvex
{

// The wide input guard: a non-finite sample reads as 0, anything else is clamped to
// [-limit, +limit]. Modules that scale their own inputs use limit 100 (volts) so a signal is
// not cut to the ±10 V CV range first. Any thread; no state.
inline float guardInput (float x, float limit) noexcept
{
    if (! std::isfinite (x))
        return 0.0f;

    return x < -limit ? -limit : (x > limit ? limit : x);
}

// A non-finite value reads as 0, anything else passes unclamped. Any thread; no state.
inline float finiteOrZero (float x) noexcept
{
    return std::isfinite (x) ? x : 0.0f;
}

} // namespace tulvex
