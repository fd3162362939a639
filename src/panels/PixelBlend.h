#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulvex
{

// Blends `count` premultiplied ARGB pixels (no channel above alpha) over as many opaque RGB ones,
// with the renderer's own arithmetic (each channel: source + destination * (256 - alpha) / 256,
// rounded down), so the result matches drawing the one image over the other: a clear pixel leaves
// the target as it was, an opaque one replaces it. Four pixels at a time where the processor can.
void blendRow (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept;
// The same blend as processors without AVX2 run it (chosen by blendRow on those).
void blendRowWithoutAvx2 (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept;

} // namespace tulvex
