#pragma once

#include "dsp/FastMath.h"
#include "dsp/HalfbandDecimator.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>

namespace tulvex::dsp
{

// Cascade's maths, one channel: a four-pole zero-delay-feedback ladder with a tanh input drive
// and lowpass, bandpass, highpass and notch responses, run at twice the sample rate into a
// halfband decimator, then a soft-clipping output level. Audio thread only after prepare; no
// allocation.
class LadderFilter
{
public:
    enum Mode : int
    {
        lowpass,
        bandpass,
        highpass,
        notch
    };

    // Knob values read once per block, in the units of the module's rows.
    struct Settings
    {
        float cutoffHz = 1600.0f;
        float resonance = 2.0f; // 0..10
        float drive = 1.0f;     // 0..10
        float cvAmount = 0.3f;  // -1..1, signed amount of the cutoff input
        float level = 8.0f;     // 0..10
        int mode = lowpass;
    };

    LadderFilter() noexcept { decimator.reset(); }

    // Clears the ladder for a new sample rate (Hz); drive, makeup and the mode in use are kept.
    void prepare (double sampleRate) noexcept;

    // Filters numSamples (0 or more) of `in` into `out` (volts), with the cutoff, resonance and
    // drive CVs (volts) beside it; the cutoff stops at 0.42 x sampleRate (Hz). A new mode is
    // heard from this block on; the stages keep running.
    void process (const Settings& settings, const float* in, const float* cutoffCv, const float* resonanceCv,
                  const float* driveCv, float* out, int numSamples, double sampleRate) noexcept;

    // The most ladders processChannels takes at once.
    static constexpr int maxChannels = 2;

    // One ladder's share of a block for processChannels: the arguments of process.
    struct ChannelBlock
    {
        LadderFilter* filter = nullptr;
        Settings settings {};
        const float* in = nullptr;
        const float* cutoffCv = nullptr;
        const float* resonanceCv = nullptr;
        const float* driveCv = nullptr;
        float* out = nullptr;
    };

    // The compilations of the loops: the AVX2 one runs only where the processor has AVX2. Both
    // give the same samples (same operations, same order); automatic picks the wider.
    enum class VectorWidth
    {
        automatic,
        sse2,
        avx2
    };

    // process for up to maxChannels ladders side by side (more are ignored), each as process
    // alone would render it: their chains of dependent steps overlap.
    static void processChannels (const ChannelBlock* channels, int numChannels, int numSamples, double sampleRate,
                                 VectorWidth width = VectorWidth::automatic) noexcept;

    float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f; // stage states
    float g = 0.1f;                                   // stage coefficient G / (1 + G), smoothed
    float gTarget = 0.1f;
    float k = 0.0f; // resonance feedback 0..3.92, smoothed
    float kTarget = 0.0f;
    float drive = 1.0f;               // input gain 1..8
    float makeup = 1.0f;              // 1 / sqrt (drive)
    float smoothing = 0.001f;         // 8 ms one-pole at the oversampled rate
    double oversampledRate = 96000.0; // Hz
    int mode = lowpass;
    HalfbandDecimator decimator;
    float lastCutoff = -1.0f; // change detectors (exact comparison)
    float lastResonance = -1.0f;
    float lastDrive = -1.0f;
    float previousInput = 0.0f; // last input sample, scaled
    int lastMode = -1;
};

} // namespace tulvex::dsp
