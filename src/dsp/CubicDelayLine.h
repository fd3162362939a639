#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace tulvex
{

// A ring of floats with a power-of-two length, written one sample at a time and read at a
// fractional delay by 4-point Catmull-Rom interpolation. Sized and cleared by the owner's
// prepare (message thread, may allocate); write and read run on the audio thread and never
// allocate.
class CubicDelayLine
{
public:
    CubicDelayLine() : ring (8, 0.0f) {}

    // Message thread: length = the smallest power of two, at least 8, that is >= minimumLength;
    // zero-filled, write index 0. Allocates only when the length changes, so a prepare at the
    // same rate reuses the memory.
    void allocate (int minimumLength)
    {
        int length = 8;
        while (length < minimumLength)
            length <<= 1;

        if ((int) ring.size() != length)
            std::vector<float> ((size_t) length, 0.0f).swap (ring);
        else
            std::fill (ring.begin(), ring.end(), 0.0f);

        mask = length - 1;
        writeIndex = 0;
    }

    int getLength() const noexcept { return mask + 1; }

    void write (float x) noexcept
    {
        ring[(size_t) writeIndex] = x;
        writeIndex = (writeIndex + 1) & mask;
    }

    // delaySamples behind the last written sample, clamped to 2 .. length - 6 (so the four taps
    // never reach past the newest sample or into overwritten ones; NaN reads as 2). The integer
    // and fractional parts are kept apart so long delays keep sub-sample precision.
    float read (double delaySamples) const noexcept
    {
        const auto longest = (double) (mask + 1 - 6);
        double d = delaySamples > longest ? longest : delaySamples;
        if (! (d >= 2.0))
            d = 2.0;

        // position = (writeIndex - 1) - d = i0 + f with 0 <= f < 1.
        const auto whole = std::floor (d);
        const auto part = (float) (d - whole);
        int i0 = writeIndex - 1 - (int) whole;
        float f = 0.0f;
        if (part > 0.0f)
        {
            i0 -= 1;
            f = 1.0f - part;
        }

        // Masking also wraps the negative indices of positions before the ring's start.
        const float xm1 = ring[(size_t) ((i0 - 1) & mask)];
        const float x0 = ring[(size_t) (i0 & mask)];
        const float x1 = ring[(size_t) ((i0 + 1) & mask)];
        const float x2 = ring[(size_t) ((i0 + 2) & mask)];

        return (((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) + (1.5f * (x0 - x1) + 0.5f * (x2 - xm1)) * f) * f
                + 0.5f * (x1 - xm1))
                   * f
               + x0;
    }

    std::vector<float> ring; // samples, oldest overwritten first
    int mask = 7;            // length - 1
    int writeIndex = 0;      // slot written next
};

} // namespace tulvex
