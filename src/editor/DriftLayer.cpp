/*
 * Keeps the pixels of an RGB layer that change in step with the five drifting colours, and at each
 * drift step rewrites only those pixels instead of drawing the layer again. begin stores a
 * baseline drawing, each addProbe compares a drawing with one colour moved against it and fits a
 * per-pixel weight, and finish packs pixels following at most two colours into runs per row and
 * tile. Tiles whose pixels follow more colours are marked to be drawn anew, and check can mark
 * more from a drawing at other colours. The calls go begin, addProbe for each colour, finish, any
 * checks, then endMeasuring; apply, follows and rebase work only once kept.
 */
#include "editor/DriftLayer.h"

#include "dsp/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tulvex
{

// apply takes the AVX2 path only when this is set, the build has SSE2 and dsp::cpuHasAvx2 reports
// the instruction set.
bool DriftLayer::useAvx2 = true;

namespace
{
// Weights are fixed point, with 1.0 stored as 4096; `half` is added before the right shift so
// products round to the nearest level instead of flooring.
constexpr int weightShift = 12; // weights in units of 1 / 4096
constexpr int half = 1 << (weightShift - 1);

// A weight below this moves a pixel by less than half a level over the whole colour range.
constexpr float smallestWeight = 0.5f / 255.0f;

// A pixel with a count of 0 is left out of every run, and one with a count above maxColours puts
// its whole tile on the drawn-anew list.
int coloursFollowed (const std::array<float, 5>& weights)
{
    int n = 0;
    for (auto w : weights)
        n += std::abs (w) >= smallestWeight ? 1 : 0;
    return n;
}

// The first pixel from `x` on where two rows of RGB pixels differ, or `width`: most of a layer's
// pixels are alike in two drawings, and are passed over eight at a time.
int nextDifference (const uint8_t* a, const uint8_t* b, int x, int width)
{
    // Eight RGB pixels take 24 bytes, so one memcmp tests eight pixels. The single-pixel loop then
    // finds the exact pixel inside the first block that differs.
    while (x + 8 <= width && std::memcmp (a + 3 * x, b + 3 * x, 24) == 0)
        x += 8;
    while (x < width && std::memcmp (a + 3 * x, b + 3 * x, 3) == 0)
        ++x;
    return x;
}

// The first pixel from `x` on with an entry (not -1), or `width`.
int nextMeasured (const int32_t* row, int x, int width)
{
    // Entries are -1 or a non-negative index. An index has its sign bit clear, so the AND of four
    // entries equals -1 only when all four are -1.
    while (x + 4 <= width && (row[x] & row[x + 1] & row[x + 2] & row[x + 3]) == -1)
        x += 4;
    while (x < width && row[x] < 0)
        ++x;
    return x;
}

// Calls visit (x, y, pixel in a, pixel in b) for every pixel where two RGB images of one size differ.
template <typename Visit>
void forEachDifference (const juce::Image::BitmapData& a, const juce::Image::BitmapData& b, int width, int height,
                        Visit&& visit)
{
    // Each row is reached through its line pointer, so any padding at the end of a row is never
    // compared.
    for (int y = 0; y < height; ++y)
    {
        const auto* rowA = a.getLinePointer (y);
        const auto* rowB = b.getLinePointer (y);
        for (int x = nextDifference (rowA, rowB, 0, width); x < width; x = nextDifference (rowA, rowB, x + 1, width))
            visit (x, y, rowA + 3 * x, rowB + 3 * x);
    }
}

inline uint8_t clampByte (int v)
{
    return (uint8_t) (v < 0 ? 0 : (v > 255 ? 255 : v));
}

// How far byte `c` of a kept pixel moved: its two weights times its colours' moves `a` and `b`.
inline int movedBy (const int16_t* w, const int* a, const int* b, size_t c)
{
    // For example, with weights 1024 (0.25) and 0, and a move of 10, the sum is 10240 + 2048 =
    // 12288, and shifting right by 12 gives 3. That is 2.5 rounded up.
    return (w[0] * a[c] + w[1] * b[c] + half) >> weightShift;
}
} // namespace

// The pixel is filled through PixelRGB, so the three bytes come out in the image's own memory
// order, whichever order the platform uses for red and blue. Moves then line up with the bytes
// stored in `channel`.
std::array<int, 3> DriftLayer::bytesOf (juce::Colour c)
{
    juce::PixelRGB p;
    p.setARGB (255, c.getRed(), c.getGreen(), c.getBlue());
    const auto* b = reinterpret_cast<const uint8_t*> (&p);
    return { b[0], b[1], b[2] };
}

// Each entry is colour k's signed byte move from `at` to `colours`, so it lies in -255..255. The
// AVX2 path relies on this range when it packs moves into 16 bits.
std::array<std::array<int, 3>, 5> DriftLayer::movesTo (const AuroraColours& colours) const
{
    std::array<std::array<int, 3>, 5> moves {};
    for (size_t k = 0; k < moves.size(); ++k)
    {
        const auto from = bytesOf (at[k]), to = bytesOf (colours[k]);
        moves[k] = { to[0] - from[0], to[1] - from[1], to[2] - from[2] };
    }
    return moves;
}

// With `kept` false, apply, follows, rebase and check return without doing anything until finish
// runs again.
void DriftLayer::reset()
{
    kept = false;
    runs.clear();
    for (auto& c : channel)
        c.clear();
    weight.clear();
    tileRuns.clear();
    tileRunBegin.clear();
    anew.clear();
    baseline = {};
    measuredIndex.clear();
    measured.clear();
}

// Only runs listed in tileRuns are counted, so pixels in tiles that check has since marked anew
// are left out.
int DriftLayer::keptPixels() const
{
    int n = 0;
    for (auto r : tileRuns)
        n += runs[r].length;
    return n;
}

void DriftLayer::begin (const juce::Image& drawn, const AuroraColours& colours)
{
    reset();
    jassert (drawn.getFormat() == juce::Image::RGB);
    at = colours;
    baseline = drawn;
    width = drawn.getWidth();
    height = drawn.getHeight();
    // Run offsets are built from this stride, and apply asserts that the target image has the same
    // one.
    lineStride = juce::Image::BitmapData (drawn, juce::Image::BitmapData::readOnly).lineStride;
    // The tile counts round up, so partial tiles at the edges still count: a width of 100 gives
    // (100 + 15) / 16 = 7 tiles across.
    across = (width + tileSize - 1) / tileSize;
    down = (height + tileSize - 1) / tileSize;
    measuredIndex.assign ((size_t) width * (size_t) height, -1);
}

// The weight is the least-squares projection of a pixel's change onto the colour's byte move. For
// a step of (10, 0, 0) and a pixel change of (5, 0, 0), it is 50 / 100 = 0.5. If the colour does
// not move at the byte level, norm is 0 and the probe adds nothing.
void DriftLayer::addProbe (int k, juce::Colour moved, const juce::Image& probe)
{
    jassert (probe.getWidth() == width && probe.getHeight() == height && probe.getFormat() == juce::Image::RGB);
    const auto from = bytesOf (at[(size_t) k]), to = bytesOf (moved);
    const std::array<int, 3> step { to[0] - from[0], to[1] - from[1], to[2] - from[2] };
    const auto norm = step[0] * step[0] + step[1] * step[1] + step[2] * step[2];
    if (norm == 0)
        return;
    const juce::Image::BitmapData before (baseline, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData after (probe, juce::Image::BitmapData::readOnly);
    forEachDifference (before, after, width, height, [&] (int x, int y, const uint8_t* a, const uint8_t* b) {
        // The channels share one weight (the colour's coverage): the fit over all three.
        const auto moves = (b[0] - a[0]) * step[0] + (b[1] - a[1]) * step[1] + (b[2] - a[2]) * step[2];
        auto& index = measuredIndex[(size_t) y * (size_t) width + (size_t) x];
        if (index < 0)
        {
            // An entry is created the first time any probe changes the pixel, and later probes
            // share it. emplace_back value-initialises the array, so colours that never changed
            // the pixel keep a weight of 0.
            index = (int32_t) measured.size();
            measured.emplace_back();
        }
        measured[(size_t) index][(size_t) k] = (float) moves / (float) norm;
    });
}

// The first pass marks tiles that hold any pixel following more than maxColours colours. Because
// of this, the second pass can keep every pixel it reaches with at most two weights.
void DriftLayer::finish()
{
    // Tiles are listed row by row, matching tileOfPixel: index (y / 16) * across + x / 16.
    anew.assign ((size_t) (across * down), 0);
    for (int y = 0; y < height; ++y)
    {
        const auto* row = measuredIndex.data() + (size_t) y * (size_t) width;
        for (int x = nextMeasured (row, 0, width); x < width; x = nextMeasured (row, x + 1, width))
            if (coloursFollowed (measured[(size_t) row[x]]) > maxColours)
                anew[(size_t) tileOfPixel (x, y)] = 1;
    }

    const juce::Image::BitmapData base (baseline, juce::Image::BitmapData::readOnly);
    constexpr auto none = std::numeric_limits<size_t>::max();
    for (int y = 0; y < height; ++y)
    {
        auto open = none; // the run the pixel before joined
        const auto* row = measuredIndex.data() + (size_t) y * (size_t) width;
        // `last` starts at -2, so the first measured pixel of a row is never taken as adjacent to
        // an earlier one.
        for (int x = nextMeasured (row, 0, width), last = -2; x < width; last = x, x = nextMeasured (row, x + 1, width))
        {
            const auto index = row[x];
            const auto tile = tileOfPixel (x, y);
            // A run's bytes must lie next to each other in the image, so a gap between measured
            // pixels closes the open run.
            if (x != last + 1)
                open = none;
            // Pixels skipped here are never written by apply. They keep whatever the image already
            // shows.
            if (anew[(size_t) tile] != 0 || coloursFollowed (measured[(size_t) index]) == 0)
            {
                open = none;
                continue;
            }
            std::array<uint8_t, maxColours> colours {};
            std::array<int16_t, maxColours> weights {};
            int n = 0;
            // Weights are kept in fixed point and clamped to plus or minus 2.0 (8192). For
            // example, 0.3 becomes lround(1228.8) = 1229.
            for (size_t k = 0; k < 5; ++k)
            {
                const auto w = measured[(size_t) index][k];
                if (std::abs (w) < smallestWeight)
                    continue;
                colours[(size_t) n] = (uint8_t) k;
                weights[(size_t) n] = (int16_t) juce::jlimit (-(2 << weightShift), 2 << weightShift,
                                                              (int) std::lround (w * (float) (1 << weightShift)));
                ++n;
            }
            // Pointing the unused slot at the same colour keeps the pair defined for run matching
            // and for the 5 x 5 table in apply.
            if (n == 1)
                colours[1] = colours[0]; // weight 0: any colour will do
            // A new run starts when no run is open, when the tile changes, when the colour pair
            // changes, or when the run has reached 255 pixels, which is the limit of its uint8_t
            // length. Splitting at tile edges lets apply skip whole tiles run by run.
            if (open == none || runs[open].tile != (uint32_t) tile || runs[open].colour != colours
                || runs[open].length == 255)
            {
                // `offset` is the pixel's byte position in the image. `first` is where the pixel's
                // bytes and weights begin in `channel` and `weight`.
                runs.push_back (
                    { (uint32_t) (y * lineStride + 3 * x), (uint32_t) channel[0].size(), (uint32_t) tile, 0, colours });
                open = runs.size() - 1;
            }
            ++runs[open].length;
            const auto* bytes = base.getPixelPointer (x, y);
            // Each byte of the baseline pixel goes into its own array, so the AVX2 path can load
            // eight consecutive values of one channel at once.
            for (size_t c = 0; c < 3; ++c)
                channel[c].push_back (bytes[c]);
            weight.push_back (weights[0]);
            weight.push_back (weights[1]);
        }
    }
    // Blocks of eight read past a run's end.
    for (auto& c : channel)
        c.resize (c.size() + 8, 0);
    // There are two weights per pixel, so a block of eight pixels can read 16 values past the last
    // run.
    weight.resize (weight.size() + 16, 0);
    // Per-pixel measurements are no longer needed and are freed here. The baseline stays until
    // endMeasuring, because check still uses it.
    measured.clear();
    measured.shrink_to_fit();
    measuredIndex.clear();
    measuredIndex.shrink_to_fit();
    indexRuns();
    kept = true;
}

// Builds the per-tile lists with a counting sort. Counts go in slot t + 1 and a prefix sum turns
// them into start positions; counts of 2, 0 and 1 give starts of 0, 2, 2 and 3. Runs are then
// placed in their original order, so each tile's list stays in image order.
void DriftLayer::indexRuns()
{
    tileRunBegin.assign ((size_t) (across * down) + 1, 0);
    for (const auto& r : runs)
        if (anew[r.tile] == 0)
            ++tileRunBegin[r.tile + 1];
    for (size_t t = 1; t < tileRunBegin.size(); ++t)
        tileRunBegin[t] += tileRunBegin[t - 1];
    tileRuns.assign (tileRunBegin.back(), 0);
    auto fill = tileRunBegin;
    for (uint32_t i = 0; i < (uint32_t) runs.size(); ++i)
        if (anew[runs[i].tile] == 0)
            tileRuns[fill[runs[i].tile]++] = i;
}

namespace
{
// One run's pixels: as measured plus each weight times its colour's move, per byte of a pixel.
void writeRun (uint8_t* out, const uint8_t* const* from, const int16_t* w, int length, const int* a, const int* b)
{
    for (int i = 0; i < length; ++i, out += 3, w += 2)
        for (size_t c = 0; c < 3; ++c)
            out[c] = clampByte (from[c][i] + movedBy (w, a, b, c));
}

#if defined(__SSE2__)
// writeRun over many runs, eight pixels at a time: each pair of weights times the pair of moves
// of its run's colours is one multiply-add. `pairMoves` holds, per pair of colours (5 x 5), the
// moves of the three bytes as 16-bit pairs.
__attribute__ ((target ("avx2"))) void writeRunsAvx2 (uint8_t* image, const DriftRun* runs, size_t count,
                                                      const uint8_t* const* channels, const int16_t* weights,
                                                      const uint8_t* anew, const uint8_t* skip, size_t skipSize,
                                                      const int32_t (*pairMoves)[3])
{
    // For each run, one madd multiplies eight interleaved weight pairs by the run's packed pair of
    // moves. This gives w0 * a + w1 * b as 32 bits per pixel, which is then rounded and shifted as
    // in movedBy.
    const auto rounding = _mm256_set1_epi32 (half);
    // Bytes of the three channels (eight each, side by side) in pixel order.
    const auto first = _mm_setr_epi8 (0, 8, -1, 1, 9, -1, 2, 10, -1, 3, 11, -1, 4, 12, -1, 5);
    const auto firstThird = _mm_setr_epi8 (-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const auto second = _mm_setr_epi8 (13, -1, 6, 14, -1, 7, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const auto secondThird = _mm_setr_epi8 (-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, -1, -1, -1, -1, -1, -1);
    for (size_t n = 0; n < count; ++n)
    {
        const auto& r = runs[n];
        // Tiles past the end of `skip` are written; an empty skip therefore writes every kept
        // tile.
        if (anew[r.tile] != 0 || (r.tile < skipSize && skip[r.tile] != 0))
            continue;
        // The low 16 bits of each entry hold colour 0's move and the high 16 bits hold colour 1's.
        // This matches the weight order in memory, so madd pairs each weight with its own colour.
        const auto* pair = pairMoves[r.colour[0] * 5 + r.colour[1]];
        const __m256i moves[3] = { _mm256_set1_epi32 (pair[0]), _mm256_set1_epi32 (pair[1]),
                                   _mm256_set1_epi32 (pair[2]) };
        auto* out = image + r.offset;
        for (int i = 0; i < r.length; i += 8)
        {
            const auto at = (size_t) r.first + (size_t) i;
            const auto pairs = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (weights + 2 * at));
            __m256i value[3];
            for (int c = 0; c < 3; ++c)
            {
                const auto measured =
                    _mm256_cvtepu8_epi32 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (channels[c] + at)));
                const auto moved =
                    _mm256_srai_epi32 (_mm256_add_epi32 (_mm256_madd_epi16 (pairs, moves[c]), rounding), weightShift);
                value[c] = _mm256_add_epi32 (measured, moved);
            }
            // To bytes held between 0 and 255: channels 0 and 1 in one register, 2 in another.
            const auto lanes01 = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (value[0], value[1]), 0xd8);
            const auto lanes2 = _mm256_permute4x64_epi64 (_mm256_packs_epi32 (value[2], value[2]), 0xd8);
            const auto bytes01 =
                _mm_packus_epi16 (_mm256_castsi256_si128 (lanes01), _mm256_extracti128_si256 (lanes01, 1));
            const auto bytes2 = _mm_packus_epi16 (_mm256_castsi256_si128 (lanes2), _mm256_castsi256_si128 (lanes2));
            // In a pshufb mask, a -1 entry writes zero, so OR-ing two shuffles merges the three
            // channels into eight RGB pixels: 16 bytes in `low` and 8 in `high`.
            const auto low = _mm_or_si128 (_mm_shuffle_epi8 (bytes01, first), _mm_shuffle_epi8 (bytes2, firstThird));
            const auto high = _mm_or_si128 (_mm_shuffle_epi8 (bytes01, second), _mm_shuffle_epi8 (bytes2, secondThird));
            // The last block of a run can hold fewer than eight pixels. It is written through
            // `block`, so only 3 * pixels bytes reach the image and the bytes after the run are
            // left untouched.
            const auto pixels = r.length - i;
            if (pixels >= 8)
            {
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + 3 * i), low);
                _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + 3 * i + 16), high);
                continue;
            }
            alignas (16) uint8_t block[32];
            _mm_store_si128 (reinterpret_cast<__m128i*> (block), low);
            _mm_store_si128 (reinterpret_cast<__m128i*> (block + 16), high);
            for (int k = 0; k < 3 * pixels; ++k)
                out[3 * i + k] = block[k];
        }
    }
}
#endif
} // namespace

// The image must have the measured size, the RGB format and the measured stride. Otherwise nothing
// is written.
void DriftLayer::apply (juce::Image& image, const AuroraColours& colours, const std::vector<uint8_t>& skip) const
{
    if (! kept || image.getWidth() != width || image.getHeight() != height || image.getFormat() != juce::Image::RGB)
        return;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    jassert (data.lineStride == lineStride);
    const auto moves = movesTo (colours);
#if defined(__SSE2__)
    if (useAvx2 && dsp::cpuHasAvx2())
    {
        // Moves lie in -255..255, so each fits in 16 bits. Casting through uint16_t keeps the
        // two's-complement bits, which madd then reads as signed.
        int32_t pairMoves[25][3];
        for (size_t a = 0; a < 5; ++a)
            for (size_t b = 0; b < 5; ++b)
                for (size_t c = 0; c < 3; ++c)
                    pairMoves[a * 5 + b][c] =
                        (int32_t) ((uint32_t) (uint16_t) moves[a][c] | ((uint32_t) (uint16_t) moves[b][c] << 16));
        const uint8_t* channels[3] = { channel[0].data(), channel[1].data(), channel[2].data() };
        writeRunsAvx2 (data.data, runs.data(), runs.size(), channels, weight.data(), anew.data(), skip.data(),
                       skip.size(), pairMoves);
        return;
    }
#endif
    // This scalar path writes the same values as the AVX2 path, one byte at a time through
    // writeRun.
    for (const auto& r : runs)
    {
        if (anew[r.tile] != 0 || (r.tile < skip.size() && skip[r.tile] != 0))
            continue;
        const uint8_t* from[3] = { channel[0].data() + r.first, channel[1].data() + r.first,
                                   channel[2].data() + r.first };
        writeRun (data.data + r.offset, from, weight.data() + 2 * (size_t) r.first, r.length, moves[r.colour[0]].data(),
                  moves[r.colour[1]].data());
    }
}

template <typename Visit>
bool DriftLayer::visitKept (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area,
                            Visit&& visit) const
{
    // Only runs listed for the tile are walked, so a tile drawn anew yields no visits and the
    // result is true.
    if (! kept || image.getWidth() != width || image.getHeight() != height || tile < 0 || tile >= across * down)
        return false;
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    const auto moves = movesTo (colours);
    for (auto i = tileRunBegin[(size_t) tile]; i < tileRunBegin[(size_t) tile + 1]; ++i)
    {
        const auto& r = runs[tileRuns[i]];
        // `offset` is y * lineStride + 3 * x with 3 * x below the stride, so division and
        // remainder recover the row and column.
        const auto y = (int) (r.offset / (uint32_t) lineStride), x0 = (int) (r.offset % (uint32_t) lineStride) / 3;
        const auto& a = moves[r.colour[0]];
        const auto& b = moves[r.colour[1]];
        for (int j = 0; j < r.length; ++j)
        {
            if (! area.contains (x0 + j, y))
                continue;
            const auto index = (size_t) r.first + (size_t) j;
            const auto* w = weight.data() + 2 * index;
            std::array<int, 3> moved {};
            for (size_t c = 0; c < 3; ++c)
                moved[c] = movedBy (w, a.data(), b.data(), c);
            if (! visit (index, data.data + r.offset + 3 * j, moved))
                return false;
        }
    }
    return true;
}

// A kept pixel follows when every byte the image shows is within `tolerance` of its measured byte
// plus its move, clamped to 0..255.
bool DriftLayer::follows (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area,
                          int tolerance) const
{
    return visitKept (image, colours, tile, area,
                      [&] (size_t index, const uint8_t* shown, const std::array<int, 3>& moved) {
                          for (size_t c = 0; c < 3; ++c)
                              if (std::abs (shown[c] - clampByte (channel[c][index] + moved[c])) > tolerance)
                                  return false;
                          return true;
                      });
}

// This stores the shown byte minus its move as the new measured byte, so a later apply at these
// colours reproduces what the image shows now. Results outside 0..255 are clamped, so their excess
// is lost.
void DriftLayer::rebase (const juce::Image& image, const AuroraColours& colours, int tile, juce::Rectangle<int> area)
{
    visitKept (image, colours, tile, area,
               [this] (size_t index, const uint8_t* shown, const std::array<int, 3>& moved) {
                   for (size_t c = 0; c < 3; ++c)
                       channel[c][index] = clampByte (shown[c] - moved[c]);
                   return true;
               });
}

// The prediction starts from a copy of the baseline, so pixels that are not kept stay at their
// baseline values. A tile is marked when any pixel differs by more than `tolerance` in any byte,
// and that includes pixels that are not kept. The index is rebuilt only if a tile was newly
// marked.
void DriftLayer::check (const juce::Image& drawn, const AuroraColours& colours, int tolerance)
{
    if (! kept || ! baseline.isValid() || drawn.getWidth() != width || drawn.getHeight() != height)
        return;
    auto predicted = baseline.createCopy();
    apply (predicted, colours, {});
    const juce::Image::BitmapData wanted (drawn, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData got (predicted, juce::Image::BitmapData::readOnly);
    bool changed = false;
    forEachDifference (wanted, got, width, height, [&] (int x, int y, const uint8_t* a, const uint8_t* b) {
        if (std::abs (a[0] - b[0]) > tolerance || std::abs (a[1] - b[1]) > tolerance
            || std::abs (a[2] - b[2]) > tolerance)
        {
            auto& flag = anew[(size_t) tileOfPixel (x, y)];
            changed = changed || flag == 0;
            flag = 1;
        }
    });
    if (changed)
        indexRuns();
}

// After this the baseline is invalid, so check returns early.
void DriftLayer::endMeasuring()
{
    baseline = {};
}

// The area is clipped to the image first, and an area fully outside gives an empty rectangle. For
// example, x = 10 with width 31 covers pixels 10..40, which is tile columns 0 to 40 / 16 = 2, so
// three columns.
juce::Rectangle<int> DriftLayer::tilesOf (juce::Rectangle<int> area) const
{
    area = area.getIntersection ({ 0, 0, width, height });
    if (area.isEmpty())
        return {};
    const auto x0 = area.getX() / tileSize, y0 = area.getY() / tileSize;
    const auto x1 = (area.getRight() - 1) / tileSize, y1 = (area.getBottom() - 1) / tileSize;
    return { x0, y0, x1 - x0 + 1, y1 - y0 + 1 };
}

} // namespace tulvex
