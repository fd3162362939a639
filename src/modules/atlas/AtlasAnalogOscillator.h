#pragma once

#include <cstdint>

namespace tulvex
{

// One band-limited analog-style oscillator of the Atlas engine, rendering a 24-sample int16
// block per call at 96 kHz. A plain record: the engine zero-fills it and resets it in place.
// Audio thread only.
struct AtlasAnalogOscillator
{
    enum Shape : int32_t
    {
        saw,
        variableSaw,
        csSaw,
        square,
        triangle,
        sine,
        triangleFold,
        sineFold,
        buzz,
        numShapes
    };

    // Engine reset: everything but the previous increment and the shapes.
    void reset() noexcept;

    // sync: one byte per sample, 0 = none, k >= 1 = restart (k - 1) / 128 of a sample before
    // its end; syncOut (optional) receives the same marks for this oscillator's wraps.
    void render (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut = nullptr) noexcept;

    uint32_t phase;
    uint32_t increment;         // target increment of this block
    uint32_t previousIncrement; // where this block's increment ramp starts
    bool high;                  // the square passed its rising edge in this cycle
    int16_t parameter;          // 0..32767: pulse width, fold amount, brightness
    int16_t previousParameter;
    int16_t auxParameter; // the CS saw's notch level
    int16_t notchLevel;
    int16_t pitch;      // 1/128 semitone
    int32_t nextSample; // accumulated value of the next sample (band-limited shapes)
    int32_t shape;
    int32_t previousShape;

private:
    void renderStepped (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut) noexcept;
    template <int32_t steppedShape>
    void renderSteppedAs (const uint8_t* sync, int16_t* out, int size, uint8_t* syncOut) noexcept;
    void renderTriangle (const uint8_t* sync, int16_t* out, int size) noexcept;
    void renderSine (const uint8_t* sync, int16_t* out, int size) noexcept;
    void renderFold (const uint8_t* sync, int16_t* out, int size) noexcept;
    void renderBuzz (const uint8_t* sync, int16_t* out, int size) noexcept;

    // Per-sample increment change that takes previousIncrement to increment over the block.
    uint32_t rampDelta (int size) const noexcept;
};

} // namespace tulvex
