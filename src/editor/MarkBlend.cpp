#include "editor/MarkBlend.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tulvex
{
namespace
{
#define TULVEX_BLEND_INLINE inline __attribute__ ((always_inline))

// As the renderer's solid-colour filler blends a pixel: a full pixel takes the colour as it is, a
// partial one the colour times level / 256. In 16 bits throughout: no product passes 255 * 256,
// and a premultiplied colour's value is at most its alpha, so the sum stays within a byte.
TULVEX_BLEND_INLINE uint8_t blendByte (uint16_t d, uint16_t level, uint16_t value, uint16_t alpha) noexcept
{
    const auto m = (uint16_t) (level + (level == 255 ? 1 : 0));
    const auto keep = (uint16_t) (256 - (uint16_t) ((uint16_t) (alpha * m) >> 8));
    return (uint8_t) ((uint16_t) ((uint16_t) (value * m) >> 8) + (uint16_t) ((uint16_t) (d * keep) >> 8));
}

using Bytes = uint8_t __attribute__ ((vector_size (16)));

// Blends `pixels` (8 or 16) pixels from `line`, the first `n` of them at their levels and the rest
// as they are.
template <int pixels>
TULVEX_BLEND_INLINE void blendBlock (uint8_t* __restrict line, const uint8_t* __restrict levels, int n,
                                     const uint16_t* __restrict values, uint16_t alpha) noexcept
{
    // Each pixel's level three times over, once for each of its bytes.
#if defined(__clang__)
#define TULVEX_SPREAD(v, ...) __builtin_shufflevector (v, v, __VA_ARGS__)
#else
#define TULVEX_SPREAD(v, ...) __builtin_shuffle (v, Bytes { __VA_ARGS__ })
#endif
    constexpr Bytes byteIndex0 { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 };
    constexpr Bytes byteIndex1 = byteIndex0 + 16, byteIndex2 = byteIndex0 + 32;
    Bytes pixelLevels;
    std::memcpy (&pixelLevels, levels, sizeof pixelLevels);
    // Bytes past the run's end take level 0, which leaves them as they are.
    const Bytes last = Bytes {} + (uint8_t) std::min (3 * n, 3 * pixels);
    const Bytes spread[3] {
        TULVEX_SPREAD (pixelLevels, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5) & (Bytes) (byteIndex0 < last),
        TULVEX_SPREAD (pixelLevels, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10) & (Bytes) (byteIndex1 < last),
        TULVEX_SPREAD (pixelLevels, 10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15)
            & (Bytes) (byteIndex2 < last)
    };
#undef TULVEX_SPREAD
    uint8_t expanded[3 * 16];
    std::memcpy (expanded, spread, sizeof expanded);
    for (int k = 0; k < 3 * pixels; ++k)
        line[k] = blendByte (line[k], expanded[k], values[k], alpha);
}

// Pixels are blended 16 or 8 at a time, so the short runs of a stroke's rows fill whole vectors:
// a run's last block may reach past its end (pixels there are written back as they were) while
// the row has room; past that, one at a time.
TULVEX_BLEND_INLINE void blendEach (const RowRun* runs, int count, const ColourBytes& colour) noexcept
{
    constexpr int run = ColourBytes::run;
    static_assert (run == 16);
    const auto alpha = colour.alpha;
    uint16_t values[3 * run];
    std::copy (std::begin (colour.values), std::end (colour.values), values);
    const auto brief = [&] (int r) { return r < count && runs[r].count <= 8 && runs[r].room >= 8; };
    for (int r = 0; r < count; ++r)
    {
        auto* line = runs[r].line;
        const auto* levels = runs[r].levels;
        const auto n = runs[r].count, room = runs[r].room;
        // Two short runs (a steep or thin mark's rows) are blended together as one block.
        if (brief (r) && brief (r + 1))
        {
            using Half = uint8_t __attribute__ ((vector_size (8)));
            constexpr Half index { 0, 1, 2, 3, 4, 5, 6, 7 };
            const auto& next = runs[r + 1];
            uint8_t pixels[3 * run];
            Half both[2];
            std::memcpy (&both[0], levels, sizeof both[0]);
            std::memcpy (&both[1], next.levels, sizeof both[1]);
            both[0] &= (Half) (index < (uint8_t) n);
            both[1] &= (Half) (index < (uint8_t) next.count);
            std::memcpy (pixels, line, 24);
            std::memcpy (pixels + 24, next.line, 24);
            blendBlock<16> (pixels, reinterpret_cast<const uint8_t*> (both), 16, values, alpha);
            std::memcpy (line, pixels, 24);
            std::memcpy (next.line, pixels + 24, 24);
            ++r;
            continue;
        }
        int i = 0;
        while (i < n)
        {
            if (n - i > 8 && i + 16 <= room)
            {
                blendBlock<16> (line + 3 * i, levels + i, n - i, values, alpha);
                i += 16;
            }
            else if (i + 8 <= room)
            {
                blendBlock<8> (line + 3 * i, levels + i, n - i, values, alpha);
                i += 8;
            }
            else
                break;
        }
        for (; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                line[3 * i + c] = blendByte (line[3 * i + c], levels[i], values[c], alpha);
    }
}

namespace avx2 = pixelLanes::avx2;

// Up to four pixels of a run, blended as half of an 8-pixel block.
struct Quad
{
    uint8_t* line;
    const uint8_t* levels;
    int count;
};

__attribute__ ((target ("avx2"), always_inline)) inline void blendQuads (const Quad& a, const Quad& b,
                                                                         const avx2::Colour& colour) noexcept
{
    uint32_t la, lb;
    std::memcpy (&la, a.levels, sizeof la);
    std::memcpy (&lb, b.levels, sizeof lb);
    const auto levels =
        _mm256_and_si256 (_mm256_cvtepu8_epi32 (_mm_insert_epi32 (_mm_cvtsi32_si128 ((int) la), (int) lb, 1)),
                          avx2::firstLanesOf (a.count, b.count));
    const auto m = avx2::takesOf (levels);
    __m256i keep, even, odd;
    avx2::keepOf (m, colour, keep);
    const auto pixels = avx2::loadQuads (a.line, b.line);
    avx2::spread (pixels, even, odd);
    avx2::storeQuads (a.line, b.line, avx2::blend (even, odd, m, keep, colour), pixels);
}

__attribute__ ((target ("avx2"), always_inline)) inline void blendBlock (uint8_t* line, const uint8_t* levels, int n,
                                                                         const avx2::Colour& colour) noexcept
{
    const auto m = avx2::takesOf (
        avx2::firstOf (_mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (levels))), n));
    __m256i keep, even, odd;
    avx2::keepOf (m, colour, keep);
    avx2::load (line, even, odd);
    avx2::store (line, avx2::blend (even, odd, m, keep, colour));
}

// Runs are blended 8 pixels at a time in 32-bit lanes; what is left of a run at its end (up to 4
// pixels) is blended together with the next run's. A block reads and writes bytes past its
// pixels (written back as they were) while the row has room; past that, a pixel at a time.
__attribute__ ((target ("avx2"))) void blendRunsAvx2 (const RowRun* runs, int count, const ColourBytes& bytes) noexcept
{
    const pixelLanes::Colour colour (bytes);
    const auto lanesColour = avx2::colourOf (colour);
    constexpr int blockRoom = (pixelLanes::reach + 2) / 3, quadRoom = (16 + 2) / 3;
    // The other half of a lone quad: nothing to blend, somewhere harmless.
    alignas (16) uint8_t spareLine[16] {};
    const uint8_t spareLevels[4] {};
    Quad waiting { nullptr, nullptr, 0 };
    for (int r = 0; r < count; ++r)
    {
        auto* line = runs[r].line;
        const auto* levels = runs[r].levels;
        const auto n = runs[r].count, room = runs[r].room;
        int i = 0;
        while (i < n)
        {
            if (n - i > 4 && room - i >= blockRoom)
            {
                blendBlock (line + 3 * i, levels + i, std::min (n - i, pixelLanes::count), lanesColour);
                i += pixelLanes::count;
            }
            else if (room - i >= quadRoom)
            {
                const Quad quad { line + 3 * i, levels + i, std::min (n - i, 4) };
                if (waiting.line == nullptr)
                    waiting = quad;
                else
                {
                    blendQuads (waiting, quad, lanesColour);
                    waiting.line = nullptr;
                }
                i += 4;
            }
            else
            {
                for (; i < n; ++i)
                    pixelLanes::blendOne (line + 3 * i, levels[i] == 255 ? 256u : levels[i], colour);
            }
        }
    }
    if (waiting.line != nullptr)
        blendQuads (waiting, { spareLine, spareLevels, 0 }, lanesColour);
}

} // namespace

void blendRuns (const RowRun* runs, int count, const ColourBytes& colour) noexcept
{
    if (dsp::cpuHasAvx2())
        blendRunsAvx2 (runs, count, colour);
    else
        blendRunsWithoutAvx2 (runs, count, colour);
}

void blendRunsWithoutAvx2 (const RowRun* runs, int count, const ColourBytes& colour) noexcept
{
    blendEach (runs, count, colour);
}

} // namespace tulvex
