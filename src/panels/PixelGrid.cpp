#include "panels/PixelGrid.h"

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

ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale) : before (activePixelGrid)
{
    activePixelGrid = { &layer, scale };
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
