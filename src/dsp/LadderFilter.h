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

    // process () in two parts, so a caller can run several ladders sample by sample side by side
    // (their chains of dependent steps then overlap): beginBlock once per block, then tick once
    // per sample with that sample's input and CVs (volts); tick returns the output (volts).
    void beginBlock (const Settings& settings, double sampleRate) noexcept;
    inline float tick (float in, float cutoffCv, float resonanceCv, float driveCv) noexcept;

    // One oversampled step of the ladder for input x (scaled); returns the response of `mode`.
    inline float step (float x) noexcept;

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

private:
    Settings knobs;                             // this block's, from beginBlock
    float cutoffLimit = 40320.0f;               // Hz, 0.42 x the sample rate
    float gain = 0.8f;                          // output level, 0..1
    double radiansPerHz = 3.14159265 / 96000.0; // pi / the oversampled rate
};

inline float LadderFilter::step (float x) noexcept
{
    g += (gTarget - g) * smoothing;
    k += (kTarget - k) * smoothing;

    const float u0 = fast::tanh (drive * x) * makeup;

    // Solve the feedback through all four stages at once (zero-delay feedback). The divisor
    // depends on g and k only, so its reciprocal is off the chain through the stage states.
    const float g2 = g * g;
    const float g3 = g2 * g;
    const float g4 = g3 * g;
    const float sum = g3 * s1 + g2 * s2 + g * s3 + s4;
    const float u = (u0 - sum * (1.0f - g) * k) * (1.0f / (g4 * k + 1.0f));

    const auto stage = [this] (float v, float& s) {
        const float t = (v - s) * g;
        const float y = s + t;
        s = y + t;
        return y;
    };

    const float y1 = stage (u, s1);
    const float y2 = stage (y1, s2);
    const float y3 = stage (y2, s3);
    const float y4 = stage (y3, s4);

    switch (mode)
    {
        case bandpass: return (y1 - y2) * 2.0f;
        case highpass: return u - 4.0f * y1 + 6.0f * y2 - 4.0f * y3 + y4;
        case notch: return u - 2.0f * y1 + 2.0f * y2;
        default: return y4;
    }
}

inline float LadderFilter::tick (float in, float cutoffCv, float resonanceCv, float driveCv) noexcept
{
    const auto guard = [] (float volts) { return guardInput (volts, 100.0f); };

    const float octaves = std::clamp (guard (cutoffCv) * knobs.cvAmount / 1.2f, -12.0f, 12.0f);
    const float f = fast::exp2 (octaves) * knobs.cutoffHz;
    const float fc = f < 20.0f ? 20.0f : std::min (cutoffLimit, f);
    const float r = std::clamp ((guard (resonanceCv) + knobs.resonance) * 0.1f, 0.0f, 0.98f);
    const float w = std::clamp (guard (driveCv) + knobs.drive, 0.0f, 10.0f) * 0.7f + 1.0f;

    // The tangent and the square root only when their value really changes.
    if (fc != lastCutoff)
    {
        lastCutoff = fc;
        const float G = fast::tanPrewarp ((float) ((double) fc * radiansPerHz));
        gTarget = G / (G + 1.0f);
    }

    if (r != lastResonance)
    {
        lastResonance = r;
        kTarget = 4.0f * r;
    }

    if (w != lastDrive)
    {
        lastDrive = w;
        drive = w;
        makeup = 1.0f / std::sqrt (w);
    }

    // Twice per input sample: first the midpoint with the previous input, then the input.
    const float x = std::clamp (guard (in) * 0.2f, -4.0f, 4.0f);
    const float midpoint = (x + previousInput) * 0.5f;
    previousInput = x;

    const float first = step (midpoint);
    const float second = step (x);
    return 5.0f * fast::tanh (decimator.process (first, second) * gain);
}

} // namespace tulvex::dsp
