#include "dsp/FoldOscillator.h"
#include "dsp/BlockChecks.h"
#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/ModuleRules.h"

#include <algorithm>
#include <array>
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
// Samples per pass of the per-sample loops.
constexpr int chunk = 64;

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

    // Phases and decimator in a local copy: stores to the outputs could otherwise alias them and
    // force every step of their chains through memory.
    OscillatorCore state = core;

    // Unpatched control inputs hold 0 V all block: their values above stand for every sample.
    const bool steadyControls = isSilentBlock (in.symmetry, numSamples) && isSilentBlock (in.modIndex, numSamples)
                                && isSilentBlock (in.modFreq, numSamples);
    // With steady pitch and timbre inputs and no modulation destination, the step and the fold
    // depth are the same for every sample: those of the first.
    const bool steadyVoice = numSamples > 0 && dest == toNothing && isSteadyBlock (in.pitch, numSamples)
                             && isSteadyBlock (in.timbre, numSamples);
    float steadyHalfIncrement = 0.0f, steadyDepth = 0.0f;
    if (steadyVoice)
    {
        const float f = pitchFrequency (finiteOrZero (in.pitch[0]));
        steadyHalfIncrement = clampOscillatorFrequency (f, maxF) * invSr * 0.5f;
        const float t = std::clamp (settings.timbre + finiteOrZero (in.timbre[0]), 0.0f, 10.0f);
        steadyDepth = (t * 0.1f * foldScale + 0.35f) * piF;
    }

    // The modulation wave is wanted only for its output, a destination or the LED's last value.
    const bool wholeModulation = out.modOsc != nullptr || dest != toNothing;

    // In runs of samples, pass by pass: the control values, the modulation wave, the pitch and
    // fold, the oversampled phase (a running sum), the two sines of each half step (the costly
    // part, in a loop that vectorises) and the decimator.
    for (int start = 0; start < numSamples; start += chunk)
    {
        const int n = std::min (chunk, numSamples - start);
        std::array<float, chunk> biases, indices, modPhases, modIncs, mods;

        if (steadyControls)
        {
            std::fill_n (biases.begin(), n, bias);
            std::fill_n (indices.begin(), n, index);
            std::fill_n (modIncs.begin(), n, modInc);
            for (int j = 0; j < n; ++j)
                modPhases[(size_t) j] = state.advanceModPhase (modInc);
        }
        else
            for (int j = 0; j < n; ++j)
            {
                const int i = start + j;

                // The != tests are also true for NaN, which then recomputes the 0 V value every
                // sample.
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

                biases[(size_t) j] = bias;
                indices[(size_t) j] = index;
                modIncs[(size_t) j] = modInc;
                modPhases[(size_t) j] = state.advanceModPhase (modInc);
            }

        // A sine that bends the pitch stays the library's: the primary phase sums its every
        // rounding. Elsewhere the fast sine's error stays in the sample it is made for.
        const bool sine = settings.modWave == sineWave || settings.modWave < 0 || settings.modWave > squareWave;
        if (! wholeModulation)
        {
            const auto last = (size_t) (n - 1);
            std::fill_n (mods.begin(), n, 0.0f);
            mods[last] = sine ? fast::sin2Pi (modPhases[last])
                              : modulationValue (settings.modWave, modPhases[last], modIncs[last]);
        }
        else if (sine && dest != toPitch)
            for (size_t j = 0; j < (size_t) n; ++j)
                mods[j] = fast::sin2Pi (modPhases[j]);
        else
            for (size_t j = 0; j < (size_t) n; ++j)
                mods[j] = modulationValue (settings.modWave, modPhases[j], modIncs[j]);

        if (out.modOsc != nullptr)
            for (int j = 0; j < n; ++j)
                out.modOsc[start + j] = 5.0f * mods[(size_t) j];

        std::array<float, chunk> halfIncrements, depths, amps;

        if (steadyVoice)
        {
            std::fill_n (halfIncrements.begin(), n, steadyHalfIncrement);
            std::fill_n (depths.begin(), n, steadyDepth);
            std::fill_n (amps.begin(), n, 1.0f);
        }
        else
            for (int j = 0; j < n; ++j)
            {
                const auto k = (size_t) j;
                const int i = start + j;

                // Pitch in volts, unclamped (the frequency clamp below catches any finite value); a
                // non-finite sample reads as 0 V so the phase stays finite.
                float f = pitchFrequency (finiteOrZero (in.pitch[i]));
                if (dest == toPitch)
                    f *= std::exp2 (0.2f * mods[k] * indices[k]);
                halfIncrements[k] = clampOscillatorFrequency (f, maxF) * invSr * 0.5f;

                // Fold depth: 0.35 pi .. 1.95 pi (First) or 3.35 pi (Higher). A non-finite timbre
                // sample reads as 0 V so the decimator state stays finite.
                float t = settings.timbre + finiteOrZero (in.timbre[i]);
                if (dest == toTimbre)
                    t += mods[k] * indices[k];
                t = std::clamp (t, 0.0f, 10.0f);
                depths[k] = (t * 0.1f * foldScale + 0.35f) * piF;

                amps[k] = dest == toAmp ? 1.0f - indices[k] * 0.05f * (1.0f - mods[k]) : 1.0f;
            }

        // Each sample is two half steps of the primary phase.
        std::array<float, chunk> firstPhases, secondPhases;
        for (int j = 0; j < n; ++j)
        {
            state.advancePhase (halfIncrements[(size_t) j]);
            firstPhases[(size_t) j] = state.phase;
            state.advancePhase (halfIncrements[(size_t) j]);
            secondPhases[(size_t) j] = state.phase;
        }

        std::array<float, chunk> firstFolds, secondFolds, secondSines;
        for (size_t k = 0; k < (size_t) n; ++k)
        {
            const float first = fast::sin2Pi (firstPhases[k]);
            const float second = fast::sin2Pi (secondPhases[k]);
            firstFolds[k] = fast::sin (depths[k] * first + biases[k]) * amps[k];
            secondFolds[k] = fast::sin (depths[k] * second + biases[k]) * amps[k];
            secondSines[k] = second;
        }

        if (out.sine != nullptr)
            for (int j = 0; j < n; ++j)
                out.sine[start + j] = 5.0f * secondSines[(size_t) j]; // the second half's plain sine

        for (int j = 0; j < n; ++j)
        {
            const auto k = (size_t) j;
            out.final[start + j] = 5.0f * state.decimator.process (firstFolds[k], secondFolds[k]);
        }

        mod = mods[(size_t) (n - 1)];
    }

    core = state;
    return modulationLedLevel (mod, numSamples);
}

} // namespace dsp
} // namespace tulvex
