#pragma once

#include "modules/atlas/AtlasExcitation.h"
#include "modules/atlas/AtlasSvf.h"

#include <array>
#include <cstdint>

namespace tulvex
{

// The digital oscillator behind Atlas models 13 to 46: a per-block frame and one of 35 shapes
// (shape = model - 13). A plain record the engine zero-fills; audio thread only.
struct AtlasDigitalOscillator
{
    static constexpr int stateBytes = 256;
    static constexpr int delaySamples = 8192; // 16,384 bytes

    // Engine reset: shape state, excitations, filters, phase; init and strike raised.
    void reset() noexcept;

    // Renders one block; sync marks as for the analog oscillators (a trigger marks the first
    // sample). `random` is the engine's generator state.
    void render (const uint8_t* sync, int16_t* block, int size, uint32_t& random) noexcept;

    uint32_t phase;
    uint32_t increment; // atlasPhaseIncrement (pitch), worked out again when the pitch moves
    uint32_t period;    // atlasPeriod (pitch), 16.16 samples, likewise
    int16_t tunedPitch; // the pitch increment and period were worked out for, when tuned
    bool tuned;
    int16_t timbre; // 0..32767
    int16_t colour; // 0..32767; FM models: a modulator pitch from the ratio table
    int16_t smoothTimbre;
    int16_t smoothColour;
    int16_t pitch; // 1/128 semitone
    uint8_t voice;
    bool init;   // the shape changed or the engine reset; cleared by the shape's set-up
    bool strike; // a trigger or a change of model; cleared by the shape that acts on it
    int32_t shape;
    int32_t previousShape;
    std::array<uint8_t, stateBytes> state;
    std::array<AtlasExcitation, 4> excitations;
    std::array<AtlasSvf, 3> filters;
    std::array<int16_t, delaySamples> delayMemory;

private:
    void resetShapeParts() noexcept;
};

} // namespace tulvex
