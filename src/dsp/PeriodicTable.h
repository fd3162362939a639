#pragma once

#include "dsp/FastMath.h"
#include <array>
#include <cstddef>
#include <cstdint>

namespace tulvex::dsp
{

// One cycle of a smooth periodic wave at `size` points, each with its slope, read at the nearest
// point plus the slope times the distance to it: a handful of dependent operations, for
// feedback loops whose speed is set by their chain of dependent operations. The error is at
// most max |f''| / (8 size^2) (f'' per cycle squared). Read-only after construction (any
// thread may read); no allocation.
class PeriodicTable
{
public:
    static constexpr int size = 4096;

    // wave (p) for a phase p in cycles, in double precision; called (size * 3) times.
    template <typename Wave>
    explicit PeriodicTable (Wave&& wave) noexcept
    {
        constexpr double delta = 1.0e-5; // cycles; the central difference is good to about 1e-9
        for (int i = 0; i < size; ++i)
        {
            const double p = (double) i / size;
            const double slopePerCycle = (wave (p + delta) - wave (p - delta)) / (2.0 * delta);
            points[(size_t) i] = { (float) wave (p), (float) (slopePerCycle / size) };
        }
    }

    // The wave at a phase in table steps (cycles times size), |steps| below 2^22; the same
    // phase whole cycles away reads the same.
    float readSteps (float steps) const noexcept
    {
        // Adding 1.5 * 2^23 rounds to the nearest step; that step's number sits in the low bits.
        const float shifted = steps + fast::detail::roundingMagic;
        const float offset = steps - (shifted - fast::detail::roundingMagic); // -0.5..0.5, exact
        const auto& point = points[(size_t) (fast::detail::bitsOf (shifted) & (size - 1))];
        return point.value + point.slope * offset;
    }

    // The wave at a phase in cycles, |phase| below 1024.
    float read (float phase) const noexcept { return readSteps (phase * (float) size); }

private:
    struct Point
    {
        float value;
        float slope; // per table step
    };

    std::array<Point, size> points {};
};

} // namespace tulvex::dsp
