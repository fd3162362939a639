#include "editor/OutlineSpans.h"

namespace tulvex
{
namespace
{
// Writes down what the table hands a filler.
struct Recorder
{
    std::vector<uint32_t>& rowStarts;
    std::vector<OutlineSpans::Span>& spans;
    int top;

    void setEdgeTableYPos (int y) noexcept
    {
        // Rows the table skips (empty ones) start and end where the next row starts.
        while ((int) rowStarts.size() <= y - top)
            rowStarts.push_back ((uint32_t) spans.size());
    }
    void handleEdgeTablePixel (int x, int alpha) { spans.push_back ({ x, 0, alpha }); }
    void handleEdgeTablePixelFull (int x) { spans.push_back ({ x, 0, 255 }); }
    void handleEdgeTableLine (int x, int width, int alpha) { spans.push_back ({ x, width, alpha }); }
    void handleEdgeTableLineFull (int x, int width) { spans.push_back ({ x, width, 255 }); }
};
} // namespace

OutlineSpans::OutlineSpans (const juce::EdgeTable& table) : bounds (table.getMaximumBounds())
{
    rowStarts.reserve ((size_t) bounds.getHeight() + 1);
    Recorder recorder { rowStarts, spans, bounds.getY() };
    table.iterate (recorder);
    while ((int) rowStarts.size() <= bounds.getHeight())
        rowStarts.push_back ((uint32_t) spans.size());
    spans.shrink_to_fit();
}

} // namespace tulvex
