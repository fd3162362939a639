#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstdint>
#include <immintrin.h>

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
        uint16_t pixel[3];
        pixel[juce::PixelRGB::indexR] = colour.getRed();
        pixel[juce::PixelRGB::indexG] = colour.getGreen();
        pixel[juce::PixelRGB::indexB] = colour.getBlue();
        for (int i = 0; i < run; ++i)
            for (int c = 0; c < 3; ++c)
                values[3 * i + c] = pixel[c];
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

// Blends the runs, those of one row from left to right.
void blendRuns (const RowRun* runs, int count, const ColourBytes& colour) noexcept;
// The same without AVX2, as on processors that lack it.
void blendRunsWithoutAvx2 (const RowRun* runs, int count, const ColourBytes& colour) noexcept;

// Eight pixels of a row at a time, each in a 32-bit lane (its three bytes in the image's order,
// low byte first). What depends on a pixel's level is worked out once per pixel and acts on all its
// bytes at once, as JUCE's own pixel blend does (two bytes per 32-bit lane).
namespace pixelLanes
{
#define TULVEX_LANES_INLINE inline __attribute__ ((always_inline))

using Lanes = uint32_t __attribute__ ((vector_size (32)));

constexpr int count = 8;
// Bytes read from a block's first pixel: its 24 and the 8 after them (only its own are written).
constexpr int reach = 32;

// A colour's bytes in a pixel's lane: the even ones (first and third, a 16-bit half each) and the
// odd one, and its alpha.
struct Colour
{
    explicit Colour (const ColourBytes& bytes) noexcept :
        even (Lanes {} + ((uint32_t) bytes.values[0] | (uint32_t) bytes.values[2] << 16)),
        odd (Lanes {} + (uint32_t) bytes.values[1]), alpha (bytes.alpha)
    {
    }
    Lanes even, odd;
    uint32_t alpha;
};

// One pixel taking m (0..256) of the colour: value * m / 256 + under * keep / 256 for each byte,
// keep = 256 - alpha * m / 256. For pixels too near the image's end for a whole block, and
// processors without AVX2.
TULVEX_LANES_INLINE void blendOne (uint8_t* pixel, uint32_t m, const Colour& c) noexcept
{
    const auto keep = 256 - ((c.alpha * m) >> 8);
    const auto value = [&] (uint32_t colour) { return (colour * m) >> 8; };
    pixel[0] = (uint8_t) (value (c.even[0] & 0xff) + ((pixel[0] * keep) >> 8));
    pixel[1] = (uint8_t) (value (c.odd[0]) + ((pixel[1] * keep) >> 8));
    pixel[2] = (uint8_t) (value (c.even[0] >> 16) + ((pixel[2] * keep) >> 8));
}
#undef TULVEX_LANES_INLINE

// With AVX2's own shuffles and multiplies: each pixel's bytes are taken apart straight into the
// high bytes of 16-bit lanes, the first and third (even) and the second (odd), so a byte times a
// factor / 256 is the high half of one product.
namespace avx2
{
#define TULVEX_AVX2_INLINE inline __attribute__ ((target ("avx2"), always_inline))

// A colour's bytes as `load` lays pixels out, and its alpha times 256 in every 16-bit lane.
struct Colour
{
    __m256i even, odd, alpha;
};

TULVEX_AVX2_INLINE Colour colourOf (const pixelLanes::Colour& c) noexcept
{
    return { (__m256i) (c.even << 8), (__m256i) (c.odd << 8), _mm256_set1_epi16 ((short) (c.alpha << 8)) };
}

// A pixel's level (0..255, one per 32-bit lane) as the part of the colour it takes, times 256
// (the renderer blends a full pixel as level 256), in both 16-bit halves of its lane.
TULVEX_AVX2_INLINE __m256i takesOf (__m256i levels) noexcept
{
    const auto both = _mm256_or_si256 (levels, _mm256_slli_epi32 (levels, 16));
    return _mm256_sub_epi16 (both, _mm256_cmpeq_epi16 (both, _mm256_set1_epi16 (255)));
}

// What a pixel taking m of the colour keeps of what lies under it, times 256.
TULVEX_AVX2_INLINE void keepOf (__m256i m, const Colour& c, __m256i& keep) noexcept
{
    keep = _mm256_sub_epi16 (_mm256_set1_epi16 (256), _mm256_mulhi_epu16 (c.alpha, m));
}

// The four pixels from the start of each half.
TULVEX_AVX2_INLINE void spread (__m256i halves, __m256i& even, __m256i& odd) noexcept
{
    even = _mm256_shuffle_epi8 (halves, _mm256_setr_epi8 (-1, 0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11, -1,
                                                          0, -1, 2, -1, 3, -1, 5, -1, 6, -1, 8, -1, 9, -1, 11));
    odd = _mm256_shuffle_epi8 (halves, _mm256_setr_epi8 (-1, 1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1,
                                                         -1, 1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1));
}

TULVEX_AVX2_INLINE void load (const uint8_t* line, __m256i& even, __m256i& odd) noexcept
{
    const auto v = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (line));
    // Pixels 4 to 7 start at byte 12: that dword on moves to the upper half.
    spread (_mm256_permutevar8x32_epi32 (v, _mm256_setr_epi32 (0, 1, 2, 3, 3, 4, 5, 6)), even, odd);
}

// Each half's four pixels to its first 12 bytes (the rest cleared).
TULVEX_AVX2_INLINE __m256i packQuads (__m256i pixels) noexcept
{
    return _mm256_shuffle_epi8 (pixels, _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1,
                                                          2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1));
}

// value * m / 256 + under * keep / 256 for each byte (a premultiplied colour's bytes are at most
// its alpha, so the sum stays within a byte), the pixels' bytes together again.
TULVEX_AVX2_INLINE __m256i blend (__m256i even, __m256i odd, __m256i m, __m256i keep, const Colour& c) noexcept
{
    const auto e = _mm256_add_epi16 (_mm256_mulhi_epu16 (even, keep), _mm256_mulhi_epu16 (c.even, m));
    const auto o = _mm256_add_epi16 (_mm256_mulhi_epu16 (odd, keep), _mm256_mulhi_epu16 (c.odd, m));
    return _mm256_or_si256 (e, _mm256_slli_epi16 (o, 8));
}

TULVEX_AVX2_INLINE void store (uint8_t* line, __m256i pixels) noexcept
{
    // Each half's four pixels to its first 12 bytes, the halves side by side, written as exactly
    // their 24 bytes: the next block of a row reads from the byte after them, and a load
    // overlapping part of a store still in flight waits for it to reach the cache.
    const auto joined = _mm256_permutevar8x32_epi32 (packQuads (pixels), _mm256_setr_epi32 (0, 1, 2, 4, 5, 6, 7, 7));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (line), _mm256_castsi256_si128 (joined));
    _mm_storel_epi64 (reinterpret_cast<__m128i*> (line + 16), _mm256_extracti128_si256 (joined, 1));
}

// Levels of the first n (0..8) lanes kept, the rest cleared, by n.
alignas (32) inline constexpr int32_t firstLanes[9][8] {
    { 0, 0, 0, 0, 0, 0, 0, 0 },       { -1, 0, 0, 0, 0, 0, 0, 0 },       { -1, -1, 0, 0, 0, 0, 0, 0 },
    { -1, -1, -1, 0, 0, 0, 0, 0 },    { -1, -1, -1, -1, 0, 0, 0, 0 },    { -1, -1, -1, -1, -1, 0, 0, 0 },
    { -1, -1, -1, -1, -1, -1, 0, 0 }, { -1, -1, -1, -1, -1, -1, -1, 0 }, { -1, -1, -1, -1, -1, -1, -1, -1 }
};

TULVEX_AVX2_INLINE __m256i firstOf (__m256i levels, int n) noexcept
{
    return _mm256_and_si256 (levels, _mm256_load_si256 (reinterpret_cast<const __m256i*> (firstLanes[n])));
}

TULVEX_AVX2_INLINE __m256i firstLanesOf (int n) noexcept
{
    return _mm256_load_si256 (reinterpret_cast<const __m256i*> (firstLanes[n]));
}

// The first a (0..4) lanes of the lower half and the first b of the upper.
TULVEX_AVX2_INLINE __m256i firstLanesOf (int a, int b) noexcept
{
    return _mm256_inserti128_si256 (
        _mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (firstLanes[a]))),
        _mm_loadu_si128 (reinterpret_cast<const __m128i*> (firstLanes[b])), 1);
}

// The four pixels from `a` and the four from `b`, each half read with the first bytes after them.
TULVEX_AVX2_INLINE __m256i loadQuads (const uint8_t* a, const uint8_t* b) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (a))),
                                    _mm_loadu_si128 (reinterpret_cast<const __m128i*> (b)), 1);
}

// Writes blended pixels back over `loaded` (as loadQuads read them), the bytes after each half's
// four pixels as they were: the first half first, so where the second goes on along the same row
// its pixels are what stays.
TULVEX_AVX2_INLINE void storeQuads (uint8_t* a, uint8_t* b, __m256i pixels, __m256i loaded) noexcept
{
    const auto blended = _mm256_blend_epi32 (packQuads (pixels), loaded, 0x88);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (a), _mm256_castsi256_si128 (blended));
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (b), _mm256_extracti128_si256 (blended, 1));
}
// Eight pixels from `line` at their levels (the first in the low byte), the bytes after them as
// they were.
TULVEX_AVX2_INLINE void blendEight (uint8_t* line, uint64_t levels, const Colour& colour) noexcept
{
    const auto m = takesOf (_mm256_cvtepu8_epi32 (_mm_cvtsi64_si128 ((long long) levels)));
    __m256i keep, even, odd;
    keepOf (m, colour, keep);
    load (line, even, odd);
    store (line, blend (even, odd, m, keep, colour));
}
#undef TULVEX_AVX2_INLINE
} // namespace avx2

} // namespace pixelLanes

} // namespace tulvex
