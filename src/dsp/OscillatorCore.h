#pragma once

#include "dsp/HalfbandDecimator.h"
#include "dsp/ModuleRules.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex::dsp
{

// The oscillators' pitch and modulation-pitch inputs: 1.2 V per octave (0.1 V per semitone).
constexpr float pitchVoltsPerOctave = 1.2f;

// The lowest frequency an oscillator runs at, Hz.
constexpr float lowestOscillatorHz = 0.01f;

// Octaves moved by a fine and a transpose knob, both in semitones.
inline float octaveOffset (float fineSemitones, float transposeSemitones) noexcept
{
    return (fineSemitones + transposeSemitones) / 12.0f;
}

// hz clamped to 0.01 Hz .. maxHz, the floor tested first.
inline float clampOscillatorFrequency (float hz, float maxHz) noexcept
{
    return hz < lowestOscillatorHz ? lowestOscillatorHz : std::min (hz, maxHz);
}

// The three pitch knobs of an oscillator, read once per block.
struct Tuning
{
    float coarseHz = 261.63f;
    float fineSemitones = 0.0f;
    float transposeSemitones = 0.0f; // whole semitones

    float offsetOctaves() const noexcept { return octaveOffset (fineSemitones, transposeSemitones); }
};

// The pitch formula: baseHz * 2^(clamp (volts / 1.2, -maxOctaves, maxOctaves) + offsetOctaves),
// in single precision. The exponential is recomputed only when the volts differ from the last
// sample's, which gives the same result as computing it every sample. Starts as at 0 V.
class PitchFollower
{
public:
    PitchFollower (float baseHz, float offsetOctaves,
                   float maxOctaves = std::numeric_limits<float>::infinity()) noexcept :
        base (baseHz),
        offset (offsetOctaves), limit (maxOctaves), hz (frequencyAt (0.0f))
    {
    }

    // volts must be finite (a module reads a non-finite sample as 0 V first).
    float operator() (float volts) noexcept
    {
        if (volts != lastVolts)
        {
            lastVolts = volts;
            hz = frequencyAt (volts);
        }
        return hz;
    }

private:
    float frequencyAt (float volts) const noexcept
    {
        return base * std::exp2 (std::clamp (volts / pitchVoltsPerOctave, -limit, limit) + offset);
    }

    float base, offset, limit;
    float lastVolts = 0.0f;
    float hz;
};

// What the rack's oscillators share: a primary phase run at twice the sample rate into a
// halfband decimator, and a modulation oscillator's phase. Phases in cycles, [0, 1). Audio
// thread only; no allocation.
struct OscillatorCore
{
    float phase = 0.0f;
    float modPhase = 0.0f;
    HalfbandDecimator decimator;

    // Advances the primary phase by increment (cycles, below 1) and wraps it once; true when it
    // wrapped.
    bool advancePhase (float increment) noexcept { return advanceRatePhase (phase, increment); }

    // Advances the modulation phase by increment (cycles, below 1), wraps it once and returns it.
    float advanceModPhase (float increment) noexcept
    {
        advanceRatePhase (modPhase, increment);
        return modPhase;
    }

    // One output sample at twice the rate: halfStep () makes one oversampled value and is
    // called twice, earlier value first; returns the decimated pair.
    template <typename HalfStep>
    float oversample (HalfStep&& halfStep) noexcept
    {
        const float x0 = halfStep();
        const float x1 = halfStep();
        return decimator.process (x0, x1);
    }

    // oversample () for a wave of the primary phase alone: each half advances the phase by
    // halfIncrement (f / (2 sr)) and samples wave (phase).
    template <typename Wave>
    float renderTwice (float halfIncrement, Wave&& wave) noexcept
    {
        return oversample ([&] {
            advancePhase (halfIncrement);
            return wave (phase);
        });
    }
};

// The panel LED's level for the modulation oscillator's last value (-1..1): 0..1, or the
// centre 0.5 after a block of no samples.
inline float modulationLedLevel (float lastMod, int numSamples) noexcept
{
    return numSamples > 0 ? (lastMod + 1.0f) * 0.5f : 0.5f;
}

} // namespace tulvex::dsp
