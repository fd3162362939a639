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

juce::RectangleList<int> PixelGrid::wholePixelsOf (const juce::Graphics& g, const juce::Component& child) const
{
    if (target == nullptr || targetArea == nullptr || context != &g.getInternalContext() || scale <= 0.0f
        || target->getFormat() != juce::Image::RGB)
        return {};
    // The child's clip in the layer's coordinates.
    auto clip = g.getClipBounds();
    juce::Point<int> position;
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return {};
        clip = clip.getIntersection (c->getLocalBounds());
        clip += c->getPosition();
        position += c->getPosition();
    }
    // The renderer covers a pixel only partly where a clip edge falls inside it.
    const auto inner = juce::Rectangle<int>::leftTopRightBottom (
        (int) std::ceil ((float) clip.getX() * scale), (int) std::ceil ((float) clip.getY() * scale),
        (int) std::floor ((float) clip.getRight() * scale), (int) std::floor ((float) clip.getBottom() * scale));
    juce::RectangleList<int> whole (*targetArea);
    whole.clipTo (inner.getIntersection (target->getBounds()));
    return whole;
}

ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale) : before (activePixelGrid)
{
    activePixelGrid = { &layer, scale };
}

ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale, juce::Image& target,
                                  const juce::RectangleList<int>& area, const juce::Graphics& g) :
    before (activePixelGrid)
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
