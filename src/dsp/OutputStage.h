#pragma once

namespace tulvex::dsp
{

// The rack's output stage: channels mixed into a stereo pair with level and equal-power pan
// (knobs plus CVs), then soft-clipped through a master gain and metered. Audio thread, no
// allocation, no state.
struct OutputStage
{
    // Adds count samples of audio (volts, x 0.2) into left and right. levelKnob is 0..1 and
    // panKnob -1..1, both finite; the level CV adds 0.1 per volt and the pan CV 0.2 per volt
    // (each read as a CV: non-finite is 0 V, clamped to +-10 V) before the sums are clamped. A
    // null levelCv or panCv reads as 0 V for the whole block.
    static void addChannel (const float* audio, const float* levelCv, const float* panCv, float levelKnob,
                            float panKnob, float* left, float* right, int count) noexcept;

    struct Meters
    {
        float left = 0.0f;
        float right = 0.0f;
    };

    // Replaces left and right by tanh (g x) with g = 1.4 master^2 (master 0..1); returns the
    // meters, full scale at an RMS of 1/3 (0 when count is 0).
    static Meters finish (float* left, float* right, int count, float master) noexcept;
};

} // namespace tulvex::dsp
