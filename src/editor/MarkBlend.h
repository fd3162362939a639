#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstdint>

namespace tulvex
{

// Runs of antialiased pixels blended into an RGB image in one colour, each pixel as the
// renderer's solid-colour filler blends it at its level (0..255): a full pixel takes the colour
// as it is, a partial one the colour times level / 256. Several bytes at a time. Message thread
// only.

// The premultiplied colour for each byte of a block of pixels, in the image's byte order, and its
// alpha.
struct ColourBytes
{
    static constexpr int run = 16; // the most pixels blended at once

    explicit ColourBytes (juce::PixelARGB colour)
    {
        juce::PixelRGB probe;
        probe.setARGB (255, 1, 2, 3);
        const auto* bytes = reinterpret_cast<const uint8_t*> (&probe);
        for (int i = 0; i < 3 * run; ++i)
        {
            const auto c = bytes[i % 3];
            values[i] = c == 1 ? colour.getRed() : c == 2 ? colour.getGreen() : colour.getBlue();
        }
        alpha = colour.getAlpha();
    }
    uint16_t values[3 * run] {};
    uint16_t alpha = 0;
};

// A run of pixels of one row to blend: their levels (readable `run` past the last) and how many
// pixels of the row there are from the first on.
struct RowRun
{
    uint8_t* line;
    const uint8_t* levels;
    int count, room;
};

// Blends the runs.
void blendRuns (const RowRun* runs, int count, const ColourBytes& colour) noexcept;

// Eight pixels of a row at a time, each in a 32-bit lane (its three bytes in the image's order,
// low byte first, the top byte clear). The level-dependent factors are worked out once per pixel
// and act on all its bytes at once, as JUCE's own pixel blend does (two bytes per 16-bit lane).
namespace pixelLanes
{
#define TULVEX_LANES_INLINE inline __attribute__ ((always_inline))

using Lanes = uint32_t __attribute__ ((vector_size (32)));
using Shorts = uint16_t __attribute__ ((vector_size (32)));
using Bytes = uint8_t __attribute__ ((vector_size (32)));

constexpr int count = 8;
// Bytes read and written from a block's first pixel: its 24 and the 8 after them, kept as they are.
constexpr int reach = 32;

#if defined(__clang__)
#define TULVEX_LANES_SHUFFLE(a, b, ...) __builtin_shufflevector (a, b, __VA_ARGS__)
#else
#define TULVEX_LANES_SHUFFLE(a, b, ...) __builtin_shuffle (a, b, Bytes { __VA_ARGS__ })
#endif

// The `count` pixels from `line` (reads `reach` bytes).
TULVEX_LANES_INLINE void load (const uint8_t* line, Lanes& pixels) noexcept
{
    Bytes v;
    __builtin_memcpy (&v, line, sizeof v);
    const Bytes zero {};
    const Bytes spread = TULVEX_LANES_SHUFFLE (v, zero, 0, 1, 2, 32, 3, 4, 5, 32, 6, 7, 8, 32, 9, 10, 11, 32, 12, 13,
                                               14, 32, 15, 16, 17, 32, 18, 19, 20, 32, 21, 22, 23, 32);
    pixels = (Lanes) spread;
}

// Writes the pixels back over those `load` read from `line`, leaving the bytes past them as they
// are.
TULVEX_LANES_INLINE void store (uint8_t* line, Lanes pixels) noexcept
{
    const auto v = (Bytes) pixels;
    Bytes old;
    __builtin_memcpy (&old, line, sizeof old);
    const Bytes packed = TULVEX_LANES_SHUFFLE (v, old, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 16, 17, 18, 20, 21, 22,
                                               24, 25, 26, 28, 29, 30, 56, 57, 58, 59, 60, 61, 62, 63);
    __builtin_memcpy (line, &packed, sizeof packed);
}
#undef TULVEX_LANES_SHUFFLE

// A colour's bytes in a pixel's lane: the even ones (first and third, a 16-bit lane each) and the
// odd one, and its alpha.
struct Colour
{
    explicit Colour (const ColourBytes& bytes) noexcept :
        even (Lanes {} + ((uint32_t) bytes.values[0] | (uint32_t) bytes.values[2] << 16)),
        odd (Lanes {} + (uint32_t) bytes.values[1]), whole (even | odd << 8), alpha (bytes.alpha),
        fullKeep (Lanes {} + (uint32_t) ((256 - bytes.alpha) * 0x10001u))
    {
    }
    Lanes even, odd, whole;
    uint32_t alpha;
    Lanes fullKeep; // what a full pixel keeps of the pixel under it, in both 16-bit halves
};

// Each pixel's part of what lies under it, times 256, in both 16-bit halves of its lane, and its
// part of the colour, for pixels at `levels` (0..255).
struct Factors
{
    Lanes keep, colour;
};

TULVEX_LANES_INLINE Factors factorsAt (Lanes levels, const Colour& c) noexcept
{
    // The renderer blends a full pixel as level 256.
    const auto m = levels - (Lanes) (levels == 255);
    const auto keep = 256 - ((c.alpha * m) >> 8);
    const auto m2 = (Shorts) (m | m << 16);
    const auto colour = (Lanes) ((Shorts) ((Shorts) c.even * m2) >> 8) | ((Lanes) ((Shorts) c.odd * m2) & 0xff00u);
    return { keep | keep << 16, colour };
}

// The pixels blended: value * m / 256 + under * keep / 256 for each byte, in 16 bits each (a
// premultiplied colour's bytes are at most its alpha, so the sum stays within a byte).
TULVEX_LANES_INLINE void blend (Lanes& pixels, Lanes keep, Lanes colour) noexcept
{
    const auto k = (Shorts) keep;
    const auto even = (Lanes) ((Shorts) ((Shorts) (pixels & 0x00ff00ffu) * k) >> 8);
    const auto odd = (Lanes) ((Shorts) ((pixels >> 8) & 0x00ff00ffu) * k) & 0xff00ff00u;
    pixels = (even | odd) + colour;
}

// One pixel as `blend` does it, for pixels too near the image's end for a whole block.
TULVEX_LANES_INLINE void blendOne (uint8_t* pixel, uint32_t level, const Colour& c) noexcept
{
    const auto m = level + (level == 255 ? 1u : 0u);
    const auto keep = 256 - ((c.alpha * m) >> 8);
    const auto value = [&] (uint32_t colour) { return (colour * m) >> 8; };
    pixel[0] = (uint8_t) (value (c.even[0] & 0xff) + ((pixel[0] * keep) >> 8));
    pixel[1] = (uint8_t) (value (c.odd[0]) + ((pixel[1] * keep) >> 8));
    pixel[2] = (uint8_t) (value (c.even[0] >> 16) + ((pixel[2] * keep) >> 8));
}
#undef TULVEX_LANES_INLINE
} // namespace pixelLanes

} // namespace tulvex
