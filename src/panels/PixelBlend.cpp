#include "panels/PixelBlend.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex
{

namespace
{
// The renderer's blend of one pixel: an opaque one replaces, the others add the source to what its
// alpha leaves of the target, each channel clamped at 255.
inline void blendOne (const juce::PixelARGB& from, juce::PixelRGB& to) noexcept
{
    if (from.getAlpha() == 255)
        to.set (from);
    else
        to.blend (from);
}

#if defined(__SSE2__)
// Four pixels at once in 16-bit lanes: `target` holds the four RGB pixels widened to four bytes
// each (the fourth byte unused). Each channel: source + target * (256 - alpha) / 256 rounded down,
// packed back with unsigned saturation, which is the renderer's clamp at 255. An opaque source
// leaves nothing of the target (x * 1 >> 8 == 0), a clear one all of it.
inline __m128i blendFour (__m128i source, __m128i target) noexcept
{
    const auto zero = _mm_setzero_si128();
    const auto whole = _mm_set1_epi16 (256);
    const auto sourceLo = _mm_unpacklo_epi8 (source, zero), sourceHi = _mm_unpackhi_epi8 (source, zero);
    const auto keepLo = _mm_sub_epi16 (whole, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceLo, 0xff), 0xff));
    const auto keepHi = _mm_sub_epi16 (whole, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (sourceHi, 0xff), 0xff));
    const auto lo =
        _mm_add_epi16 (sourceLo, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (target, zero), keepLo), 8));
    const auto hi =
        _mm_add_epi16 (sourceHi, _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (target, zero), keepHi), 8));
    return _mm_packus_epi16 (lo, hi);
}

// Rows are mostly short. A row of at least four pixels is blended four at a time, the last four
// (which may overlap the ones before) worked out from the target as it was before any of them is
// written, and written last, so every pixel is blended once from its original value.
template <typename Four>
inline void blendInFours (const juce::PixelARGB* from, juce::PixelRGB* to, int count, const Four& four) noexcept
{
    if (count < 4)
    {
        for (int i = 0; i < count; ++i)
            blendOne (from[i], to[i]);
        return;
    }
    const auto last = count - 4;
    const auto lastFour = four.blend (from + last, to + last);
    for (int i = 0; i < last; i += 4)
        four.store (to + i, four.blend (from + i, to + i));
    four.store (to + last, lastFour);
}

// Without byte shuffles the RGB pixels are widened and narrowed one at a time.
struct FourSse2
{
    static_assert (sizeof (juce::PixelRGB) == 3 && juce::PixelRGB::indexB == 0 && juce::PixelARGB::indexB == 0);

    __m128i blend (const juce::PixelARGB* from, const juce::PixelRGB* to) const noexcept
    {
        const auto* t = reinterpret_cast<const juce::uint8*> (to);
        alignas (16) juce::uint32 wide[4];
        for (int k = 0; k < 4; ++k)
            wide[k] =
                (juce::uint32) t[3 * k] | ((juce::uint32) t[3 * k + 1] << 8) | ((juce::uint32) t[3 * k + 2] << 16);
        return blendFour (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (from)),
                          _mm_load_si128 (reinterpret_cast<const __m128i*> (wide)));
    }

    void store (juce::PixelRGB* to, __m128i result) const noexcept
    {
        alignas (16) juce::uint32 wide[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (wide), result);
        auto* out = reinterpret_cast<juce::uint8*> (to);
        for (int k = 0; k < 4; ++k)
        {
            out[3 * k] = (juce::uint8) wide[k];
            out[3 * k + 1] = (juce::uint8) (wide[k] >> 8);
            out[3 * k + 2] = (juce::uint8) (wide[k] >> 16);
        }
    }
};

// Kept out of line so that the choice between the two stays a jump.
__attribute__ ((noinline)) void blendRowSse2 (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept
{
    blendInFours (from, to, count, FourSse2());
}

// With byte shuffles (every AVX2 processor has them) four RGB pixels are widened in one step. The
// target is read and written as 8 + 4 bytes so nothing past the row is touched.
struct FourShuffled
{
    __attribute__ ((target ("avx2"))) __m128i blend (const juce::PixelARGB* from,
                                                     const juce::PixelRGB* to) const noexcept
    {
        const auto widen = _mm_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
        const auto narrow = _mm_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
        const auto* t = reinterpret_cast<const juce::uint8*> (to);
        juce::uint32 last;
        std::memcpy (&last, t + 8, 4);
        const auto target =
            _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (t)), _mm_cvtsi32_si128 ((int) last));
        const auto source = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (from));
        return _mm_shuffle_epi8 (blendFour (source, _mm_shuffle_epi8 (target, widen)), narrow);
    }

    __attribute__ ((target ("avx2"))) void store (juce::PixelRGB* to, __m128i result) const noexcept
    {
        auto* t = reinterpret_cast<juce::uint8*> (to);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (t), result);
        const auto last = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (result, 8));
        std::memcpy (t + 8, &last, 4);
    }
};

// Eight pixels at once, as blendFour in each 128-bit half. The eight RGB pixels (24 bytes) are read
// as the 16 bytes at the first and the 16 ending at the last, and written back the same way,
// the upper half first: nothing outside the 24 bytes is touched.
struct EightShuffled
{
    __attribute__ ((target ("avx2"))) static void blendInto (const juce::PixelARGB* from, juce::PixelRGB* to) noexcept
    {
        store (to, blend (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from)), to));
    }

    __attribute__ ((target ("avx2"))) static __m256i narrowing() noexcept
    {
        return _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                 -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14);
    }

    __attribute__ ((target ("avx2"))) static __m256i blend (__m256i source, const juce::PixelRGB* to) noexcept
    {
        const auto widen = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                             4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
        const auto* t = reinterpret_cast<const juce::uint8*> (to);
        const auto target =
            _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (t))),
                                     _mm_loadu_si128 (reinterpret_cast<const __m128i*> (t + 8)), 1);
        // Each alpha spread over its pixel's four 16-bit lanes; a target channel in the upper byte
        // of its lane, so that the high half of the product is target * keep / 256.
        const auto alphaLo = _mm256_setr_epi8 (3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, //
                                               3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
        const auto alphaHi = _mm256_setr_epi8 (11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, //
                                               11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
        const auto zero = _mm256_setzero_si256();
        const auto whole = _mm256_set1_epi16 (256);
        const auto wide = _mm256_shuffle_epi8 (target, widen);
        const auto keepLo = _mm256_sub_epi16 (whole, _mm256_shuffle_epi8 (source, alphaLo));
        const auto keepHi = _mm256_sub_epi16 (whole, _mm256_shuffle_epi8 (source, alphaHi));
        const auto lo = _mm256_add_epi16 (_mm256_unpacklo_epi8 (source, zero),
                                          _mm256_mulhi_epu16 (_mm256_unpacklo_epi8 (zero, wide), keepLo));
        const auto hi = _mm256_add_epi16 (_mm256_unpackhi_epi8 (source, zero),
                                          _mm256_mulhi_epu16 (_mm256_unpackhi_epi8 (zero, wide), keepHi));
        return _mm256_shuffle_epi8 (_mm256_packus_epi16 (lo, hi), narrowing());
    }

    __attribute__ ((target ("avx2"))) static void store (juce::PixelRGB* to, __m256i result) noexcept
    {
        auto* t = reinterpret_cast<juce::uint8*> (to);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (t + 8), _mm256_extracti128_si256 (result, 1));
        const auto low = _mm256_castsi256_si128 (result);
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (t), low);
        const auto last = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (low, 8));
        std::memcpy (t + 8, &last, 4);
    }
};

// The walk of blendInFours, eight pixels at a time: a function compiled for AVX2 is inlined only
// into another one. A row of a length not a multiple of eight ends in eight pixels overlapping the
// ones before, worked out first from the target as it was and written last; a row shorter than
// eight goes four at a time the same way.
__attribute__ ((target ("avx2"))) inline void blendShuffled (const juce::PixelARGB* from, juce::PixelRGB* to,
                                                             int count) noexcept
{
    if (count >= 8)
    {
        const auto whole = count & ~7;
        const auto last = count - 8;
        const auto lastEight =
            whole != count
                ? EightShuffled::blend (_mm256_loadu_si256 (reinterpret_cast<const __m256i*> (from + last)), to + last)
                : _mm256_setzero_si256();
        for (int i = 0; i < whole; i += 8)
            EightShuffled::blendInto (from + i, to + i);
        if (whole != count)
            EightShuffled::store (to + last, lastEight);
        return;
    }
    if (count < 4)
    {
        for (int i = 0; i < count; ++i)
            blendOne (from[i], to[i]);
        return;
    }
    const FourShuffled four;
    const auto lastFour = four.blend (from + count - 4, to + count - 4);
    four.store (to, four.blend (from, to));
    four.store (to + count - 4, lastFour);
}

__attribute__ ((target ("avx2"))) void blendRowAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to,
                                                     int count) noexcept
{
    blendShuffled (from, to, count);
}

__attribute__ ((target ("avx2"))) void blendRowSpansAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to,
                                                          const PixelSpan* spans, int count, int left,
                                                          int right) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto begin = std::max (spans[i].first, left), end = std::min (spans[i].second, right);
        if (end > begin)
            blendShuffled (from + begin, to + begin, end - begin);
    }
}
#endif
} // namespace

void blendRowWithoutAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept
{
#if defined(__SSE2__)
    blendRowSse2 (from, to, count);
#else
    for (int i = 0; i < count; ++i)
        blendOne (from[i], to[i]);
#endif
}

void blendRowSpansWithoutAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to, const PixelSpan* spans, int count,
                               int left, int right) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto begin = std::max (spans[i].first, left), end = std::min (spans[i].second, right);
        if (end <= begin)
            continue;
#if defined(__SSE2__)
        blendInFours (from + begin, to + begin, end - begin, FourSse2());
#else
        for (auto x = begin; x < end; ++x)
            blendOne (from[x], to[x]);
#endif
    }
}

void blendRowSpans (const juce::PixelARGB* from, juce::PixelRGB* to, const PixelSpan* spans, int count, int left,
                    int right) noexcept
{
#if defined(__SSE2__)
    if (dsp::cpuHasAvx2())
    {
        blendRowSpansAvx2 (from, to, spans, count, left, right);
        return;
    }
#endif
    blendRowSpansWithoutAvx2 (from, to, spans, count, left, right);
}

void blendRow (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept
{
#if defined(__SSE2__)
    if (dsp::cpuHasAvx2())
    {
        blendRowAvx2 (from, to, count);
        return;
    }
#endif
    blendRowWithoutAvx2 (from, to, count);
}

} // namespace tulvex
