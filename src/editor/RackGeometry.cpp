#include "editor/RackGeometry.h"

namespace tulvex
{

juce::Rectangle<int> RackGeometry::spaceBounds (int space, int width) const
{
    return { leftMargin + (space % 6) * spaceWidth, (space / 6) * rowPitch + topBand, width * spaceWidth, spaceHeight };
}

RackGeometry computeRackGeometry (int storedRackSize, bool shelfOpen, bool computerOpen)
{
    RackGeometry geometry;
    geometry.spaces = juce::jlimit (4, 24, storedRackSize);
    geometry.leftMargin = shelfOpen ? 198 : 38;
    geometry.rows = (geometry.spaces + 5) / 6;
    geometry.rackHeight = geometry.rows * RackGeometry::rowPitch + RackGeometry::topBand;
    geometry.baseHeight = geometry.rackHeight + 14;
    geometry.baseWidth = juce::jmax (RackGeometry::minimumWidth,
                                     geometry.leftMargin + juce::jmin (geometry.spaces, 6) * RackGeometry::spaceWidth
                                         + (computerOpen ? 330 : 38));
    return geometry;
}

double clampZoom (double zoom)
{
    return juce::jlimit (minimumZoom, maximumZoom, zoom);
}

double fitZoomFor (juce::Rectangle<int> available, int baseWidth, int baseHeight)
{
    return juce::jmin ((double) available.getHeight() / (double) baseHeight,
                       (double) available.getWidth() / (double) baseWidth);
}

juce::Rectangle<int> availableArea (juce::Rectangle<int> userArea, juce::BorderSize<int> frame)
{
    return frame.subtractedFrom (userArea);
}

} // namespace tulvex
