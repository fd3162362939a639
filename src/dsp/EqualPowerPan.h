#pragma once

#include <cmath>

namespace tulvex
{

// Left and right gains of an equal-power pan.
struct PanGains
{
    float left = 0.0f;
    float right = 0.0f;
};

// position -1 (left) .. +1 (right) maps to the angle (position + 1) * pi * 0.25, formed in
// single precision in that order; left = cos, right = sin, so left^2 + right^2 = 1 and the
// centre gives 0.7071 on each side. Any thread; no state.
inline PanGains equalPowerPan (float position) noexcept
{
    const float theta = (position + 1.0f) * 3.14159265f * 0.25f;
    return { std::cos (theta), std::sin (theta) };
}

} // namespace tulvex
