#pragma once

#include "panels/CoveredRuns.h"
#include "panels/PixelGrid.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tulvex
{

// A picture of a panel's face (what lies under its drifting colours and moving parts), kept at
// the pixel scale and sub-pixel offset at which the panel lands in the layer that draws it, so a
// redraw of the panel copies it in one go instead of painting gradients and textures again.
// It is kept in every finish; outside such a layer (a snapshot, a drawer) the face is painted
// directly. Message thread only.
class FaceCache
{
public:
    // Draws what `paintFace` paints in `owner`'s coordinates. `lookChanged` drops the picture.
    void draw (juce::Graphics& g, const juce::Component& owner, bool lookChanged,
               const std::function<void (juce::Graphics&)>& paintFace);

    void clear()
    {
        picture = {};
        interior = {};
        rim.clear();
    }

    // How often the picture was painted afresh, and how often it was written straight into the
    // layer's image.
    int renders = 0;
    int directDraws = 0;

private:
    juce::Image picture;
    // The part of the picture inside the face's rounded edge, which is opaque, as an RGB image
    // that goes to an RGB layer as a plain copy; only the rim around it is blended.
    juce::Image interior;
    juce::Rectangle<int> interiorArea;
    CoveredRuns rim; // where the picture shows, for writing its rim into the layer's image
    float scale = 0.0f;
    juce::Point<float> offset; // sub-pixel position of the owner's origin in the layer
    juce::Point<int> size;     // the owner's size the picture was painted at
};

} // namespace tulvex
