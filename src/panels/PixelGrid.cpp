#include "panels/PixelGrid.h"

namespace tulvex
{

PixelGrid activePixelGrid;

std::optional<juce::Point<float>> PixelGrid::originOf (const juce::Component& child) const
{
    if (layer == nullptr || scale <= 0.0f || child.getParentComponent() != layer || child.isTransformed())
        return std::nullopt;
    return child.getPosition().toFloat() * scale;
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
