#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>
#include <vector>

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
    // When known: the RGB image the layer is drawn into, the part of it being drawn (image
    // pixels) and the renderer drawing there. A picture may then write into the image itself.
    juce::Image* target = nullptr;
    const juce::RectangleList<int>* targetArea = nullptr;
    const juce::LowLevelGraphicsContext* context = nullptr;

    // Where a component inside the layer lands in the image (none when it is not inside the
    // layer or something between them is transformed).
    std::optional<juce::Point<float>> originOf (const juce::Component& child) const;

    // Where `g`, drawing `child`, draws into the target: `whole` the pixels it draws in whole (those
    // its bounds, its parents' and g's clip touch, in the area being drawn), `edges` those it may
    // draw or not (an edge on a pixel boundary, rounded either way). None unless g draws into the
    // target. An opaque sibling above the child is drawn after it over the same area, so the
    // child's pixels there are covered again as they would be if the renderer had left them out.
    struct DirectArea
    {
        juce::RectangleList<int> whole, edges;
    };
    std::optional<DirectArea> directAreaOf (const juce::Graphics& g, const juce::Component& child) const;

    // originOf and directAreaOf in one walk up the parents, without lists where one box is being
    // drawn (as the rack's layer draws): `whole` then holds directAreaOf's whole area, and
    // `touched` (the pixels g may draw) differs from it only where directAreaOf has edges, which
    // are `touched` less `covered`. Where several boxes are drawn, directAreaOf tells.
    struct Placement
    {
        enum Direct
        {
            none,
            box,
            list
        };
        juce::Point<float> origin;
        Direct direct = none;
        juce::Rectangle<int> whole, touched, covered;
        bool hasEdges() const { return touched != whole; }
    };
    std::optional<Placement> placementOf (const juce::Graphics& g, const juce::Component& child) const;

    // A child drawn into the target as kept pictures only gets the same pixels without the
    // renderer clipping it to its bounds first when it lies whole inside its parents and the one
    // box being drawn, and none of its edges falls near a pixel boundary: its pictures then write
    // exactly the pixels that clip would let through. unclippedParentAt gives where `parent` lies
    // in the layer when g draws it into the target and its own parents hold it whole (none
    // otherwise); needsNoClip tells for one child (or grandchild, with `parent` its parent and
    // `parentAt` that one's place) whether it may go unclipped.
    std::optional<juce::Point<int>> unclippedParentAt (const juce::Graphics& g, const juce::Component& parent) const;
    bool needsNoClip (juce::Point<int> parentAt, const juce::Component& parent, const juce::Component& child) const;

    // The target's pixels, opened once while the grid is active (may be null).
    const juce::Image::BitmapData* targetPixels = nullptr;
};

extern PixelGrid activePixelGrid;

// Names a layer as the active grid for its lifetime, restoring the one before.
class ScopedPixelGrid
{
public:
    ScopedPixelGrid (const juce::Component& layer, float scale);
    // With the RGB image the layer is drawn into by `g`, over `area` (image pixels).
    ScopedPixelGrid (const juce::Component& layer, float scale, juce::Image& target,
                     const juce::RectangleList<int>& area, const juce::Graphics& g);
    ~ScopedPixelGrid();

private:
    PixelGrid before;
    const juce::RectangleList<int> area; // kept here: the active grid points at it
    std::optional<juce::Image::BitmapData> pixels;

    JUCE_DECLARE_NON_COPYABLE (ScopedPixelGrid)
};

// Marks a look-and-feel that draws the widgets it knows as kept pictures while the Aurora finish
// drifts (a panel leaves such widgets unclipped only under it).
struct KeepsWidgetPictures
{
    virtual ~KeepsWidgetPictures() = default;
};

// For a component left unclipped (see PixelGrid::needsNoClip) that draws through the renderer
// after all: clips g to the component's bounds for the object's lifetime.
class ScopedOwnClip
{
public:
    ScopedOwnClip (juce::Graphics& g, const juce::Component& c);
    ~ScopedOwnClip();

private:
    juce::Graphics* clipped = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedOwnClip)
};

// Copies the pixels of `area` in `to` from `from`, whose pixel at fromTopLeft lands on the area's
// top left; both images have one pixel format. A row copy: the renderer would walk the whole
// image's rows for a blit however small its clip.
void copyPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area);

} // namespace tulvex
