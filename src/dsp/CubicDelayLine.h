#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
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

    // n samples written in order, as n calls of write would: at most two copies.
    void writeRun (const float* x, int n) noexcept
    {
        const int length = mask + 1;
        if (n <= 0)
            return;
        if (n > length) // only a released line is this short
        {
            for (int j = 0; j < n; ++j)
                write (x[j]);
            return;
        }
        const int before = std::min (n, length - writeIndex);
        std::memcpy (ring.data() + writeIndex, x, sizeof (float) * (size_t) before);
        std::memcpy (ring.data(), x + before, sizeof (float) * (size_t) (n - before));
        writeIndex = (writeIndex + n) & mask;
    }

    // Where a read of a delay falls: `back` slots behind the last written sample, then `f` of
    // the way towards the newer one. A delay that holds still for a block is split once.
    struct Tap
    {
        int back = 2;
        float f = 0.0f;
    };

    // delaySamples clamped to 2 .. length - 6 (so the four taps never reach past the newest
    // sample or into overwritten ones; NaN reads as 2). The integer and fractional parts are kept
    // apart so long delays keep sub-sample precision.
    Tap tapFor (double delaySamples) const noexcept
    {
        const auto longest = (double) (mask + 1 - 6);
        double d = delaySamples > longest ? longest : delaySamples;
        if (! (d >= 2.0))
            d = 2.0;

        // position = (writeIndex - 1) - d = i0 + f with 0 <= f < 1.
        const auto whole = std::floor (d);
        const auto part = (float) (d - whole);
        Tap tap { (int) whole, 0.0f };
        if (part > 0.0f)
        {
            tap.back += 1;
            tap.f = 1.0f - part;
        }
        return tap;
    }

    // The 4-point Catmull-Rom interpolation between x0 and x1, f of the way.
    static float interpolate (float xm1, float x0, float x1, float x2, float f) noexcept
    {
        return (((xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2) + (1.5f * (x0 - x1) + 0.5f * (x2 - xm1)) * f) * f
                + 0.5f * (x1 - xm1))
                   * f
               + x0;
    }

    // The read at a tap as it will be after `ahead` more writes, which must not reach it:
    // ahead <= tap.back - 2 (0 is the read now).
    float read (Tap tap, int ahead = 0) const noexcept
    {
        // Masking also wraps the negative indices of positions before the ring's start.
        const int i0 = writeIndex - 1 - tap.back + ahead;
        return interpolate (ring[(size_t) ((i0 - 1) & mask)], ring[(size_t) (i0 & mask)],
                            ring[(size_t) ((i0 + 1) & mask)], ring[(size_t) ((i0 + 2) & mask)], tap.f);
    }

    // out[j] = read (tap, j) for j = 0 .. n - 1 (n <= tap.back - 1): the reads of the next n
    // samples at a tap that holds still, in one pass that vectorises where the run does not wrap.
    void readRun (Tap tap, float* out, int n) const noexcept
    {
        const int first = (writeIndex - 2 - tap.back) & mask; // the oldest sample of the first read
        if (first + n + 3 <= mask + 1)
        {
            const float* x = ring.data() + first;
            for (int j = 0; j < n; ++j)
                out[j] = interpolate (x[j], x[j + 1], x[j + 2], x[j + 3], tap.f);
        }
        else
        {
            for (int j = 0; j < n; ++j)
                out[j] = read (tap, j);
        }
    }

    // True when the n newest writes (0 <= n <= length) were all exactly 0.
    bool newestSilent (int n) const noexcept
    {
        const int end = writeIndex;              // one past the newest slot
        const int start = std::max (0, end - n); // the newest slots before the wrap
        const int wrapped = n - (end - start);   // the rest, at the ring's end
        bool silent = true;
        for (int i = start; i < end; ++i)
            silent &= ring[(size_t) i] == 0.0f;
        for (int i = mask + 1 - wrapped; i <= mask; ++i)
            silent &= ring[(size_t) i] == 0.0f;
        return silent;
    }

    // n writes of 0 into a ring that holds only zeros: nothing changes but the position.
    void skipSilentWrites (int n) noexcept { writeIndex = (writeIndex + n) & mask; }

    // delaySamples behind the last written sample, clamped as tapFor says.
    float read (double delaySamples) const noexcept { return read (tapFor (delaySamples)); }

    std::vector<float> ring; // samples, oldest overwritten first
    int mask = 7;            // length - 1
    int writeIndex = 0;      // slot written next
};

} // namespace tulvex
