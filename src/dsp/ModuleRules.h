#pragma once

#include "dsp/InputGuard.h"
#include <cstdint>

namespace tulvex
{

// Rules that every module type shares: voltage reading, glide, the random step, trigger
// lengths and the scale quantiser. Plain functions with no JUCE types, safe on any thread.

// The standard CV read: non-finite reads as 0 V, everything else is clamped to ±10 V.
inline float readCv (float volts) noexcept
{
    return guardInput (volts, 10.0f);
}

// Gate and trigger inputs are high strictly above 2.5 V; NaN fails the test and reads low.
constexpr float gateThreshold = 2.5f;

inline bool isGateHigh (float volts) noexcept
{
    return volts > gateThreshold;
}

// True when any of the n samples reads high. Counts instead of breaking early so the loop
// vectorises; NaN reads low, and an infinite sample counts as high, so a caller that reads it
// as 0 V only takes its careful path for nothing.
inline bool anyGateHigh (const float* volts, int n) noexcept
{
    int highs = 0;

    for (int i = 0; i < n; ++i)
        highs += volts[i] > gateThreshold ? 1 : 0;

    return highs > 0;
}

// Gate and trigger outputs are 10 V high and 0 V low, nothing in between.
constexpr float gateHighVolts = 10.0f;

// Trigger output lengths in seconds (FlightPath, Orbit and MemoryCore use the 5 ms one,
// Pulsar and FlightComputer the 4 ms one), and their lengths in samples before the first
// prepare (the values at 48 kHz).
constexpr double triggerSecondsLong = 0.005;
constexpr double triggerSecondsShort = 0.004;
constexpr int triggerSamplesLongDefault = 240;
constexpr int triggerSamplesShortDefault = 192;

// A trigger length in samples at a sample rate: trunc (sampleRate * seconds).
inline int triggerLengthSamples (double sampleRate, double seconds) noexcept
{
    return static_cast<int> (sampleRate * seconds);
}

// Per-sample smoothing coefficient for a glide of T seconds (four time constants): 1 (no glide)
// below 1 ms, else 1 - exp (-1 / (T * 0.25 * sr)). Use as y += (x - y) * coefficient.
float glideCoefficient (double glideSeconds, double sampleRate) noexcept;

// Maps a 0..10 V knob or stage value onto three octaves of the scale `scale` (index into
// scaleTable, truncated and clamped to 0..15) from root `root` (semitones) an octave below
// 0 V; returns the pitch in volts (0.1 V per semitone).
float quantizeToScale (float volts, float scale, float root) noexcept;

// Rate phase accumulator step: adds increment (f / sr) to a phase in [0, 1) and returns true on
// the sample where it reaches 1 or more (a tick), after subtracting 1.
template <typename FloatType>
inline bool advanceRatePhase (FloatType& phase, FloatType increment) noexcept
{
    phase += increment;

    if (phase >= FloatType (1))
    {
        phase -= FloatType (1);
        return true;
    }

    return false;
}

// xorshift* random step: advances state and returns a float in [0, 1) with 24 random bits.
inline float xorshiftStar (uint64_t& state) noexcept
{
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    const auto scrambled = state * UINT64_C (0x2545F4914F6CDD1D);
    return static_cast<float> (scrambled >> 40) * (1.0f / 16777216.0f);
}

} // namespace tulvex
