#pragma once

#include <cstdint>
#include <cstdlib>

namespace tulvex
{

// A decaying pulse of the percussion models: after `delay` steps the pulse |level| is added to
// a state that decays by decay / 4096 per step. Users apply the sign of `level` themselves.
// Plain record; audio thread only.
struct AtlasExcitation
{
    // Restarts the countdown to the pulse.
    void strike() noexcept { counter = delay + 1; }

    // True while the pulse has not been added yet.
    bool waiting() const noexcept { return counter > 0; }

    // One step; returns the new state (always >= 0).
    int32_t process() noexcept
    {
        state = (int32_t) (((int64_t) decay * state) >> 12);
        if (counter > 0)
        {
            --counter;
            if (counter == 0)
                state += std::abs (level);
        }
        return state;
    }

    // The state with the sign of the level.
    int32_t signedState() const noexcept { return level < 0 ? -state : state; }

    int32_t delay; // steps before the pulse
    int32_t decay; // Q12 multiplier per step
    int32_t counter;
    int32_t state; // current value
    int32_t level; // pulse added when the counter runs out
};

} // namespace tulvex
