#pragma once

#include <juce_graphics/juce_graphics.h>
#include <utility>

namespace tulvex
{

// Blends `count` premultiplied ARGB pixels (no channel above alpha) over as many opaque RGB ones,
// with the renderer's own arithmetic (each channel: source + destination * (256 - alpha) / 256,
// rounded down), so the result matches drawing the one image over the other: a clear pixel leaves
// the target as it was, an opaque one replaces it. Four pixels at a time where the processor can.
void blendRow (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept;
// The same blend as processors without AVX2 run it (chosen by blendRow on those).
void blendRowWithoutAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept;

// A row's spans of pixels (first, one past the last; in order, apart), each cut to [left, right)
// and blended as blendRow blends it: one call for a row of many short spans. `from` and `to` point
// at the row's pixel 0. A span may hold clear pixels: they leave the target as it was.
using PixelSpan = std::pair<int, int>;
void blendRowSpans (const juce::PixelARGB* from, juce::PixelRGB* to, const PixelSpan* spans, int count, int left,
                    int right) noexcept;
// The same as processors without AVX2 run it.
void blendRowSpansWithoutAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to, const PixelSpan* spans, int count,
                               int left, int right) noexcept;

} // namespace tulvex
