#pragma once

#include <juce_graphics/juce_graphics.h>

namespace tulvex
{

// The unscaled geometry of the rack surface: spaces of 300 x 432, six to a row, rows 444 apart
// below a 40 px toolbar band, a left margin for the module drawer and room on the right for the
// COMPUTER drawer.
struct RackGeometry
{
    static constexpr int spaceWidth = 300;
    static constexpr int spaceHeight = 432;
    static constexpr int rowPitch = 444;
    static constexpr int topBand = 40;
    static constexpr int minimumWidth = 1712;

    int spaces = 0;     // the stored rack size clamped to 4..24
    int leftMargin = 0; // 198 with the module drawer open, else 38
    int rows = 0;
    int rackHeight = 0;
    int baseWidth = 0;
    int baseHeight = 0;

    // Bounds of space k (0-based) for a module `width` spaces wide.
    juce::Rectangle<int> spaceBounds (int space, int width = 1) const;
};

RackGeometry computeRackGeometry (int storedRackSize, bool shelfOpen, bool computerOpen);

// The rack space a dragged module would be dropped on at `point` (rack surface coordinates), or
// -1 outside the six columns, above the first row, at the rack's bottom edge or past its size.
int dropSpaceAt (juce::Point<float> point, int leftMargin, int rackHeight, int rackSize);

// The highlight of a drop on `space` for a module `width` spaces wide: moved left as far as the
// module needs to stay inside its row.
juce::Rectangle<float> dropTargetBounds (int space, int width, int leftMargin);

constexpr double minimumZoom = 0.25;
constexpr double maximumZoom = 3.0;
constexpr double zoomStep = 1.15;
double clampZoom (double zoom);

// The zoom at which a base-size surface fits the available area (not clamped).
double fitZoomFor (juce::Rectangle<int> available, int baseWidth, int baseHeight);

// The available area of a screen's user area less a window frame.
juce::Rectangle<int> availableArea (juce::Rectangle<int> userArea, juce::BorderSize<int> frame);

// The frame assumed when the window reports none.
inline juce::BorderSize<int> defaultWindowFrame()
{
    return { 30, 4, 4, 4 };
}

} // namespace tulvex
