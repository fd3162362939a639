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

} // namespace tulvex
