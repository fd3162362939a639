#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace tulvex
{

// While a cached layer draws its component into an image at a known scale, with the
// component's origin on the image's pixel (0, 0), the layer names itself here. A child of that
// component (at any depth) can then draw images it made at the same scale onto whole pixels, as plain copies.
// Message thread only.
struct PixelGrid
{
    const juce::Component* layer = nullptr;
    float scale = 0.0f; // image pixels per unit of the layer's coordinates

    // Where a component inside the layer lands in the image (none when it is not inside the
    // layer or something between them is transformed).
    std::optional<juce::Point<float>> originOf (const juce::Component& child) const;
};

extern PixelGrid activePixelGrid;

// Names a layer as the active grid for its lifetime, restoring the one before.
class ScopedPixelGrid
{
public:
    ScopedPixelGrid (const juce::Component& layer, float scale);
    ~ScopedPixelGrid();

private:
    PixelGrid before;

    JUCE_DECLARE_NON_COPYABLE (ScopedPixelGrid)
};

// Copies the pixels of `area` in `to` from `from`, whose pixel at fromTopLeft lands on the area's
// top left; both images have one pixel format. A row copy: the renderer would walk the whole
// image's rows for a blit however small its clip.
void copyPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area);

} // namespace tulvex
