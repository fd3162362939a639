#include "panels/PixelGrid.h"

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

} // namespace tulvex
