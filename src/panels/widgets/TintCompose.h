#pragma once

#include <juce_graphics/juce_graphics.h>
#include <array>
#include <utility>

namespace tulvex
{

// A set of opaque tints as the weights that compose a kept picture's parts (one drawn with every
// tint black, one per tint drawn with that tint white) into the picture with those tints.
struct TintWeights
{
    static constexpr int maxTints = 3;
    TintWeights (const std::array<juce::Colour, maxTints>& tints, int numTints);

    int numTints;
    // Per tint, its channels in the order of a pixel's bytes (premultiplied ARGB).
    std::array<std::array<int, 4>, maxTints> weight {};
    // The same for 16-bit lanes, per channel: (255 - the weights, first weight), (second, third).
    alignas (16) juce::int16 first[8] {}, second[8] {};
};

// Rows of the white parts, one per tint.
using WhiteRows = std::array<const juce::uint8*, TintWeights::maxTints>;

// Composes `count` pixels from a row of the black part and the white parts' rows: each colour
// channel black * 255 + the sum of (white - black) * tint, plus 127, over 255 rounded down, held
// between 0 and the black part's alpha, which the pixel keeps. AVX2 where `avx2` and the
// processor has it, else four pixels at a time.
void composeRow (juce::uint8* out, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                 int count, bool avx2) noexcept;

// Composes as composeRow and blends the result over `to` as blendRow would blend it, in one pass
// without keeping the composed pixels. A fully clear pixel leaves the target as it was.
void composeRowOver (juce::PixelRGB* to, const juce::uint8* black, const WhiteRows& white, const TintWeights& tints,
                     int count, bool avx2) noexcept;

// A kept picture's parts (premultiplied ARGB, one line stride) with, per row, runs of pixels that
// hold every pixel that shows: spans[rowSpans[y]] up to spans[rowSpans[y + 1]] for row y.
struct KeptParts
{
    const juce::uint8* black = nullptr;
    WhiteRows white {};
    int lineStride = 0, width = 0;
    const std::pair<int, int>* spans = nullptr;
    const int* rowSpans = nullptr;
};

// Composes the picture's pixels in `area` (its coordinates) over an RGB image, as composeRowOver
// does row by row; the picture's pixel (0, 0) lands on `to`'s pixel `at`, and the area lies
// within the image there.
void composePictureOver (const juce::Image::BitmapData& to, juce::Point<int> at, const KeptParts& parts,
                         juce::Rectangle<int> area, const TintWeights& tints, bool avx2) noexcept;

} // namespace tulvex
