#include "panels/widgets/TintedPicture.h"

#include "dsp/CpuFeatures.h"
#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex
{

const juce::Identifier TintedPicture::Holder::propertyName ("keptPicture");
bool TintedPicture::useAvx2 = true;

void TintedPicture::draw (juce::Graphics& g, const juce::Component& owner, juce::uint64 shape, const Tints& tints,
                          int numTints, const Painter& paint)
{
    if (currentFinish != auroraFinish)
        clear();
    const auto origin = currentFinish == auroraFinish ? activePixelGrid.originOf (owner) : std::nullopt;
    if (! origin.has_value())
    {
        paint (g, tints);
        return;
    }

    const auto newScale = activePixelGrid.scale;
    const juce::Point<float> newOffset (origin->x - std::floor (origin->x), origin->y - std::floor (origin->y));
    const juce::Point<int> newSize (owner.getWidth(), owner.getHeight());
    if (! partsValid || partsShape != shape || newScale != scale || newOffset != offset || newSize != size)
    {
        scale = newScale;
        offset = newOffset;
        size = newSize;
        partsShape = shape;
        drawParts (paint, numTints);
    }
    if (! composedValid || composedTints != tints)
        compose (tints, numTints);

    const juce::Point<int> at ((int) std::floor (origin->x), (int) std::floor (origin->y));
    const auto direct = activePixelGrid.directAreaOf (g, owner);
    if (direct.has_value())
    {
        shown.blendOver (composed, *activePixelGrid.target, direct->whole, at);
        ++directDraws;
        if (direct->edges.isEmpty())
            return;
    }
    juce::RectangleList<int> rest (shown.bounds() + at);
    // Pixels at the clip's edges that may go either way are left to the renderer.
    if (direct.has_value())
        rest.clipTo (direct->edges);
    if (rest.isEmpty())
        return;

    // An image is drawn at the current colour's opacity; the picture's pixels fall on whole
    // pixels of the layer.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    for (const auto& r : rest)
    {
        const auto part = r - at;
        g.drawImageTransformed (
            part == composed.getBounds() ? composed : composed.getClippedImage (part),
            juce::AffineTransform::translation ((float) part.getX() - offset.x, (float) part.getY() - offset.y)
                .scaled (1.0f / scale));
    }
}

void TintedPicture::clear()
{
    if (! partsValid && ! composed.isValid())
        return;
    for (auto& part : parts)
        part = {};
    composed = {};
    shown.clear();
    tinted.clear();
    partsValid = composedValid = false;
}

void TintedPicture::drawParts (const Painter& paint, int numTints)
{
    const auto width = juce::jmax (1, (int) std::ceil (offset.x + (float) size.x * scale) + 1);
    const auto height = juce::jmax (1, (int) std::ceil (offset.y + (float) size.y * scale) + 1);
    for (int part = 0; part <= maxTints; ++part)
    {
        auto& image = parts[(size_t) part];
        if (part > numTints)
        {
            image = {};
            continue;
        }
        Tints partTints;
        partTints.fill (juce::Colours::black);
        if (part > 0)
            partTints[(size_t) part - 1] = juce::Colours::white;
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics pg (image);
        pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paint (pg, partTints);
    }
    findSpans (numTints);
    // Pixels no tint reaches keep the black part's colour; without tints that is the picture.
    composed = numTints == 0 ? parts[0] : parts[0].createCopy();
    partsValid = true;
    composedValid = numTints == 0;
    composedTints = {};
    ++partDraws;
}

void TintedPicture::findSpans (int numTints)
{
    shown.find (parts[0]);
    tinted.clear();
    if (numTints == 0)
        return;
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::unique_ptr<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t] =
            std::make_unique<juce::Image::BitmapData> (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);
    for (int y = 0; y < black.height; ++y)
    {
        const auto* b = black.getLinePointer (y);
        const auto differs = [&] (int x) {
            for (int t = 0; t < numTints; ++t)
                if (std::memcmp (white[(size_t) t]->getLinePointer (y) + 4 * x, b + 4 * x, 4) != 0)
                    return true;
            return false;
        };
        for (int x = 0; x < black.width;)
        {
            if (! differs (x))
            {
                ++x;
                continue;
            }
            const auto left = x;
            while (x < black.width && differs (x))
                ++x;
            tinted.push_back ({ y, left, x });
        }
    }
}

namespace
{
// Composes the pixels of one row span from the parts' rows, for a fixed number of tints.
template <int numTints>
void composeSpan (juce::uint8* out, const juce::uint8* black, const std::array<const juce::uint8*, 3>& white,
                  const std::array<std::array<int, 4>, 3>& weight, int bytes)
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
                sum += ((int) white[(size_t) t][x + c] - base) * weight[(size_t) t][(size_t) c];
            // The parts round on their own, so the sum may stray just outside 0..alpha.
            out[x + c] = (juce::uint8) juce::jlimit (0, alpha, sum >= 0 ? sum / 255 : 0);
        }
    }
}

#if defined(__SSE2__)
// Four pixels at once. The sum is rearranged as black * (255 - the tints' weights) + the white
// parts times their weights, so that pairs of 16-bit products add into 32-bit lanes; the same
// integers as above, so the same result.
struct VectorWeights
{
    __m128i first, second; // per channel: (255 - the weights, first weight), (second, third)
};

VectorWeights vectorWeights (const std::array<std::array<int, 4>, 3>& weight, int numTints)
{
    static_assert (juce::PixelARGB::indexA == 3);
    alignas (16) juce::int16 first[8], second[8];
    for (int c = 0; c < 4; ++c)
    {
        int rest = 255;
        for (int t = 0; t < numTints; ++t)
            rest -= weight[(size_t) t][(size_t) c];
        first[2 * c] = (juce::int16) rest;
        first[2 * c + 1] = (juce::int16) weight[0][(size_t) c];
        second[2 * c] = (juce::int16) (numTints > 1 ? weight[1][(size_t) c] : 0);
        second[2 * c + 1] = (juce::int16) (numTints > 2 ? weight[2][(size_t) c] : 0);
    }
    return { _mm_load_si128 (reinterpret_cast<const __m128i*> (first)),
             _mm_load_si128 (reinterpret_cast<const __m128i*> (second)) };
}

template <int numTints>
void composeSpanSse2 (juce::uint8* out, const juce::uint8* black, const std::array<const juce::uint8*, 3>& white,
                      const std::array<std::array<int, 4>, 3>& weight, const VectorWeights& weights, int bytes)
{
    const auto firstWeights = weights.first, secondWeights = weights.second;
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
        composeSpan<numTints> (out, black, white, weight, bytes);
}

// Eight pixels at once: the same lanes as composeSpanSse2 in each 128-bit half, so the same
// integers. Functions compiled for AVX2 are inlined only into one another (lambdas are not), so
// the steps are functions of their own.
struct WideWeights
{
    __m256i first, second;
};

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

template <int numTints>
__attribute__ ((target ("avx2"))) inline void composeEight (juce::uint8* out, const juce::uint8* black,
                                                            const std::array<const juce::uint8*, 3>& white,
                                                            const WideWeights& weights, int x)
{
    const auto zero = _mm256_setzero_si256();
    const auto alphaBytes = _mm256_set1_epi32 ((int) 0xff000000u);
    const auto b = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (black + x));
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
    _mm256_storeu_si256 (reinterpret_cast<__m256i*> (out + x),
                         _mm256_or_si256 (colours, _mm256_and_si256 (alphaBytes, b)));
}

// A span of eight pixels or more; the last eight may overlap the ones before, which only writes
// the same pixels again.
template <int numTints>
__attribute__ ((target ("avx2"))) void composeSpanAvx2 (juce::uint8* out, const juce::uint8* black,
                                                        const std::array<const juce::uint8*, 3>& white,
                                                        const VectorWeights& weights, int bytes)
{
    const WideWeights wide { _mm256_broadcastsi128_si256 (weights.first),
                             _mm256_broadcastsi128_si256 (weights.second) };
    int x = 0;
    for (; x + 32 <= bytes; x += 32)
        composeEight<numTints> (out, black, white, wide, x);
    if (x < bytes)
        composeEight<numTints> (out, black, white, wide, bytes - 32);
}
#endif
} // namespace

void TintedPicture::compose (const Tints& tints, int numTints)
{
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::optional<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t].emplace (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);

    // Channel weights per tint, in the order of the pixel's bytes (premultiplied ARGB).
    std::array<std::array<int, 4>, maxTints> weight {};
    for (int t = 0; t < numTints; ++t)
    {
        juce::PixelARGB p (255, tints[(size_t) t].getRed(), tints[(size_t) t].getGreen(), tints[(size_t) t].getBlue());
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&p);
        for (int c = 0; c < 4; ++c)
            weight[(size_t) t][(size_t) c] = bytes[c];
    }

#if defined(__SSE2__)
    const auto weights = vectorWeights (weight, numTints);
    const auto avx2 = useAvx2 && dsp::cpuHasAvx2();
#endif
    // Only pixels some tint reaches: the others keep the black part's colour.
    for (const auto& span : tinted)
    {
        const auto start = span.left * 4, bytes = (span.right - span.left) * 4;
        std::array<const juce::uint8*, maxTints> w {};
        for (int t = 0; t < numTints; ++t)
            w[(size_t) t] = white[(size_t) t]->getLinePointer (span.y) + start;
        auto* o = out.getLinePointer (span.y) + start;
        const auto* b = black.getLinePointer (span.y) + start;
#if defined(__SSE2__)
        // Spans of eight pixels or more eight at a time where the processor can.
        if (avx2 && bytes >= 32)
            switch (numTints)
            {
                case 1: composeSpanAvx2<1> (o, b, w, weights, bytes); break;
                case 2: composeSpanAvx2<2> (o, b, w, weights, bytes); break;
                default: composeSpanAvx2<3> (o, b, w, weights, bytes); break;
            }
        else
            switch (numTints)
            {
                case 1: composeSpanSse2<1> (o, b, w, weight, weights, bytes); break;
                case 2: composeSpanSse2<2> (o, b, w, weight, weights, bytes); break;
                default: composeSpanSse2<3> (o, b, w, weight, weights, bytes); break;
            }
#else
        switch (numTints)
        {
            case 1: composeSpan<1> (o, b, w, weight, bytes); break;
            case 2: composeSpan<2> (o, b, w, weight, bytes); break;
            default: composeSpan<3> (o, b, w, weight, bytes); break;
        }
#endif
    }
    composedTints = tints;
    composedValid = true;
    ++compositions;
}

} // namespace tulvex
