#pragma once

#include <array>

namespace tulvex
{

// Four mono inputs placed in the square field -1..1 (front is Y = +1, left is X = -1), each on
// a circle that may rotate, feeding the four corners with constant-power gains. Inputs and CVs
// are used unclamped (volts); a non-finite sample reads as 0 V. Audio thread only; no
// allocation.
struct QuadRouter
{
    static constexpr int numChannels = 4;
    static constexpr int numCorners = 4; // front left, front right, rear left, rear right

    // The knobs of one channel for a block, in their own units.
    struct Knobs
    {
        float level = 0.0f;  // 0..10
        float angle = 0.0f;  // 0..10, 10 = one full turn
        float radius = 0.0f; // 0..10, 10 reaches the middle of an edge
        float rate = 0.0f;   // turns per second
        bool reverse = false;
    };

    // Where a channel ended the block, and its input's peak (volts after the level).
    struct ChannelState
    {
        float peak = 0.0f;
        float x = 0.0f;
        float y = 0.0f;
    };

    // Every rotation back to phase 0.
    void reset() noexcept { phase.fill (0.0f); }

    // Renders n samples of in[c], xcv[c] and ycv[c] (0.1 of the field per volt) into the corners
    // out[0..3], which it first clears. Returns each channel's state at the end of the block.
    std::array<ChannelState, numChannels> render (const float* const* in, const float* const* xcv,
                                                  const float* const* ycv, float* const* out, int n, double sampleRate,
                                                  const std::array<Knobs, numChannels>& knobs) noexcept;

    std::array<float, numChannels> phase {}; // rotation of each channel's point, turns 0..1
};

} // namespace tulvex
