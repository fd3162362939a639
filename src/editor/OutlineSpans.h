#pragma once

#include <juce_graphics/juce_graphics.h>
#include <cstdint>
#include <vector>

namespace tulvex
{

// A rasterised outline kept between paints, packed row by row: the pixels and runs an EdgeTable
// hands its filler, in the order it hands them. A kept EdgeTable reserves room for many edges on
// every row, so a long cable's table spans megabytes that each refill drags through the cache;
// this holds only what the rows use and lets a fill visit only the rows it needs.
class OutlineSpans
{
public:
    explicit OutlineSpans (const juce::EdgeTable& table);

    juce::Rectangle<int> getBounds() const { return bounds; }

    // Hands the filler what the table would for the rows from `top` to `bottom` (exclusive).
    template <typename Filler>
    void iterateRows (int top, int bottom, Filler& filler) const noexcept
    {
        top = juce::jmax (top, bounds.getY());
        bottom = juce::jmin (bottom, bounds.getBottom());
        for (int y = top; y < bottom; ++y)
        {
            const auto row = (size_t) (y - bounds.getY());
            const auto from = rowStarts[row], to = rowStarts[row + 1];
            if (from == to)
                continue;
            filler.setEdgeTableYPos (y);
            for (auto i = from; i < to; ++i)
            {
                const auto& span = spans[i];
                if (span.width == 0)
                {
                    if (span.alpha >= 255)
                        filler.handleEdgeTablePixelFull (span.x);
                    else
                        filler.handleEdgeTablePixel (span.x, span.alpha);
                }
                else if (span.alpha >= 255)
                    filler.handleEdgeTableLineFull (span.x, span.width);
                else
                    filler.handleEdgeTableLine (span.x, span.width, span.alpha);
            }
        }
    }

    struct Span
    {
        int32_t x;
        int32_t width; // 0: a single pixel
        int32_t alpha; // 255: full
    };

private:
    juce::Rectangle<int> bounds;
    std::vector<uint32_t> rowStarts; // one per row and one past the last: indices into spans
    std::vector<Span> spans;
};

} // namespace tulvex
