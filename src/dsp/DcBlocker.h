#pragma once

namespace tulvex
{

// One-pole, one-zero high-pass with its corner at 4 Hz, removing offsets from audio paths.
// Audio thread only, no allocation.
class DcBlocker
{
public:
    // Zeroes the state and sets the pole radius for the sample rate (Hz). Called from the
    // owning module's prepare.
    void reset (double sampleRate) noexcept;

    float process (float x) noexcept
    {
        const float y = x - xPrev + coef * yPrev;
        xPrev = x;
        yPrev = y;
        return y;
    }

    float xPrev = 0.0f;
    float yPrev = 0.0f;
    float coef = 0.9995f; // pole radius R = exp (-2 pi 4 / sampleRate) after reset
};

} // namespace tulvex
