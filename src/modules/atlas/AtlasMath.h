#pragma once

#include "modules/atlas/AtlasTables.h"

#include <algorithm>
#include <cstdint>

// Fixed-point helpers of the Atlas engine: samples int16 (+-32767), phases uint32 (one cycle =
// 2^32), pitches in 1/128 semitone (7680 = middle C). Right shifts of signed values are
// arithmetic. Any thread; no state.

namespace tulvex
{

// Phase increment per 96 kHz sample for a pitch: 2^32 x f / 96000.
uint32_t atlasPhaseIncrement (int32_t pitch) noexcept;

// Period in 96 kHz samples, 16.16 fixed point.
uint32_t atlasPeriod (int32_t pitch) noexcept;

// The engine's linear congruential generator; advances `state` and returns it.
inline uint32_t atlasRandom (uint32_t& state) noexcept
{
    state = state * 1664525u + 1013904223u;
    return state;
}

// The upper 16 bits of a draw as a signed noise sample.
inline int32_t atlasNoise (uint32_t& state) noexcept
{
    return (int16_t) (uint16_t) (atlasRandom (state) >> 16);
}

constexpr int32_t clampSample (int64_t x) noexcept
{
    return (int32_t) std::clamp<int64_t> (x, -32767, 32767);
}

// clampSample for the recursions of filters, whose values are nearly always in range: a branch
// the processor predicts instead of conditional moves that lengthen the chain from one sample to
// the next.
inline int32_t clampSampleRarely (int64_t x) noexcept
{
    if (__builtin_expect ((uint64_t) x + 32767u > 65534u, 0))
        return x < 0 ? -32767 : 32767;
    return (int32_t) x;
}

// What an int16 block can hold: -32768..32767.
constexpr int16_t saturate16 (int64_t x) noexcept
{
    return (int16_t) std::clamp<int64_t> (x, -32768, 32767);
}

// The sine table at a phase, interpolated with the 16-bit fraction below the index byte.
inline int32_t atlasSine (uint32_t phase) noexcept
{
    const auto i = (size_t) (phase >> 24);
    const int32_t a = atlasSineTable[i];
    const int32_t b = atlasSineTable[i + 1];
    return a + (int32_t) (((int64_t) (b - a) * (int32_t) ((phase >> 8) & 0xFFFF)) >> 16);
}

// A 257-entry table at index 0..255 with an 8-bit fraction.
template <typename Table>
int32_t interpolate8 (const Table& table, int32_t index, int32_t fraction) noexcept
{
    const int32_t a = table[(size_t) index];
    const int32_t b = table[(size_t) index + 1];
    return a + (((b - a) * fraction) >> 8);
}

// A 257-entry table read with a 16-bit value: (x + 32768) >> 8 as index, x & 255 as fraction.
template <typename Table>
int32_t lookupBipolar (const Table& table, int32_t x) noexcept
{
    const int32_t clamped = std::clamp (x, -32768, 32767);
    return interpolate8 (table, (clamped + 32768) >> 8, clamped & 255);
}

// The cutoff table at a pitch 0..32767: index pitch >> 7 with a 7-bit fraction.
inline int32_t atlasCutoff (int32_t pitch) noexcept
{
    const int32_t p = std::clamp (pitch, 0, 32767);
    const int32_t a = atlasCutoffTable[(size_t) (p >> 7)];
    const int32_t b = atlasCutoffTable[(size_t) (p >> 7) + 1];
    return a + (((b - a) * (p & 127)) >> 7);
}

// The damp table at a resonance 0..32767: index resonance >> 7 with a 7-bit fraction.
inline int32_t atlasDamp (int32_t resonance) noexcept
{
    const int32_t r = std::clamp (resonance, 0, 32767);
    const int32_t a = atlasDampTable[(size_t) (r >> 7)];
    const int32_t b = atlasDampTable[(size_t) (r >> 7) + 1];
    return a + (((b - a) * (r & 127)) >> 7);
}

// The start of wave `wave` in the wave data, for loops that read one wave many times.
inline const uint8_t* atlasWaveStart (int32_t wave) noexcept
{
    return atlasWaveData.data() + (size_t) (wave & 255) * atlasWaveLength;
}

// The wave starting at `w` at a phase: sample phase >> 25, linearly interpolated by the next 16
// bits (in 64 bits: a full-scale step between two bytes times the fraction passes 2^31).
inline int32_t atlasWaveAt (const uint8_t* w, uint32_t phase) noexcept
{
    const auto i = (size_t) (phase >> 25);
    const int32_t a = w[i] * 256 - 32768;
    const int32_t b = w[i + 1] * 256 - 32768;
    return a + (int32_t) (((int64_t) (b - a) * (int64_t) ((phase >> 9) & 0xFFFF)) >> 16);
}

// Wave `wave` of the wave data at a phase.
inline int32_t atlasWave (int32_t wave, uint32_t phase) noexcept
{
    return atlasWaveAt (atlasWaveStart (wave), phase);
}

// a + (b - a) x weight / 65536, weight 0..65535.
inline int32_t crossfade (int32_t a, int32_t b, int32_t weight) noexcept
{
    return a + (int32_t) (((int64_t) (b - a) * weight) >> 16);
}

} // namespace tulvex
