#include "dsp/FoldOscillator.h"
#include "dsp/Constants.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

namespace
{
// Clamp with the upper bound tested first.
inline float clampHighFirst (float x, float lo, float hi) noexcept
{
    if (x > hi)
        return hi;
    return x < lo ? lo : x;
}
} // namespace

float cvPlusKnob (float knob, float cv, float scale, float lo, float hi) noexcept
{
    return clampHighFirst (knob + readCv (cv) * scale, lo, hi);
}

float expoFrequency (float f, float cv, float voltsPerOctave, float lo, float hi) noexcept
{
    const float volts = readCv (cv); // non-finite reads 0 V: f unchanged

    if (volts != 0.0f)
        f *= std::exp2 (volts / voltsPerOctave);

    return clampHighFirst (f, lo, hi);
}

namespace dsp
{

namespace
{
// Polynomial band-limited step residual around a discontinuity at t = 0 (and t = 1).
inline float blep (float t, float dt) noexcept
{
    if (t < dt)
    {
        const float x = t / dt;
        return x + x - x * x - 1.0f;
    }
    if (t > 1.0f - dt)
    {
        const float x = (t - 1.0f) / dt;
        return x * x + x + x + 1.0f;
    }
    return 0.0f;
}

inline float modulationValue (int wave, float p, float dt) noexcept
{
    switch (wave)
    {
        case FoldOscillator::triangleWave: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
        case FoldOscillator::sawWave: return 2.0f * p - 1.0f - blep (p, dt);
        case FoldOscillator::squareWave:
            return (p < 0.5f ? 1.0f : -1.0f) + blep (p, dt) - blep (std::fmod (p + 0.5f, 1.0f), dt);
        default: return std::sin (twoPiF * p);
    }
}

// Symmetry 0..10 as the fold's bias, -1.1..1.1.
inline float biasFor (float symmetry, float cv) noexcept
{
    return (cvPlusKnob (symmetry, cv, 1.0f, 0.0f, 10.0f) - 5.0f) / 5.0f * 1.1f;
}
} // namespace

float FoldOscillator::process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                               double sampleRate) noexcept
{
    const float foldScale = settings.higherOrder ? 3.0f : 1.6f;
    const auto maxF = (float) (sampleRate * 0.45);
    const auto invSr = (float) (1.0 / sampleRate);
    const int dest = settings.modDest;

    // Values that depend on an input sample are recomputed only when that input changes; these
    // are the values for an input at 0 V, the state every block starts from.
    PitchFollower pitchFrequency (settings.tuning.coarseHz, settings.tuning.offsetOctaves());
    float symIn = 0.0f, modFreqIn = 0.0f, indexIn = 0.0f;
    float bias = biasFor (settings.symmetry, 0.0f);
    float index = cvPlusKnob (settings.modIndex, 0.0f, 1.0f, 0.0f, 10.0f);
    float modInc = expoFrequency (settings.modFreqHz, 0.0f, pitchVoltsPerOctave, 0.01f, maxF) * invSr;

    float mod = 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        // The != tests are also true for NaN, which then recomputes the 0 V value every sample.
        if (in.symmetry[i] != symIn)
        {
            symIn = in.symmetry[i];
            bias = biasFor (settings.symmetry, symIn);
        }

        if (in.modIndex[i] != indexIn)
        {
            indexIn = in.modIndex[i];
            index = cvPlusKnob (settings.modIndex, indexIn, 1.0f, 0.0f, 10.0f);
        }

        if (in.modFreq[i] != modFreqIn)
        {
            modFreqIn = in.modFreq[i];
            modInc = expoFrequency (settings.modFreqHz, modFreqIn, pitchVoltsPerOctave, 0.01f, maxF) * invSr;
        }

        mod = modulationValue (settings.modWave, core.advanceModPhase (modInc), modInc);
        out.modOsc[i] = 5.0f * mod;

        // Pitch in volts, unclamped (the frequency clamp below catches any finite value); a
        // non-finite sample reads as 0 V so the phase stays finite.
        float f = pitchFrequency (finiteOrZero (in.pitch[i]));
        if (dest == toPitch)
            f *= std::exp2 (0.2f * mod * index);
        f = clampOscillatorFrequency (f, maxF);

        // Fold depth: 0.35 pi .. 1.95 pi (First) or 3.35 pi (Higher). A non-finite timbre sample
        // reads as 0 V so the decimator state stays finite.
        float t = settings.timbre + finiteOrZero (in.timbre[i]);
        if (dest == toTimbre)
            t += mod * index;
        t = std::clamp (t, 0.0f, 10.0f);
        const float depth = (t * 0.1f * foldScale + 0.35f) * piF;

        const float amp = dest == toAmp ? 1.0f - index * 0.05f * (1.0f - mod) : 1.0f;

        float s = 0.0f;
        const float folded = core.renderTwice (f * invSr * 0.5f, [&] (float phase) {
            s = std::sin (twoPiF * phase);
            return std::sin (depth * s + bias) * amp;
        });

        out.sine[i] = 5.0f * s; // the second half's plain sine
        out.final[i] = 5.0f * folded;
    }

    return modulationLedLevel (mod, numSamples);
}

} // namespace dsp
} // namespace tulvex
