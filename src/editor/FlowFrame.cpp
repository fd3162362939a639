/*
 * Keeps the overlay's device-pixel picture up to date square by square, with one byte flag per
 * square in the vectors stale, refreshing, marked and underKept. The invalidate calls set stale,
 * plus marked where marks changed or underKept cleared where the picture under them changed. A
 * refresh copies stale into refreshing for its area, then puts what lies under the marks back,
 * either drawn through drawUnder or copied from the kept `under` image. drawOver then rasterises
 * marks through the nested Marks target, and blendOver can add layers; both write only into
 * refreshing squares. Refreshing is zero outside a refresh, so Marks and blendOver only have an
 * effect while drawOver runs.
 */
#include "editor/FlowFrame.h"

#include "panels/PixelBlend.h"
#include "panels/PixelGrid.h"

#include <algorithm>

namespace tulvex
{

// Rasterises marks straight into the squares being brought up to date.
class FlowFrame::Marks : public MarkTarget
{
public:
    // The read-write BitmapData is held for as long as this object lives, which is why refresh
    // builds it in its own scope and lets it go as soon as drawOver returns.
    explicit Marks (FlowFrame& f) : frame (f), pixels (f.image, juce::Image::BitmapData::readWrite) {}

    float pixelScale() const override { return frame.scale; }
    bool wants (juce::Rectangle<float> area) const override
    {
        // Scales to device pixels and grows the box by one pixel, so antialiased edges at its
        // border still count; an area touching no refreshing square can be skipped by the caller.
        return frame.touchesRefreshing ((area * frame.scale).getSmallestIntegerContainer().expanded (1));
    }

    void strokeRound (const juce::Point<float>* points, int count, float width, juce::Colour colour,
                      MarkRaster::Kept* keep) override
    {
        // A wide stroke is kept as distances, which serve the nearby widths a wavering strength
        // moves it through. One drawn afresh takes the same way, so the two look the same.
        const auto radius = 0.5f * width * frame.scale;
        // Example: width 3 at scale 2 gives radius 3. Radii at or above halfDiagonal take the
        // kept-distance path below, whether or not a keep was given.
        const auto wide = radius >= MarkRaster::halfDiagonal;
        if (wide && keep != nullptr && kept (keep) && keep->serves (radius))
        {
            // The keep fits this frame and covers this radius, so the stroke is filled from it
            // without rasterising again.
            MarkRaster::fill (*keep, pixels, colour.getPixelARGB(), squares(), radius);
            return;
        }
        auto& scaled = frame.scaledPoints;
        scaled.clear();
        for (int i = 0; i < count; ++i)
            scaled.push_back (points[i] * frame.scale);
        frame.raster.clear();
        frame.raster.addRoundStroke (scaled.data(), count, width * frame.scale);
        if (wide)
        {
            // Without a keep the scratch `fresh` is used, so a wide stroke looks the same kept or
            // not. A given keep is built with Kept::spare added to the radius, so later slightly
            // wider strokes can still be served by it.
            auto& target = keep != nullptr ? *keep : frame.fresh;
            frame.raster.keepRound (target, pixels.width, pixels.height, frame.scale,
                                    keep != nullptr ? radius + MarkRaster::Kept::spare : radius);
            MarkRaster::fill (target, pixels, colour.getPixelARGB(), squares(), radius);
            return;
        }
        // A thin stroke is filled straight from the raster just built.
        fill (colour);
    }

    void strokeChevron (const std::array<juce::Point<float>, 3>& points, float width, juce::Colour colour,
                        MarkRaster::Kept* keep) override
    {
        // When the keep fits, the raster is not rebuilt; fill then draws from the keep alone.
        if (! kept (keep))
        {
            frame.raster.clear();
            frame.raster.addChevron ({ points[0] * frame.scale, points[1] * frame.scale, points[2] * frame.scale },
                                     width * frame.scale);
        }
        fill (colour, keep);
    }

    void strokeArc (juce::Point<float> centre, float radius, float from, float to, float width, juce::Colour colour,
                    MarkRaster::Kept* keep) override
    {
        if (! kept (keep))
        {
            frame.raster.clear();
            frame.raster.addArc (centre * frame.scale, radius * frame.scale, from, to, width * frame.scale);
        }
        fill (colour, keep);
    }

private:
    // A kept rasterisation made for a frame of another size or scale is made again: it must cover
    // the mark's pixels and no pixel outside the frame.
    bool kept (const MarkRaster::Kept* keep) const
    {
        // A null keep counts as not kept.
        return keep != nullptr && keep->fits (pixels.width, pixels.height, frame.scale);
    }

    MarkRaster::Squares squares() const { return { frame.refreshing.data(), frame.columns, frame.rows }; }

    void fill (juce::Colour colour, MarkRaster::Kept* keep = nullptr)
    {
        if (keep == nullptr)
        {
            frame.raster.fill (pixels, colour.getPixelARGB(), squares());
            return;
        }
        // The raster was rebuilt just above in exactly this case, so the keep is remade from the
        // current shape before it is filled.
        if (! kept (keep))
            frame.raster.keep (*keep, pixels.width, pixels.height, frame.scale);
        MarkRaster::fill (*keep, pixels, colour.getPixelARGB(), squares());
    }

    FlowFrame& frame;
    juce::Image::BitmapData pixels;
};

// Returns early when nothing changed; otherwise the image and every flag start over, with all
// squares stale and no kept copy of the underlying picture. Sizes of zero still give a 1x1 image.
void FlowFrame::fit (int width, int height, float newScale)
{
    if (image.isValid() && image.getWidth() == width && image.getHeight() == height && scale == newScale)
        return;
    image =
        juce::Image (juce::Image::RGB, juce::jmax (1, width), juce::jmax (1, height), false, juce::SoftwareImageType());
    under = {};
    scale = newScale;
    // Rounds up, so a partial square at the right or bottom edge still gets its own flag.
    columns = (image.getWidth() + tile - 1) / tile;
    rows = (image.getHeight() + tile - 1) / tile;
    stale.assign ((size_t) (columns * rows), 1);
    refreshing.assign (stale.size(), 0);
    marked.assign (stale.size(), 0);
    underKept.assign (stale.size(), 0);
}

// Returns a half-open range of squares. Example: an area from x 0 to tile+1 gives (tile)/tile+1 =
// 2 columns.
juce::Rectangle<int> FlowFrame::tilesOf (juce::Rectangle<int> area) const
{
    area = area.getIntersection (image.getBounds());
    if (area.isEmpty())
        return {};
    return juce::Rectangle<int>::leftTopRightBottom (
        area.getX() / tile, area.getY() / tile, (area.getRight() - 1) / tile + 1, (area.getBottom() - 1) / tile + 1);
}

// Leaves underKept as it is: the kept copy of the underlying picture is still right, and only the
// marks must be drawn again.
void FlowFrame::invalidate (juce::Rectangle<int> area)
{
    const auto squares = tilesOf (area);
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
    {
        const auto first = (std::ptrdiff_t) (y * columns + squares.getX());
        std::fill_n (stale.begin() + first, squares.getWidth(), (uint8_t) 1);
        std::fill_n (marked.begin() + first, squares.getWidth(), (uint8_t) 1);
    }
}

void FlowFrame::invalidate (const ChangedSquares& changed)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            if (changed.marked (x, y))
                stale[(size_t) (y * columns + x)] = marked[(size_t) (y * columns + x)] = 1;
}

// Clearing underKept makes the next refresh draw the underlying picture afresh instead of copying
// the outdated kept one.
void FlowFrame::invalidateUnder (juce::Rectangle<int> area)
{
    const auto squares = tilesOf (area);
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
    {
        const auto first = (std::ptrdiff_t) (y * columns + squares.getX());
        std::fill_n (stale.begin() + first, squares.getWidth(), (uint8_t) 1);
        std::fill_n (underKept.begin() + first, squares.getWidth(), (uint8_t) 0);
    }
}

void FlowFrame::invalidateAll()
{
    // The marks may lie elsewhere from now on.
    std::fill (stale.begin(), stale.end(), (uint8_t) 1);
    // underKept is left alone, so squares that keep a copy are still restored from it; only marked
    // is reset.
    std::fill (marked.begin(), marked.end(), (uint8_t) 0);
}

juce::Rectangle<int> FlowFrame::squareBounds (juce::Rectangle<int> area) const
{
    // Whole squares, trimmed where the last column or row overhangs the image.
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

void FlowFrame::refresh (juce::Rectangle<int> area, const DrawUnder& drawUnder,
                         const std::function<void (MarkTarget&)>& drawOver)
{
    const auto squares = tilesOf (area);
    auto any = false;
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
        {
            const auto i = (size_t) (y * columns + x);
            // Squares outside `area` keep refreshing at zero, so Marks and blendOver leave them
            // untouched.
            refreshing[i] = stale[i];
            any = any || stale[i] != 0;
            squaresRefreshed += stale[i] != 0 ? 1 : 0;
        }
    // With nothing stale, neither drawUnder nor drawOver is called.
    if (! any)
        return;

    // What lies under the marks is drawn again, straight into the frame, only where it changed;
    // where marks move, the next ticks refresh the squares again, so it is kept apart there too.
    juce::RectangleList<int> drawn, kept, copied;
    // Joins neighbouring wanted squares of one row into a single rectangle, so each row costs as
    // few rectangles as possible.
    const auto addRuns = [this, &squares] (juce::RectangleList<int>& list, auto&& wanted) {
        for (int y = squares.getY(); y < squares.getBottom(); ++y)
            for (int x = squares.getX(); x < squares.getRight();)
            {
                if (! wanted ((size_t) (y * columns + x)))
                {
                    ++x;
                    continue;
                }
                auto end = x + 1;
                while (end < squares.getRight() && wanted ((size_t) (y * columns + end)))
                    ++end;
                list.addWithoutMerging (juce::Rectangle<int> (x * tile, y * tile, (end - x) * tile, tile)
                                            .getIntersection (image.getBounds()));
                x = end;
            }
    };
    // drawn: squares with no kept copy. kept: those of them whose marks changed, which are saved
    // to `under`. copied: squares restored from `under`.
    addRuns (drawn, [this] (size_t i) { return refreshing[i] != 0 && underKept[i] == 0; });
    addRuns (kept, [this] (size_t i) { return refreshing[i] != 0 && underKept[i] == 0 && marked[i] != 0; });
    addRuns (copied, [this] (size_t i) { return refreshing[i] != 0 && underKept[i] != 0; });
    for (const auto& run : drawn)
        squaresDrawnUnder += (run.getWidth() + tile - 1) / tile;

    if (! drawn.isEmpty())
        drawUnder (image, drawn);
    // `under` is made lazily, and again after fit changes the frame size.
    if (! kept.isEmpty() && under.getBounds() != image.getBounds())
        under = juce::Image (juce::Image::RGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    // Saved after drawUnder and before drawOver, so `under` holds the picture without any marks.
    for (const auto& run : kept)
        copyPixels (image, run.getPosition(), under, run);
    for (const auto& run : copied)
        copyPixels (under, run.getPosition(), image, run);

    {
        // The scope releases the BitmapData before the flags are cleared below.
        Marks marks (*this);
        drawOver (marks);
    }

    for (int y = squares.getY(); y < squares.getBottom(); ++y)
        for (int x = squares.getX(); x < squares.getRight(); ++x)
        {
            const auto i = (size_t) (y * columns + x);
            if (refreshing[i] == 0)
                continue;
            // A square whose marks changed keeps its copy from now on, so the following ticks copy
            // it back instead of drawing under again.
            underKept[i] = underKept[i] != 0 || marked[i] != 0 ? 1 : 0;
            stale[i] = refreshing[i] = 0;
        }
}

void FlowFrame::refresh (juce::Rectangle<int> area, const juce::Image& picture,
                         const std::function<void (MarkTarget&)>& drawOver)
{
    const auto squares = tilesOf (area);
    for (int y = squares.getY(); y < squares.getBottom(); ++y)
    {
        const auto first = (std::ptrdiff_t) (y * columns + squares.getX());
        // Nothing from `picture` is kept, so every square in the area is copied from it, and no
        // copy is saved to `under`.
        std::fill_n (underKept.begin() + first, squares.getWidth(), (uint8_t) 0);
        std::fill_n (marked.begin() + first, squares.getWidth(), (uint8_t) 0);
    }
    refresh (
        area,
        [&picture] (juce::Image& target, const juce::RectangleList<int>& runs) {
            for (const auto& run : runs)
                copyPixels (picture, run.getPosition(), target, run);
        },
        drawOver);
}

void FlowFrame::blendOver (const juce::Image& layer, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds()).getIntersection (layer.getBounds());
    if (area.isEmpty() || ! touchesRefreshing (area))
        return;
    const juce::Image::BitmapData to (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (layer, juce::Image::BitmapData::readOnly);
    // Only a 3-byte RGB frame and a 4-byte ARGB layer are handled; any other layout returns
    // without blending.
    if (to.pixelStride != 3 || from.pixelStride != 4)
        return;
    // Row by row over the runs of squares being brought up to date, as the renderer blends an
    // image at full opacity; the runs are found once per row of squares.
    const auto squares = tilesOf (area);
    for (int row = squares.getY(); row < squares.getBottom(); ++row)
    {
        const auto* flags = refreshing.data() + (size_t) (row * columns);
        // Clips this row of squares to the area's top and bottom, since the area may cut through
        // squares.
        const auto top = juce::jmax (area.getY(), row * tile), bottom = juce::jmin (area.getBottom(), (row + 1) * tile);
        for (int x = squares.getX(); x < squares.getRight();)
        {
            if (flags[x] == 0)
            {
                ++x;
                continue;
            }
            auto end = x + 1;
            while (end < squares.getRight() && flags[end] != 0)
                ++end;
            // The run's left and right are clipped to the area in the same way.
            const auto left = juce::jmax (area.getX(), x * tile), right = juce::jmin (area.getRight(), end * tile);
            for (int y = top; y < bottom; ++y)
                blendRow (reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y)) + left,
                          reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y)) + left, right - left);
            x = end;
        }
    }
}

} // namespace tulvex
