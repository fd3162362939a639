#pragma once

#include <array>

namespace tulvex
{

// Six mono channels mixed in volts into a stereo pair through equal-power pans (the first two
// with a pan CV), a preamp on channel 1, a master level and an envelope follower of the sum.
// Inputs are neither scaled nor clamped and the outputs are not clipped; a non-finite input
// sample reads as 0 V. Audio thread only; no allocation.
struct StereoMixer
{
    static constexpr int numChannels = 6;
    static constexpr int numPanCvs = 2; // channels 1 and 2

    // The knobs of one block, in their own units.
    struct Settings
    {
        std::array<float, numChannels> level {}; // 0..10
        std::array<float, numChannels> pan {};   // -1 left .. +1 right
        float preampGain = 0.0f;                 // 0..10, channel 1 only
        float master = 0.0f;                     // 0..10
    };

    // Peaks of the block, volts, for the lights.
    struct Peaks
    {
        std::array<float, numChannels> channel {};
        float left = 0.0f;
        float right = 0.0f;
    };

    // Clears the follower and sets its 20 ms coefficient for the rate (Hz).
    void reset (double sampleRate) noexcept;

    // Mixes n samples of in[0..5] (pan CVs panCv[0..1], 5 V per half of the field) into left,
    // right and env (twice the follower, 0..10 V).
    Peaks render (const float* const* in, const float* const* panCv, float* left, float* right, float* env, int n,
                  const Settings& settings) noexcept;

    float envelope = 0.0f;              // follower of (|left| + |right|) / 2, volts
    float envelopeCoefficient = 0.001f; // per sample, 1 - exp (-1 / (0.02 sr))
};

} // namespace tulvex
