#include "panels/widgets/TintCompose.h"

#include "dsp/CpuFeatures.h"
#include "panels/PixelBlend.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex
{

TintWeights::TintWeights (const std::array<juce::Colour, maxTints>& tints, int count) : numTints (count)
{
    for (int t = 0; t < numTints; ++t)
    {
        juce::PixelARGB p (255, tints[(size_t) t].getRed(), tints[(size_t) t].getGreen(), tints[(size_t) t].getBlue());
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&p);
        for (int c = 0; c < 4; ++c)
            weight[(size_t) t][(size_t) c] = bytes[c];
    }
    for (int c = 0; c < 4; ++c)
    {
        int rest = 255;
        for (int t = 0; t < numTints; ++t)
            rest -= weight[(size_t) t][(size_t) c];
        first[2 * c] = (juce::int16) rest;
        first[2 * c + 1] = (juce::int16) weight[0][(size_t) c];
        second[2 * c] = (juce::int16) weight[1][(size_t) c];
        second[2 * c + 1] = (juce::int16) weight[2][(size_t) c];
    }
}

namespace
{
// One pixel at a time, for a fixed number of tints.
template <int numTints>
void composeScalar (juce::uint8* out, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                    int bytes) noexcept
{
    constexpr int colourBytes[] = { juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB };
    for (int x = 0; x < bytes; x += 4)
    {
        const int alpha = black[x + juce::PixelARGB::indexA];
        for (const auto c : colourBytes)
        {
            const int base = black[x + c];
            int sum = base * 255 + 127;
            for (int t = 0; t < numTints; ++t)
                sum += ((int) white[(size_t) t][x + c] - base) * tints.weight[(size_t) t][(size_t) c];
            // The parts round on their own, so the sum may stray just outside 0..alpha.
            out[x + c] = (juce::uint8) juce::jlimit (0, alpha, sum >= 0 ? sum / 255 : 0);
        }
        out[x + juce::PixelARGB::indexA] = (juce::uint8) alpha;
    }
}

#if defined(__SSE2__)
// Four pixels at once. The sum is rearranged as black * (255 - the tints' weights) + the white
// parts times their weights, so that pairs of 16-bit products add into 32-bit lanes; the same
// integers as above, so the same result.
template <int numTints>
void composeSse2 (juce::uint8* out, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                  int bytes) noexcept
{
    static_assert (juce::PixelARGB::indexA == 3);
    const auto firstWeights = _mm_load_si128 (reinterpret_cast<const __m128i*> (tints.first));
    const auto secondWeights = _mm_load_si128 (reinterpret_cast<const __m128i*> (tints.second));
    const auto zero = _mm_setzero_si128();
    const auto half = _mm_set1_epi32 (127), one = _mm_set1_epi32 (1);
    const auto alphaBytes = _mm_set1_epi32 ((int) 0xff000000u);
    const auto load = [] (const juce::uint8* p) { return _mm_loadu_si128 (reinterpret_cast<const __m128i*> (p)); };
    // The four channels of one pixel, over 255 rounded down: exact for sums up to 65280, and a
    // larger sum still gives at least 256, which the clamp to alpha takes down.
    const auto pixel = [&] (__m128i blackAndFirst, __m128i secondAndThird) {
        auto sum = _mm_add_epi32 (_mm_madd_epi16 (blackAndFirst, firstWeights), half);
        if constexpr (numTints > 1)
            sum = _mm_add_epi32 (sum, _mm_madd_epi16 (secondAndThird, secondWeights));
        return _mm_srai_epi32 (_mm_add_epi32 (_mm_add_epi32 (sum, one), _mm_srai_epi32 (sum, 8)), 8);
    };
    const auto four = [&] (int x) {
        const auto b = load (black + x);
        const auto w1 = load (white[0] + x);
        const auto w2 = numTints > 1 ? load (white[1] + x) : zero;
        const auto w3 = numTints > 2 ? load (white[2] + x) : zero;
        const auto bLo = _mm_unpacklo_epi8 (b, zero), bHi = _mm_unpackhi_epi8 (b, zero);
        const auto w1Lo = _mm_unpacklo_epi8 (w1, zero), w1Hi = _mm_unpackhi_epi8 (w1, zero);
        const auto w2Lo = _mm_unpacklo_epi8 (w2, zero), w2Hi = _mm_unpackhi_epi8 (w2, zero);
        const auto w3Lo = _mm_unpacklo_epi8 (w3, zero), w3Hi = _mm_unpackhi_epi8 (w3, zero);
        auto lo = _mm_packs_epi32 (pixel (_mm_unpacklo_epi16 (bLo, w1Lo), _mm_unpacklo_epi16 (w2Lo, w3Lo)),
                                   pixel (_mm_unpackhi_epi16 (bLo, w1Lo), _mm_unpackhi_epi16 (w2Lo, w3Lo)));
        auto hi = _mm_packs_epi32 (pixel (_mm_unpacklo_epi16 (bHi, w1Hi), _mm_unpacklo_epi16 (w2Hi, w3Hi)),
                                   pixel (_mm_unpackhi_epi16 (bHi, w1Hi), _mm_unpackhi_epi16 (w2Hi, w3Hi)));
        // Each channel between 0 and the pixel's alpha; the alpha stays the black part's.
        lo = _mm_max_epi16 (_mm_min_epi16 (lo, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (bLo, 0xff), 0xff)), zero);
        hi = _mm_max_epi16 (_mm_min_epi16 (hi, _mm_shufflehi_epi16 (_mm_shufflelo_epi16 (bHi, 0xff), 0xff)), zero);
        const auto colours = _mm_andnot_si128 (alphaBytes, _mm_packus_epi16 (lo, hi));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + x), _mm_or_si128 (colours, _mm_and_si128 (alphaBytes, b)));
    };
    // Spans are mostly short: one of four pixels or more ends with four that may overlap the ones
    // before, which only writes the same pixels again.
    if (bytes >= 16)
    {
        int x = 0;
        for (; x + 16 <= bytes; x += 16)
            four (x);
        if (x < bytes)
            four (bytes - 16);
    }
    else
        composeScalar<numTints> (out, black, white, tints, bytes);
}

// Eight pixels at once: the same lanes as composeSse2 in each 128-bit half, so the same integers.
// Functions compiled for AVX2 are inlined only into one another (lambdas are not), so the steps
// are functions of their own.
struct WideWeights
{
    __m256i first, second;
    // With one tint, per channel of two pixels: 255 - its weight, and its weight.
    __m256i rest, tint;
};

__attribute__ ((target ("avx2"))) inline WideWeights wideWeights (const TintWeights& tints)
{
    const auto& f = tints.first;
    return { _mm256_broadcastsi128_si256 (_mm_load_si128 (reinterpret_cast<const __m128i*> (tints.first))),
             _mm256_broadcastsi128_si256 (_mm_load_si128 (reinterpret_cast<const __m128i*> (tints.second))),
             _mm256_setr_epi16 (f[0], f[2], f[4], f[6], f[0], f[2], f[4], f[6], f[0], f[2], f[4], f[6], f[0], f[2],
                                f[4], f[6]),
             _mm256_setr_epi16 (f[1], f[3], f[5], f[7], f[1], f[3], f[5], f[7], f[1], f[3], f[5], f[7], f[1], f[3],
                                f[5], f[7]) };
}

// One tint in 16-bit lanes: black * (255 - w) + white * w + 127 is at most 65152, and with the
// division's correction at most 65407, so nothing wraps and the integers are those of the
// 32-bit lanes (never below 0 with one tint, so only the clamp to alpha is left).
__attribute__ ((target ("avx2"))) inline __m256i oneTintChannels (__m256i black, __m256i white,
                                                                  const WideWeights& weights)
{
    const auto sum = _mm256_add_epi16 (
        _mm256_add_epi16 (_mm256_mullo_epi16 (black, weights.rest), _mm256_mullo_epi16 (white, weights.tint)),
        _mm256_set1_epi16 (127));
    const auto value = _mm256_srli_epi16 (
        _mm256_add_epi16 (_mm256_add_epi16 (sum, _mm256_set1_epi16 (1)), _mm256_srli_epi16 (sum, 8)), 8);
    return _mm256_min_epi16 (value, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (black, 0xff), 0xff));
}

__attribute__ ((target ("avx2"))) inline __m256i oneTintEight (__m256i b, __m256i w, const WideWeights& weights)
{
    const auto zero = _mm256_setzero_si256();
    const auto lo = oneTintChannels (_mm256_unpacklo_epi8 (b, zero), _mm256_unpacklo_epi8 (w, zero), weights);
    const auto hi = oneTintChannels (_mm256_unpackhi_epi8 (b, zero), _mm256_unpackhi_epi8 (w, zero), weights);
    const auto alphaBytes = _mm256_set1_epi32 ((int) 0xff000000u);
    return _mm256_or_si256 (_mm256_andnot_si256 (alphaBytes, _mm256_packus_epi16 (lo, hi)),
                            _mm256_and_si256 (alphaBytes, b));
}

template <int numTints>
__attribute__ ((target ("avx2"))) inline __m256i widePixels (__m256i blackAndFirst, __m256i secondAndThird,
                                                             const WideWeights& weights)
{
    auto sum = _mm256_add_epi32 (_mm256_madd_epi16 (blackAndFirst, weights.first), _mm256_set1_epi32 (127));
    if constexpr (numTints > 1)
        sum = _mm256_add_epi32 (sum, _mm256_madd_epi16 (secondAndThird, weights.second));
    return _mm256_srai_epi32 (
        _mm256_add_epi32 (_mm256_add_epi32 (sum, _mm256_set1_epi32 (1)), _mm256_srai_epi32 (sum, 8)), 8);
}

// Eight composed pixels, in order. Without tints they are the black part's own.
template <int numTints>
__attribute__ ((target ("avx2"))) inline __m256i composedEight (const juce::uint8* black, const WhiteRows& white,
                                                                const WideWeights& weights, int x)
{
    const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (black + x));
    if constexpr (numTints == 0)
        return b;
    if constexpr (numTints == 1)
        return oneTintEight (b, _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (white[0] + x)), weights);
    const auto zero = _mm256_setzero_si256();
    const auto alphaBytes = _mm256_set1_epi32 ((int) 0xff000000u);
    const auto w1 = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (white[0] + x));
    const auto w2 = numTints > 1 ? _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (white[1] + x)) : zero;
    const auto w3 = numTints > 2 ? _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (white[2] + x)) : zero;
    const auto bLo = _mm256_unpacklo_epi8 (b, zero), bHi = _mm256_unpackhi_epi8 (b, zero);
    const auto w1Lo = _mm256_unpacklo_epi8 (w1, zero), w1Hi = _mm256_unpackhi_epi8 (w1, zero);
    const auto w2Lo = _mm256_unpacklo_epi8 (w2, zero), w2Hi = _mm256_unpackhi_epi8 (w2, zero);
    const auto w3Lo = _mm256_unpacklo_epi8 (w3, zero), w3Hi = _mm256_unpackhi_epi8 (w3, zero);
    auto lo = _mm256_packs_epi32 (
        widePixels<numTints> (_mm256_unpacklo_epi16 (bLo, w1Lo), _mm256_unpacklo_epi16 (w2Lo, w3Lo), weights),
        widePixels<numTints> (_mm256_unpackhi_epi16 (bLo, w1Lo), _mm256_unpackhi_epi16 (w2Lo, w3Lo), weights));
    auto hi = _mm256_packs_epi32 (
        widePixels<numTints> (_mm256_unpacklo_epi16 (bHi, w1Hi), _mm256_unpacklo_epi16 (w2Hi, w3Hi), weights),
        widePixels<numTints> (_mm256_unpackhi_epi16 (bHi, w1Hi), _mm256_unpackhi_epi16 (w2Hi, w3Hi), weights));
    // Each channel between 0 and the pixel's alpha; the alpha stays the black part's.
    lo = _mm256_max_epi16 (_mm256_min_epi16 (lo, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (bLo, 0xff), 0xff)),
                           zero);
    hi = _mm256_max_epi16 (_mm256_min_epi16 (hi, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (bHi, 0xff), 0xff)),
                           zero);
    const auto colours = _mm256_andnot_si256 (alphaBytes, _mm256_packus_epi16 (lo, hi));
    return _mm256_or_si256 (colours, _mm256_and_si256 (alphaBytes, b));
}

// A span of eight pixels or more; the last eight may overlap the ones before, which only writes
// the same pixels again.
template <int numTints>
__attribute__ ((target ("avx2"))) void composeAvx2 (juce::uint8* out, const juce::uint8* black, const WhiteRows& white,
                                                    const TintWeights& tints, int bytes)
{
    const auto weights = wideWeights (tints);
    int x = 0;
    for (; x + 32 <= bytes; x += 32)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x), composedEight<numTints> (black, white, weights, x));
    if (x < bytes)
        _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + bytes - 32),
                             composedEight<numTints> (black, white, weights, bytes - 32));
}

// Eight RGB pixels widened to four bytes each (the fourth zero), read as 8 + 4 bytes per four so
// nothing past them is touched.
__attribute__ ((target ("avx2"))) inline __m256i rgbEight (const juce::uint8* t)
{
    const auto widen = _mm256_setr_epi8 (0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, //
                                         0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const auto four = [] (const juce::uint8* p) {
        juce::uint32 last;
        std::memcpy (&last, p + 8, 4);
        return _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p)),
                                   _mm_cvtsi32_si128 ((int) last));
    };
    return _mm256_shuffle_epi8 (_mm256_inserti128_si256 (_mm256_castsi128_si256 (four (t)), four (t + 12), 1), widen);
}

__attribute__ ((target ("avx2"))) inline void storeRgbEight (juce::uint8* t, __m256i wide)
{
    const auto narrow = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto packed = _mm256_shuffle_epi8 (wide, narrow);
    const auto four = [] (juce::uint8* p, __m128i v) {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), v);
        const auto last = (juce::uint32) _mm_cvtsi128_si32 (_mm_srli_si128 (v, 8));
        std::memcpy (p + 8, &last, 4);
    };
    four (t, _mm256_castsi256_si128 (packed));
    four (t + 12, _mm256_extracti128_si256 (packed, 1));
}

// blendRow's arithmetic in 256-bit lanes: each channel source + target * (256 - alpha) / 256
// rounded down, packed with unsigned saturation (the renderer's clamp at 255).
__attribute__ ((target ("avx2"))) inline __m256i blendEight (__m256i source, __m256i target)
{
    const auto zero = _mm256_setzero_si256();
    const auto whole = _mm256_set1_epi16 (256);
    const auto sourceLo = _mm256_unpacklo_epi8 (source, zero), sourceHi = _mm256_unpackhi_epi8 (source, zero);
    const auto keepLo =
        _mm256_sub_epi16 (whole, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceLo, 0xff), 0xff));
    const auto keepHi =
        _mm256_sub_epi16 (whole, _mm256_shufflehi_epi16 (_mm256_shufflelo_epi16 (sourceHi, 0xff), 0xff));
    const auto lo = _mm256_add_epi16 (
        sourceLo, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpacklo_epi8 (target, zero), keepLo), 8));
    const auto hi = _mm256_add_epi16 (
        sourceHi, _mm256_srli_epi16 (_mm256_mullo_epi16 (_mm256_unpackhi_epi8 (target, zero), keepHi), 8));
    return _mm256_packus_epi16 (lo, hi);
}

// Pixels [left, right) of a row, at least eight, composed and blended eight at a time; the last
// eight (which may overlap the ones before) are worked out from the target as it was before any
// of them is written, and written last.
template <int numTints>
__attribute__ ((target ("avx2"))) inline void composeSpanOverAvx2 (juce::uint8* to, const juce::uint8* black,
                                                                   const WhiteRows& white, const WideWeights& weights,
                                                                   int left, int right)
{
    const auto last = right - 8;
    const auto lastEight =
        blendEight (composedEight<numTints> (black, white, weights, 4 * last), rgbEight (to + 3 * last));
    for (auto x = left; x < last; x += 8)
        storeRgbEight (to + 3 * x,
                       blendEight (composedEight<numTints> (black, white, weights, 4 * x), rgbEight (to + 3 * x)));
    storeRgbEight (to + 3 * last, lastEight);
}

template <int numTints>
__attribute__ ((target ("avx2"))) void composeOverAvx2 (juce::uint8* to, const juce::uint8* black,
                                                        const WhiteRows& white, const TintWeights& tints, int count)
{
    composeSpanOverAvx2<numTints> (to, black, white, wideWeights (tints), 0, count);
}

// Every span of the picture's rows in the area. A span the area cuts below eight pixels is worked
// out as eight within the picture's row and the image's, and only its own pixels are written.
template <int numTints>
__attribute__ ((target ("avx2"))) void composePictureAvx2 (const juce::Image::BitmapData& to, juce::Point<int> at,
                                                           const KeptParts& parts, juce::Rectangle<int> area,
                                                           const TintWeights& tints)
{
    const auto weights = wideWeights (tints);
    const auto firstWide = juce::jmax (0, -at.x), endWide = juce::jmin (parts.width, to.width - at.x);
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto offset = (size_t) y * (size_t) parts.lineStride;
        const auto* black = parts.black + offset;
        WhiteRows white {};
        for (int t = 0; t < numTints; ++t)
            white[(size_t) t] = parts.white[(size_t) t] + offset;
        auto* row = to.getLinePointer (y + at.y) + 3 * at.x;
        for (auto s = parts.rowSpans[y]; s < parts.rowSpans[y + 1]; ++s)
        {
            const auto left = juce::jmax (parts.spans[s].first, area.getX());
            const auto right = juce::jmin (parts.spans[s].second, area.getRight());
            const auto count = right - left;
            if (count >= 8)
            {
                composeSpanOverAvx2<numTints> (row, black, white, weights, left, right);
                continue;
            }
            if (count <= 0)
                continue;
            const auto start = juce::jmin (left, endWide - 8);
            if (start < firstWide)
            {
                composeRowOver (
                    reinterpret_cast<juce::PixelRGB*> (row) + left, black + 4 * left,
                    [&] {
                        WhiteRows w {};
                        for (int t = 0; t < numTints; ++t)
                            w[(size_t) t] = white[(size_t) t] + 4 * left;
                        return w;
                    }(),
                    tints, count, true);
                continue;
            }
            alignas (32) juce::uint8 eight[32];
            storeRgbEight (eight, blendEight (composedEight<numTints> (black, white, weights, 4 * start),
                                              rgbEight (row + 3 * start)));
            std::memcpy (row + 3 * left, eight + 3 * (left - start), (size_t) (3 * count));
        }
    }
}
#endif

template <int numTints>
void composeFixed (juce::uint8* out, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                   int count, bool avx2) noexcept
{
#if defined(__SSE2__)
    if (avx2 && count >= 8)
        composeAvx2<numTints> (out, black, white, tints, 4 * count);
    else
        composeSse2<numTints> (out, black, white, tints, 4 * count);
#else
    juce::ignoreUnused (avx2);
    composeScalar<numTints> (out, black, white, tints, 4 * count);
#endif
}

bool avx2Allowed (bool avx2) noexcept
{
#if defined(__SSE2__)
    return avx2 && dsp::cpuHasAvx2();
#else
    juce::ignoreUnused (avx2);
    return false;
#endif
}
} // namespace

void composeRow (juce::uint8* out, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                 int count, bool avx2) noexcept
{
    avx2 = avx2Allowed (avx2);
    switch (tints.numTints)
    {
        case 0: std::memcpy (out, black, (size_t) count * 4); break;
        case 1: composeFixed<1> (out, black, white, tints, count, avx2); break;
        case 2: composeFixed<2> (out, black, white, tints, count, avx2); break;
        default: composeFixed<3> (out, black, white, tints, count, avx2); break;
    }
}

void composeRowOver (juce::PixelRGB* to, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                     int count, bool avx2) noexcept
{
    avx2 = avx2Allowed (avx2);
#if defined(__SSE2__)
    if (avx2 && count >= 8)
    {
        auto* t = reinterpret_cast<juce::uint8*> (to);
        switch (tints.numTints)
        {
            case 0: composeOverAvx2<0> (t, black, white, tints, count); break;
            case 1: composeOverAvx2<1> (t, black, white, tints, count); break;
            case 2: composeOverAvx2<2> (t, black, white, tints, count); break;
            default: composeOverAvx2<3> (t, black, white, tints, count); break;
        }
        return;
    }
#endif
    const auto blend = avx2 ? blendRow : blendRowWithoutAvx2;
    if (tints.numTints == 0)
    {
        blend (reinterpret_cast<const juce::PixelARGB*> (black), to, count);
        return;
    }
    // A piece at a time through a small buffer.
    constexpr int piece = 64;
    alignas (16) juce::uint8 composed[4 * piece];
    for (int done = 0; done < count; done += piece)
    {
        const auto n = juce::jmin (piece, count - done);
        WhiteRows w {};
        for (int t = 0; t < tints.numTints; ++t)
            w[(size_t) t] = white[(size_t) t] + 4 * done;
        composeRow (composed, black + 4 * done, w, tints, n, avx2);
        blend (reinterpret_cast<const juce::PixelARGB*> (composed), to + done, n);
    }
}

void composePictureOver (const juce::Image::BitmapData& to, juce::Point<int> at, const KeptParts& parts,
                         juce::Rectangle<int> area, const TintWeights& tints, bool avx2) noexcept
{
    jassert (to.pixelStride == (int) sizeof (juce::PixelRGB));
#if defined(__SSE2__)
    if (avx2Allowed (avx2) && parts.width >= 8)
    {
        switch (tints.numTints)
        {
            case 0: composePictureAvx2<0> (to, at, parts, area, tints); break;
            case 1: composePictureAvx2<1> (to, at, parts, area, tints); break;
            case 2: composePictureAvx2<2> (to, at, parts, area, tints); break;
            default: composePictureAvx2<3> (to, at, parts, area, tints); break;
        }
        return;
    }
#endif
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto offset = (size_t) y * (size_t) parts.lineStride;
        auto* row = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y + at.y)) + at.x;
        for (auto s = parts.rowSpans[y]; s < parts.rowSpans[y + 1]; ++s)
        {
            const auto left = juce::jmax (parts.spans[s].first, area.getX());
            const auto right = juce::jmin (parts.spans[s].second, area.getRight());
            if (left >= right)
                continue;
            WhiteRows white {};
            for (int t = 0; t < tints.numTints; ++t)
                white[(size_t) t] = parts.white[(size_t) t] + offset + 4 * left;
            composeRowOver (row + left, parts.black + offset + 4 * left, white, tints, right - left, avx2);
        }
    }
}

} // namespace tulvex
