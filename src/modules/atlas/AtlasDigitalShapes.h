#pragma once

#include "modules/atlas/AtlasDigitalOscillator.h"

#include <cstring>
#include <type_traits>

// The shape functions of the digital oscillator, one per model, and what they share. Internal
// to the engine.

namespace tulvex::atlas
{

using ShapeFunction = void (*) (AtlasDigitalOscillator&, const uint8_t* sync, int16_t* block, int size,
                                uint32_t& random);

// Models 13..27 (shapes 0..14).
void renderRing (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderSawSwarm (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderComb (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderCircuitToy (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderDigitalFilter (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderVosim (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderVowel (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderVowelFof (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderHarmonics (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderFm (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderFeedbackFm (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderChaoticFm (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;

// Models 28..36 (shapes 15..23).
void renderPlucked (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderBowed (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderBlown (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderFlute (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderBell (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderMetalDrum (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderKick (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderCymbal (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderSnare (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;

// Models 37..46 (shapes 24..33).
void renderWavetable (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderWaveMap (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderWaveLine (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderChords (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderFilteredNoise (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderTwinPeaks (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderClockedNoise (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderCloud (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderParticles (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;
void renderDigitalMod (AtlasDigitalOscillator&, const uint8_t*, int16_t*, int, uint32_t&) noexcept;

// The six partials of Metal Drum at half rate, worked out a run of steps at a time so that
// they can go side by side in one AVX2 register. Lanes past the sixth stay zero.
struct DrumPartials
{
    static constexpr int partials = 6;
    static constexpr int lanes = 8;
    static constexpr int maxSteps = 12;

    uint32_t phase[lanes];
    uint32_t increment[lanes];
    int32_t from[lanes]; // amplitude ramp over `steps` steps: from + (to - from) x n / steps
    int32_t to[lanes];   // at step n; amplitudes are 0..16986, as the shape keeps them
    int steps;
    int32_t out[maxSteps][lanes]; // sine x amplitude >> 16 of each partial at each step
};

// Steps first .. first + count - 1 (counted from 1; count at most maxSteps): advances the
// phases and fills out[0 .. count - 1]. `wide` takes the AVX2 code, which the caller has
// checked the processor runs; both give the same numbers.
void runDrumPartials (DrumPartials& d, int first, int count, bool wide) noexcept;

// Harmonics at half rate, its twelve partials side by side in two AVX2 registers: for each step
// n, every amplitude glides (a += (target - a) >> 8), then sums[n] is the sum over k of
// amplitude k x the sine at (k + 1) x phases[n]. Amplitudes and targets must lie in 0..32767
// (so every product fits 32 bits); the caller checks that and the processor. The same numbers
// as the scalar loop.
struct HarmonicSteps
{
    static constexpr int harmonics = 12;
    static constexpr int lanes = 16;
    static constexpr int maxSteps = 12;

    int32_t amplitude[lanes]; // lanes past the twelfth stay zero
    int32_t target[lanes];
    uint32_t phases[maxSteps];
    int64_t sums[maxSteps];
};

void runHarmonicStepsWide (HarmonicSteps& h, int count) noexcept;

// Shape 34, never selected: silence.
void renderSilence (AtlasDigitalOscillator&, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept;

// Samples a shape works out ahead into arrays on its stack; longer blocks go in pieces.
constexpr int maxPiece = 24;

inline bool marked (const uint8_t* sync, int i) noexcept
{
    return sync != nullptr && sync[i] != 0;
}

// A shape's own variables, copied out of the oscillator's state bytes for one block and back
// when it ends (the bytes are zero after a change of shape, so every field starts at 0).
template <typename T>
class ShapeState
{
public:
    static_assert (std::is_trivially_copyable_v<T> && sizeof (T) <= AtlasDigitalOscillator::stateBytes);

    explicit ShapeState (AtlasDigitalOscillator& osc) noexcept : bytes (osc.state.data())
    {
        std::memcpy (&value, bytes, sizeof (T));
    }
    ~ShapeState() { std::memcpy (bytes, &value, sizeof (T)); }

    ShapeState (const ShapeState&) = delete;
    ShapeState& operator= (const ShapeState&) = delete;

    T* operator->() noexcept { return &value; }
    T& operator*() noexcept { return value; }

private:
    T value {};
    uint8_t* bytes;
};

// Half-rate rendering: each step yields the average of the previous and the new value, then
// the new value. `previous` carries across blocks.
template <typename Step>
void renderHalfRate (int16_t* block, int size, int32_t& previous, Step step) noexcept
{
    for (int i = 0; i + 1 < size; i += 2)
    {
        const int32_t value = step (i);
        block[i] = (int16_t) ((previous + value) >> 1);
        block[i + 1] = (int16_t) value;
        previous = value;
    }
}

// A value moving linearly from `from` to `to` over a block: the value at sample i (1..size).
inline int64_t rampAt (int64_t from, int64_t to, int i, int size) noexcept
{
    return from + (to - from) * i / size;
}

} // namespace tulvex::atlas
