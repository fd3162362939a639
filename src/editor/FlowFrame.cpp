#include "editor/FlowFrame.h"

#include "panels/PixelGrid.h"

#include <algorithm>

namespace tulvex
{

// Rasterises marks straight into the squares being brought up to date.
class FlowFrame::Marks : public MarkTarget
{
public:
    explicit Marks (FlowFrame& f) : frame (f), pixels (f.image, juce::Image::BitmapData::readWrite) {}

    float pixelScale() const override { return frame.scale; }
    bool wants (juce::Rectangle<float> area) const override
    {
        return frame.touchesRefreshing ((area * frame.scale).getSmallestIntegerContainer().expanded (1));
    }

    void strokeRound (const juce::Point<float>* points, int count, float width, juce::Colour colour,
                      MarkRaster::Kept* keep) override
    {
        if (! kept (keep))
        {
            auto& scaled = frame.scaledPoints;
            scaled.clear();
            for (int i = 0; i < count; ++i)
                scaled.push_back (points[i] * frame.scale);
            frame.raster.clear();
            frame.raster.addRoundStroke (scaled.data(), count, width * frame.scale);
        }
        fill (colour, keep);
    }

    void strokeChevron (const std::array<juce::Point<float>, 3>& points, float width, juce::Colour colour,
                        MarkRaster::Kept* keep) override
    {
        if (! kept (keep))
        {
            frame.raster.clear();
            frame.raster.addChevron ({ points[0] * frame.scale, points[1] * frame.scale, points[2] * frame.scale },
                                     width * frame.scale);
        }
        fill (colour, keep);
    }

    void strokeArc (juce::Point<float> centre, float radius, float from, float to, float width,
                    juce::Colour colour) override
    {
        frame.raster.clear();
        frame.raster.addArc (centre * frame.scale, radius * frame.scale, from, to, width * frame.scale);
        fill (colour);
    }

private:
    // A kept rasterisation made for a frame of another size or scale is made again: it must cover
    // the mark's pixels and no pixel outside the frame.
    bool kept (const MarkRaster::Kept* keep) const
    {
        return keep != nullptr && keep->fits (pixels.width, pixels.height, frame.scale);
    }

    void fill (juce::Colour colour, MarkRaster::Kept* keep = nullptr)
    {
        const MarkRaster::Squares squares { frame.refreshing.data(), frame.columns, frame.rows };
        if (keep == nullptr)
        {
            frame.raster.fill (pixels, colour.getPixelARGB(), squares);
            return;
        }
        if (! kept (keep))
            frame.raster.keep (*keep, pixels.width, pixels.height, frame.scale);
        MarkRaster::fill (*keep, pixels, colour.getPixelARGB(), squares);
    }

    FlowFrame& frame;
    juce::Image::BitmapData pixels;
};

namespace
{
// Passes on only the pixels that lie in squares being brought up to date.
template <typename Filler>
struct SquareMask
{
    Filler& inner;
    const uint8_t* squares; // the frame's flags, row by row
    int columns;
    const uint8_t* row = nullptr;

    void setEdgeTableYPos (int y) noexcept
    {
        row = squares + (size_t) (y / FlowFrame::tile * columns);
        inner.setEdgeTableYPos (y);
    }
    bool on (int x) const noexcept { return row[x / FlowFrame::tile] != 0; }
    void handleEdgeTablePixel (int x, int alpha) noexcept
    {
        if (on (x))
            inner.handleEdgeTablePixel (x, alpha);
    }
    void handleEdgeTablePixelFull (int x) noexcept
    {
        if (on (x))
            inner.handleEdgeTablePixelFull (x);
    }
    template <typename Span>
    void forSpans (int x, int width, Span&& span) noexcept
    {
        const auto end = x + width;
        while (x < end)
        {
            auto next = std::min (end, (x / FlowFrame::tile + 1) * FlowFrame::tile);
            if (! on (x))
            {
                x = next;
                continue;
            }
            while (next < end && on (next))
                next = std::min (end, (next / FlowFrame::tile + 1) * FlowFrame::tile);
            span (x, next - x);
            x = next;
        }
    }
    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        forSpans (x, width, [&] (int from, int w) { inner.handleEdgeTableLine (from, w, alpha); });
    }
    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        forSpans (x, width, [&] (int from, int w) { inner.handleEdgeTableLineFull (from, w); });
    }
};
} // namespace

void FlowFrame::fit (int width, int height, float newScale)
{
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height && scale == newScale)
        return;
    image =
        juce::Image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    scale = newScale;
    columns = (image.getWidth() + tile - 1) / tile;
    rows = (image.getHeight() + tile - 1) / tile;
    stale.assign ((size_t) (columns * rows), 1);
    refreshing.assign (stale.size(), 0);
}

juce::Rectangle<int> FlowFrame::tilesOf (juce::Rectangle<int> area) const
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (
        area.getX() / tile, area.getY() / tile, (area.getRight() - 1) / tile + 1, (area.getBottom() - 1) / tile + 1);
}

void FlowFrame::invalidate (juce::Rectangle<int> area)
{
    const auto squares = tilesOf (area);
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        std::fill_n (stale.begin() + y * columns + squares.getX(), squares.getWidth(), (uint8_t) 1);
}

void FlowFrame::invalidateAll()
{
    std::fill (stale.begin(), stale.end(), (uint8_t) 1);
}

juce::Rectangle<int> FlowFrame::squareBounds (juce::Rectangle<int> area) const
{
    return (tilesOf (area) * tile).getIntersection (image.getBounds());
}

bool FlowFrame::touchesRefreshing (juce::Rectangle<int> area) const
{
    const auto squares = tilesOf (area);
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
            if (refreshing[(size_t) (y * columns + x)] != 0)
                return true;
    return false;
}

template <typename Filler>
void FlowFrame::fillMasked (const juce::EdgeTable& table, Filler& filler) const
{
    SquareMask<Filler> masked { filler, refreshing.data(), columns };
    table.iterate (masked);
}

void FlowFrame::refresh (juce::Rectangle<int> area, const juce::Image& under,
                         const std::function<void (MarkTarget&)>& drawOver)
{
    const auto squares = tilesOf (area);
    auto any = false;
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
        {
            const auto i = (size_t) (y * columns + x);
            refreshing[i] = stale[i];
            any = any || stale[i] != 0;
        }
    if (! any)
        return;

    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
        {
            if (refreshing[(size_t) (y * columns + x)] == 0)
                continue;
            auto end = x;
            while (end < squares.getRight() && refreshing[(size_t) (y * columns + end)] != 0)
                ++end;
            const auto run =
                juce::Rectangle<int> (x * tile, y * tile, (end - x) * tile, tile).getIntersection (image.getBounds());
            copyPixels (under, run.getPosition(), image, run);
            x = end;
        }

    {
        Marks marks (*this);
        drawOver (marks);
    }

    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
        {
            const auto i = (size_t) (y * columns + x);
            if (refreshing[i] != 0)
                stale[i] = refreshing[i] = 0;
        }
}

void FlowFrame::blendOver (const juce::Image& layer, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds()).getIntersection (layer.getBounds());
    if (area.isEmpty() || ! touchesRefreshing (area))
        return;
    const juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (layer, juce::Image::BitmapData::readOnly);
    juce::RenderingHelpers::EdgeTableFillers::ImageFill<juce::PixelRGB, juce::PixelARGB, false> filler (to, from, 255,
                                                                                                        0, 0);
    fillMasked (juce::EdgeTable (area), filler);
}

} // namespace tulvex
