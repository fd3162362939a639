/*
 * Converts a stored rack size and the two drawer states into unscaled layout sizes. It maps points
 * on the rack surface to space indices and spaces back to rectangles, and it clamps and fits zoom.
 */
#include "editor/RackGeometry.h"

namespace tulvex
{

juce::Rectangle<int> RackGeometry::spaceBounds (int space, int width) const
{
    // Space 7 is at column 1, row 1: x = leftMargin + 300, y = 444 + 40 = 484.
    return { leftMargin + (space % 6) * spaceWidth, (space / 6) * rowPitch + topBand, width * spaceWidth, spaceHeight };
}

RackGeometry computeRackGeometry (int storedRackSize, bool shelfOpen, bool computerOpen)
{
    RackGeometry geometry;
    geometry.spaces = juce::jlimit (4, 24, storedRackSize);
    geometry.leftMargin = shelfOpen ? 198 : 38;
    // Rounds up to whole rows, so 7 spaces give 2 rows and a rack height of 2 × 444 + 40 = 928.
    geometry.rows = (geometry.spaces + 5) / 6;
    geometry.rackHeight = geometry.rows * RackGeometry::rowPitch + RackGeometry::topBand;
    geometry.baseHeight = geometry.rackHeight + 14;
    // Width counts at most six columns. With both drawers open it is 198 + 1800 + 330 = 2328,
    // above the 1712 minimum.
    geometry.baseWidth = juce::jmax (RackGeometry::minimumWidth,
                                     geometry.leftMargin + juce::jmin (geometry.spaces, 6) * RackGeometry::spaceWidth
                                         + (computerOpen ? 330 : 38));
    return geometry;
}

int dropSpaceAt (juce::Point<float> point, int leftMargin, int rackHeight, int rackSize)
{
    const auto left = (float) leftMargin;
    if (point.y < (float) RackGeometry::topBand || point.y >= (float) (rackHeight - 4) || point.x < left
        || point.x >= left + (float) (6 * RackGeometry::spaceWidth))
        return -1;

    const auto column = juce::jlimit (0, 5, (int) std::floor ((point.x - left) / (float) RackGeometry::spaceWidth));
    const auto row =
        juce::jmax (0, (int) std::floor ((point.y - (float) RackGeometry::topBand) / (float) RackGeometry::rowPitch));
    // Rows are not bounded here; spaces past the rack's size are refused just below.
    const auto space = row * 6 + column;
    return space < rackSize ? space : -1;
}

juce::Rectangle<float> dropTargetBounds (int space, int width, int leftMargin)
{
    // A module too wide for the columns left in its row is shifted left: width 2 at column 5
    // starts at column 4.
    const auto column = juce::jmin (6 - width, space % 6);
    return { (float) (leftMargin + column * RackGeometry::spaceWidth),
             (float) ((space / 6) * RackGeometry::rowPitch + RackGeometry::topBand),
             (float) (width * RackGeometry::spaceWidth), (float) RackGeometry::spaceHeight };
}

double clampZoom (double zoom)
{
    return juce::jlimit (minimumZoom, maximumZoom, zoom);
}

double fitZoomFor (juce::Rectangle<int> available, int baseWidth, int baseHeight)
{
    // Takes the smaller of the two ratios so that both width and height fit.
    return juce::jmin ((double) available.getHeight() / (double) baseHeight,
                       (double) available.getWidth() / (double) baseWidth);
}

juce::Rectangle<int> availableArea (juce::Rectangle<int> userArea, juce::BorderSize<int> frame)
{
    return frame.subtractedFrom (userArea);
}

} // namespace tulvex
