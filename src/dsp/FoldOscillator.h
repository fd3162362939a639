#pragma once

#include "dsp/OscillatorCore.h"

namespace tulvex
{

// knob + cv * scale clamped to lo..hi, the CV taken through the standard read (non-finite
// reads 0 V, else clamped to ±10 V). Any thread.
float cvPlusKnob (float knob, float cv, float scale, float lo, float hi) noexcept;

// f (Hz) scaled by 2^(cv / voltsPerOctave) when the CV, through the standard read, is not 0,
// then clamped to lo..hi. Any thread.
float expoFrequency (float f, float cv, float voltsPerOctave, float lo, float hi) noexcept;

namespace dsp
{

// WaveformReactor's maths: a sine folded through a second sine at twice the rate, with a
// four-wave modulation oscillator that can bend the pitch, deepen the fold or shape the level.
class FoldOscillator
{
public:
    enum ModWave : int
    {
        sineWave,
        triangleWave,
        sawWave,
        squareWave
    };

    enum ModDest : int
    {
        toNothing,
        toPitch,
        toTimbre,
        toAmp
    };

    // Knob values read once per block, in the units of the module's rows.
    struct Settings
    {
        Tuning tuning;
        float timbre = 2.5f;   // 0..10
        float symmetry = 5.0f; // 0..10
        bool higherOrder = false;
        float modFreqHz = 5.0f;
        int modWave = sineWave;
        int modDest = toNothing;
        float modIndex = 0.0f; // 0..10
    };

    // Blocks of volts, numSamples each.
    struct Inputs
    {
        const float* pitch;
        const float* timbre;
        const float* symmetry;
        const float* modFreq;
        const float* modIndex;
    };

    struct Outputs
    {
        float* final;  // the decimated fold, ±5 V
        float* sine;   // the plain primary sine, ±5 V; nullptr when nobody reads it
        float* modOsc; // the modulation oscillator, ±5 V; nullptr when nobody reads it
    };

    // Renders numSamples (0 or more) and returns the modulation LED level
    // (modulationLedLevel). Audio thread; no allocation.
    float process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                   double sampleRate) noexcept;

    // Runs on across blocks; the module resets only the decimator.
    OscillatorCore core;
};

} // namespace dsp
} // namespace tulvex
