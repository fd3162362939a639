#include "editor/RackLayerCache.h"

#include "panels/PixelGrid.h"

#include <cmath>

namespace tulvex
{

void RackLayerCache::paint (juce::Graphics& g)
{
    const auto newScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::jmax (1, juce::roundToInt (std::ceil ((float) owner.getWidth() * newScale)));
    const auto height = juce::jmax (1, juce::roundToInt (std::ceil ((float) owner.getHeight() * newScale)));
    const auto format = paintUnder != nullptr ? juce::Image::RGB : juce::Image::ARGB;
    if (newScale != scale || image.getWidth() != width || image.getHeight() != height || image.getFormat() != format)
    {
        image = juce::Image (format, width, height, true, juce::SoftwareImageType());
        under = {};
        valid.clear();
        scale = newScale;
    }

    redraw (juce::RectangleList<int> ((g.getClipBounds().toFloat() * scale)
                                          .getSmallestIntegerContainer()
                                          .expanded (1)
                                          .getIntersection (image.getBounds())));
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
}

void RackLayerCache::redraw (juce::RectangleList<int> missing)
{
    missing.subtract (valid);
    if (missing.isEmpty())
        return;
    juce::Graphics layer (image);
    layer.reduceClipRegion (missing);
    if (paintUnder != nullptr)
    {
        // What lies under the component changes only with what invalidates everything.
        if (! under.isValid() || under.getBounds() != image.getBounds())
        {
            under =
                juce::Image (juce::Image::RGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
            juce::Graphics underGraphics (under);
            underGraphics.addTransform (juce::AffineTransform::scale (scale));
            paintUnder (underGraphics);
        }
        for (const auto& r : missing)
            copyPixels (under, r.getPosition(), image, r);
    }
    else
    {
        for (const auto& r : missing)
            image.clear (r);
    }
    layer.addTransform (juce::AffineTransform::scale (scale));
    // The layer's origin sits on the image's pixel (0, 0): panels copy their cached faces, and
    // kept pictures may write into the image where they cover whole pixels.
    const ScopedPixelGrid grid (owner, scale, image, missing, layer);
    owner.paintEntireComponent (layer, true);
    valid.add (missing);
    lastRedraw = missing.getBounds();
    ++redraws;
}

void RackLayerCache::update (const juce::RectangleList<int>& area)
{
    // Only an image that paint made for the component as it is now.
    if (scale <= 0.0f
        || image.getWidth() != juce::jmax (1, juce::roundToInt (std::ceil ((float) owner.getWidth() * scale)))
        || image.getHeight() != juce::jmax (1, juce::roundToInt (std::ceil ((float) owner.getHeight() * scale))))
        return;
    juce::RectangleList<int> missing;
    for (const auto& r : area)
        missing.add (
            (r.toFloat() * scale).getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds()));
    redraw (missing);
}

bool RackLayerCache::invalidateAll()
{
    valid.clear();
    under = {};
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
    return true;
}

void RackLayerCache::invalidateComponent()
{
    valid.clear();
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
}

bool RackLayerCache::invalidate (const juce::Rectangle<int>& area)
{
    if (scale <= 0.0f)
        valid.clear();
    else
        valid.subtract ((area.toFloat() * scale).getSmallestIntegerContainer().expanded (1));
    if (onChange != nullptr)
        onChange (area);
    return true;
}

void RackLayerCache::releaseResources()
{
    image = {};
    under = {};
    valid.clear();
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
}

} // namespace tulvex
