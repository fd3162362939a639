#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>

namespace tulvex
{

PixelGrid activePixelGrid;

std::optional<juce::Point<float>> PixelGrid::originOf (const juce::Component& child) const
{
    if (layer == nullptr || scale <= 0.0f)
        return std::nullopt;
    juce::Point<int> position;
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return std::nullopt;
        position += c->getPosition();
    }
    return position.toFloat() * scale;
}

std::optional<PixelGrid::DirectArea> PixelGrid::directAreaOf (const juce::Graphics& g,
                                                              const juce::Component& child) const
{
    if (target == nullptr || targetArea == nullptr || context != &g.getInternalContext() || scale <= 0.0f
        || target->getFormat() != juce::Image::RGB)
        return std::nullopt;
    // The child's clip in the layer's coordinates.
    auto clip = g.getClipBounds();
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return std::nullopt;
        clip = clip.getIntersection (c->getLocalBounds()) + c->getPosition();
    }
    // Under a scale the renderer clips a component to the whole pixels its bounds touch. An edge
    // that lands on a pixel boundary may round either way in its arithmetic: the pixel beside it
    // is left to the renderer.
    constexpr float nearEdge = 1.0e-3f;
    const auto pixels = [&] (float slack) {
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::floor ((float) clip.getX() * scale + slack),
                                                         (int) std::floor ((float) clip.getY() * scale + slack),
                                                         (int) std::ceil ((float) clip.getRight() * scale - slack),
                                                         (int) std::ceil ((float) clip.getBottom() * scale - slack))
            .getIntersection (target->getBounds());
    };
    const auto covered = pixels (nearEdge);
    DirectArea area;
    if (targetArea->getNumRectangles() == 1)
    {
        // One box being drawn, as the rack's layer draws: no lists copied to be cut down.
        const auto box = targetArea->getRectangle (0);
        area.whole.addWithoutMerging (box.getIntersection (covered));
        const auto touched = box.getIntersection (pixels (-nearEdge));
        if (touched != box.getIntersection (covered))
        {
            area.edges.addWithoutMerging (touched);
            area.edges.subtract (covered);
        }
        return area;
    }
    area.whole = *targetArea;
    area.edges = *targetArea;
    area.whole.clipTo (covered);
    area.edges.clipTo (pixels (-nearEdge));
    area.edges.subtract (covered);
    return area;
}

ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale) : before (activePixelGrid)
{
    activePixelGrid = { &layer, scale };
}

ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale, juce::Image& target,
                                  const juce::RectangleList<int>& areaToDraw, const juce::Graphics& g) :
    before (activePixelGrid),
    area (areaToDraw)
{
    activePixelGrid = { &layer, scale, &target, &area, &g.getInternalContext() };
}

ScopedPixelGrid::~ScopedPixelGrid()
{
    activePixelGrid = before;
}

void copyPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    jassert (from.getFormat() == to.getFormat());
    const juce::Image::BitmapData source (from, fromTopLeft.x, fromTopLeft.y, area.getWidth(), area.getHeight());
    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y),
                     (size_t) (area.getWidth() * target.pixelStride));
}

} // namespace tulvex
