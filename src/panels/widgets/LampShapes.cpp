/*
 * setShape builds edge tables for the lamp's shapes, clipped to the bounds it reaches in image
 * pixels. It records the filler calls of each shape except the glow, and keeps glow tables in four
 * slots used in turn. drawInto replays those recorded calls, and walks the current glow table,
 * through ClippedFill into a pixel rectangle. setShape must run before drawInto, and the caller
 * fills colours.
 */
#include "panels/widgets/LampShapes.h"

#include <limits>

namespace tulvex
{

namespace
{
juce::Path ellipse (juce::Rectangle<float> area)
{
    juce::Path p;
    p.addEllipse (area);
    return p;
}

// The renderer's filler, kept to one rectangle of the image.
struct ClippedFill
{
    juce::RenderingHelpers::EdgeTableFillers::SolidColour<juce::PixelRGB, false> fill;
    juce::Rectangle<int> area;
    juce::Point<int> at; // the image pixel the filler's pixel (0, 0) stands for
    // Set by each row change, so calls on rows outside the area are dropped.
    bool rowInside = false;

    void setEdgeTableYPos (int y) noexcept
    {
        // Rows outside the area are not passed on, and every handler below checks rowInside before
        // filling.
        rowInside = y >= area.getY() && y < area.getBottom();
        if (rowInside)
            fill.setEdgeTableYPos (y - at.y);
    }

    void handleEdgeTablePixel (int x, int alpha) noexcept
    {
        if (rowInside && x >= area.getX() && x < area.getRight())
            fill.handleEdgeTablePixel (x - at.x, alpha);
    }

    void handleEdgeTablePixelFull (int x) noexcept
    {
        if (rowInside && x >= area.getX() && x < area.getRight())
            fill.handleEdgeTablePixelFull (x - at.x);
    }

    void handleEdgeTableLine (int x, int width, int alpha) noexcept
    {
        if (clipRun (x, width))
            fill.handleEdgeTableLine (x - at.x, width, alpha);
    }

    void handleEdgeTableLineFull (int x, int width) noexcept
    {
        if (clipRun (x, width))
            fill.handleEdgeTableLineFull (x - at.x, width);
    }

    // Trims a run to the area. For example, with the area spanning x 10..20, a run at x 5 of width
    // 10 becomes x 10 of width 5. A run at x 25 ends with a negative width and is rejected.
    bool clipRun (int& x, int& width) const noexcept
    {
        if (! rowInside)
            return false;
        const auto left = juce::jmax (x, area.getX());
        const auto right = juce::jmin (x + width, area.getRight());
        x = left;
        width = right - left;
        return width > 0;
    }
};
} // namespace

// Records each callback in order, with its row. The full variants are stored with alpha 255, and
// replay sends them back through the full handlers.
struct LampShapes::CallRecorder
{
    std::vector<FillCall>& calls;
    int y = 0;

    void setEdgeTableYPos (int newY) noexcept { y = newY; }
    void handleEdgeTablePixel (int x, int alpha) { calls.push_back ({ y, x, 1, alpha, FillCall::pixel }); }
    void handleEdgeTablePixelFull (int x) { calls.push_back ({ y, x, 1, 255, FillCall::pixelFull }); }
    void handleEdgeTableLine (int x, int width, int alpha) { calls.push_back ({ y, x, width, alpha, FillCall::line }); }
    void handleEdgeTableLineFull (int x, int width) { calls.push_back ({ y, x, width, 255, FillCall::lineFull }); }
};

void LampShapes::setShape (juce::Rectangle<float> lamp, float glowReach, const juce::AffineTransform& transform)
{
    const auto edgeTable = [&] (std::optional<juce::EdgeTable>& table, const juce::Path& path) {
        // Every table covers only the current bounds. A glow built in a later call therefore uses
        // the bounds of the last shape change.
        table.emplace (bounds, path, transform);
        ++tableBuilds;
    };
    // Tables are rebuilt only on first use or when the lamp rectangle or transform changes, so a
    // level change alone keeps them.
    if (! tables[body].has_value() || lamp != lampShape || transform != shapeTransform)
    {
        lampShape = lamp;
        shapeTransform = transform;
        // Kept glows were built for the old bounds and transform, so they are dropped.
        for (auto& kept : glows)
            kept.table.reset();
        // The glow grows at most 4.5 units past the lamp (at full level).
        bounds = lamp.expanded (5.0f).transformedBy (transform).getSmallestIntegerContainer().expanded (1);
        const auto inner = lamp.reduced (1.6f);
        // The face is a square of side width minus 3.2 from the inset corner, clamped at 0. A
        // 10-unit lamp gets a 6.8-unit face.
        const auto side = juce::jmax (lamp.getWidth() - 3.2f, 0.0f);
        edgeTable (tables[body], ellipse (lamp));
        edgeTable (tables[face], ellipse ({ inner.getX(), inner.getY(), side, side }));
        edgeTable (tables[highlight],
                   ellipse ({ inner.getX() + 0.22f * side, inner.getY() + 0.15f * side, 0.3f * side, 0.22f * side }));
        // A circle's ring as the renderer draws it: the two circles half a line apart, even-odd.
        juce::Path ring;
        ring.addEllipse (lamp.expanded (0.5f));
        ring.addEllipse (lamp.reduced (0.5f));
        ring.setUsingNonZeroWinding (false);
        edgeTable (tables[rim], ring);
        // The glow's slot in tables stays empty, so its calls are only cleared.
        for (size_t t = 0; t < tables.size(); ++t)
        {
            keptCalls[t].clear();
            if (t != glow && tables[t].has_value())
            {
                CallRecorder recorder { keptCalls[t] };
                tables[t]->iterate (recorder);
            }
        }
    }
    // The value stays -1 when there is no glow, and drawInto then skips that shape.
    glowShown = -1;
    // A reach of 0 or less gives an empty rectangle, which means no glow.
    const auto grown = glowReach > 0.0f ? lamp.expanded (glowReach) : juce::Rectangle<float>();
    if (grown.isEmpty())
        return;
    // A kept glow is reused only on an exact rectangle match, and only if its table was built
    // since the last shape change.
    for (size_t i = 0; i < glows.size(); ++i)
        if (glows[i].table.has_value() && glows[i].shape == grown)
        {
            glowShown = (int) i;
            return;
        }
    // The slots are used round-robin, so the fifth different glow overwrites the first.
    glowShown = nextGlow;
    nextGlow = (nextGlow + 1) % (int) glows.size();
    auto& kept = glows[(size_t) glowShown];
    kept.shape = grown;
    edgeTable (kept.table, ellipse (grown));
}

void LampShapes::drawInto (const juce::Image::BitmapData& target, juce::Rectangle<int> area, juce::Point<int> at) const
{
    jassert (target.pixelFormat == juce::Image::RGB);
    // The area is clipped to the lamp's reach and to the target's pixels, shifted by at into image
    // coordinates.
    area = area.getIntersection (bounds).getIntersection (juce::Rectangle<int> (target.width, target.height) + at);
    if (area.isEmpty())
        return;
    for (size_t s = 0; s < tables.size(); ++s)
    {
        // A fresh filler for each shape starts with rowInside false and takes that shape's colour.
        ClippedFill filler { { target, colours[s].getPixelARGB() }, area, at };
        if (s == glow)
        {
            if (glowShown >= 0)
                glows[(size_t) glowShown].table->iterate (filler);
            continue;
        }
        // The minimum int differs from any recorded row, so the first call always sets the row.
        auto row = std::numeric_limits<int>::min();
        for (const auto& call : keptCalls[s])
        {
            if (call.y != row)
                filler.setEdgeTableYPos (row = call.y);
            // Calls on rows outside the area are skipped before any test on x.
            if (! filler.rowInside)
                continue;
            switch (call.kind)
            {
                case FillCall::pixel: filler.handleEdgeTablePixel (call.x, call.alpha); break;
                case FillCall::pixelFull: filler.handleEdgeTablePixelFull (call.x); break;
                case FillCall::line: filler.handleEdgeTableLine (call.x, call.width, call.alpha); break;
                case FillCall::lineFull: filler.handleEdgeTableLineFull (call.x, call.width); break;
            }
        }
    }
}

} // namespace tulvex
