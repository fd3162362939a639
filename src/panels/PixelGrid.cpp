/*
 * Keeps one global record of the layer being drawn into an image at a known scale, set by
 * ScopedPixelGrid and restored when the scope ends, so scopes nest. Queries walk from a child up
 * to the layer, summing positions and giving up at a transformed component or one outside the
 * layer. The clip becomes image pixels twice, shrunk and grown by a small slack, separating pixels
 * surely drawn from those an edge on a boundary may reach. ScopedOwnClip and copyPixels serve
 * drawing that skips the renderer's clip.
 */
#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>

namespace tulvex
{

// Starts empty (no layer, scale 0), so every query gives none until a ScopedPixelGrid fills it.
PixelGrid activePixelGrid;

std::optional<juce::Point<float>> PixelGrid::originOf (const juce::Component& child) const
{
    if (layer == nullptr || scale <= 0.0f)
        return std::nullopt;
    juce::Point<int> position;
    // The layer's own position is never added: the loop stops on reaching it. Child at (5, 3) in a
    // parent at (10, 20) under the layer, scale 2, lands at (30, 46).
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return std::nullopt;
        position += c->getPosition();
    }
    return position.toFloat() * scale;
}

namespace
{
// Under a scale the renderer clips a component to the whole pixels its bounds touch. An edge that
// lands on a pixel boundary may round either way in its arithmetic: the pixel beside it is left
// to the renderer.
constexpr float nearEdge = 1.0e-3f;

// (int) std::floor and (int) std::ceil, without a call each, for values well inside int's range.
int floorToInt (float v)
{
    // The cast truncates toward zero, which is above v for a negative fraction: -1.5 gives -1,
    // corrected to -2.
    const auto i = (int) v;
    return (float) i > v ? i - 1 : i;
}

int ceilToInt (float v)
{
    // 1.5 truncates to 1, below it, so 2; -1.5 truncates to -1, not below, so stays -1.
    const auto i = (int) v;
    return (float) i < v ? i + 1 : i;
}

juce::Rectangle<int> pixelsOf (juce::Rectangle<int> clip, float scale, float slack, juce::Rectangle<int> image)
{
    // Positive slack shrinks the box to pixels surely covered, negative grows it to every pixel
    // maybe touched. At scale 1.5, clip x 2 to 4 maps to 3.0 to 6.0: covered is [3, 6), touched
    // [2, 7), so pixels 2 and 6 are edges.
    return juce::Rectangle<int>::leftTopRightBottom (floorToInt ((float) clip.getX() * scale + slack),
                                                     floorToInt ((float) clip.getY() * scale + slack),
                                                     ceilToInt ((float) clip.getRight() * scale - slack),
                                                     ceilToInt ((float) clip.getBottom() * scale - slack))
        .getIntersection (image);
}
} // namespace

std::optional<PixelGrid::Placement> PixelGrid::placementOf (const juce::Graphics& g, const juce::Component& child) const
{
    if (layer == nullptr || scale <= 0.0f)
        return std::nullopt;
    // g writes into the target only when it uses the very context the grid recorded and the image
    // is RGB; otherwise only the origin is given.
    const auto direct = target != nullptr && targetArea != nullptr && context == &g.getInternalContext()
                        && target->getFormat() == juce::Image::RGB;
    // A child its parent left unclipped lies whole inside g's clip (see needsNoClip): its bounds
    // are the clip.
    const auto ownBounds = direct && child.isPaintingUnclipped();
    auto clip = direct ? (ownBounds ? child.getLocalBounds() : g.getClipBounds()) : juce::Rectangle<int>();
    juce::Point<int> position;
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return std::nullopt;
        position += c->getPosition();
        // Each step cuts the clip to that component's bounds, then shifts it into its parent's
        // coordinates, ending in the layer's.
        if (direct)
            clip = clip.getIntersection (c->getLocalBounds()) + c->getPosition();
    }
    Placement place;
    place.origin = position.toFloat() * scale;
    if (! direct)
        return place;
    // Several boxes: the caller is told to ask directAreaOf, which works with lists.
    if (targetArea->getNumRectangles() != 1)
    {
        place.direct = Placement::list;
        return place;
    }
    const auto image = target->getBounds();
    const auto box = targetArea->getRectangle (0);
    place.direct = Placement::box;
    place.covered = pixelsOf (clip, scale, nearEdge, image);
    place.whole = box.getIntersection (place.covered);
    // Left unclipped, it has no edge near a pixel boundary and lies inside the box.
    place.touched = ownBounds ? place.whole : box.getIntersection (pixelsOf (clip, scale, -nearEdge, image));
    return place;
}

std::optional<juce::Point<int>> PixelGrid::unclippedParentAt (const juce::Graphics& g,
                                                              const juce::Component& parent) const
{
    // Same conditions as placementOf's direct case, plus the area being one box.
    if (target == nullptr || targetArea == nullptr || targetArea->getNumRectangles() != 1
        || context != &g.getInternalContext() || scale <= 0.0f || target->getFormat() != juce::Image::RGB)
        return std::nullopt;
    juce::Point<int> at;
    for (auto* c = &parent; c != layer; c = c->getParentComponent())
    {
        auto* above = c == nullptr ? nullptr : c->getParentComponent();
        // Every component from `parent` up to the layer must lie whole inside its own parent;
        // reaching the top without meeting the layer gives none.
        if (above == nullptr || c->isTransformed() || ! above->getLocalBounds().contains (c->getBounds()))
            return std::nullopt;
        at += c->getPosition();
    }
    // In the layer's coordinates, unscaled, to be passed to needsNoClip.
    return at;
}

// Reads target and targetArea without checking them, so call it only after unclippedParentAt gave
// a point.
bool PixelGrid::needsNoClip (juce::Point<int> parentAt, const juce::Component& parent,
                             const juce::Component& child) const
{
    if (child.isTransformed() || ! parent.getLocalBounds().contains (child.getBounds()))
        return false;
    const auto area = child.getBounds() + parentAt;
    const auto image = target->getBounds();
    const auto touched = pixelsOf (area, scale, -nearEdge, image);
    // Equal boxes mean no edge of the child lies near a pixel boundary.
    return touched == pixelsOf (area, scale, nearEdge, image) && targetArea->getRectangle (0).contains (touched);
}

std::optional<PixelGrid::DirectArea> PixelGrid::directAreaOf (const juce::Graphics& g,
                                                              const juce::Component& child) const
{
    if (target == nullptr || targetArea == nullptr || context != &g.getInternalContext() || scale <= 0.0f
        || target->getFormat() != juce::Image::RGB)
        return std::nullopt;
    // The child's clip in the layer's coordinates.
    auto clip = g.getClipBounds();
    for (auto* c = &child; c != layer; c = c->getParentComponent())
    {
        if (c == nullptr || c->isTransformed())
            return std::nullopt;
        clip = clip.getIntersection (c->getLocalBounds()) + c->getPosition();
    }
    const auto covered = pixelsOf (clip, scale, nearEdge, target->getBounds());
    DirectArea area;
    if (targetArea->getNumRectangles() == 1)
    {
        // One box being drawn, as the rack's layer draws: no lists copied to be cut down.
        const auto box = targetArea->getRectangle (0);
        area.whole.addWithoutMerging (box.getIntersection (covered));
        const auto touched = box.getIntersection (pixelsOf (clip, scale, -nearEdge, target->getBounds()));
        // Edges are kept only where some boundary rounding is possible; otherwise `edges` stays
        // empty.
        if (touched != box.getIntersection (covered))
        {
            area.edges.addWithoutMerging (touched);
            area.edges.subtract (covered);
        }
        return area;
    }
    // Several boxes: both lists start as the whole drawn area and are cut down, edges being
    // touched less covered.
    area.whole = *targetArea;
    area.edges = *targetArea;
    area.whole.clipTo (covered);
    area.edges.clipTo (pixelsOf (clip, scale, -nearEdge, target->getBounds()));
    area.edges.subtract (covered);
    return area;
}

// `before` copies the record active so far, which the destructor puts back.
ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale) : before (activePixelGrid)
{
    activePixelGrid = { &layer, scale };
}

// The area is copied into a member because the active grid keeps a pointer to it for the scope's
// life.
ScopedPixelGrid::ScopedPixelGrid (const juce::Component& layer, float scale, juce::Image& target,
                                  const juce::RectangleList<int>& areaToDraw, const juce::Graphics& g) :
    before (activePixelGrid),
    area (areaToDraw)
{
    activePixelGrid = { &layer, scale, &target, &area, &g.getInternalContext() };
    // Opened once for every picture written into it while the grid is active.
    if (target.getFormat() == juce::Image::RGB)
        activePixelGrid.targetPixels = &pixels.emplace (target, juce::Image::BitmapData::readWrite);
}

ScopedPixelGrid::~ScopedPixelGrid()
{
    activePixelGrid = before;
}

ScopedOwnClip::ScopedOwnClip (juce::Graphics& g, const juce::Component& c)
{
    // Only components left unclipped get the clip back; for others `clipped` stays null and the
    // destructor does nothing.
    if (! c.isPaintingUnclipped())
        return;
    clipped = &g;
    g.saveState();
    g.reduceClipRegion (c.getLocalBounds());
}

ScopedOwnClip::~ScopedOwnClip()
{
    if (clipped != nullptr)
        clipped->restoreState();
}

void copyPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area)
{
    // Returns before any bitmap is opened for an empty area.
    if (area.isEmpty())
        return;
    jassert (from.getFormat() == to.getFormat());
    const juce::Image::BitmapData source (from, fromTopLeft.x, fromTopLeft.y, area.getWidth(), area.getHeight());
    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::writeOnly);
    // Each row is width times pixelStride bytes; the format match is checked only by the debug
    // assertion.
    for (int y = 0; y < area.getHeight(); ++y)
        std::memcpy (target.getLinePointer (y), source.getLinePointer (y),
                     (size_t) (area.getWidth() * target.pixelStride));
}

} // namespace tulvex
