#include "panels/FaceCache.h"

#include "panels/PixelGrid.h"

#include <cmath>

namespace tulvex
{

void FaceCache::draw (juce::Graphics& g, const juce::Component& owner, bool lookChanged,
                      const std::function<void (juce::Graphics&)>& paintFace)
{
    const auto origin = activePixelGrid.originOf (owner);
    if (! origin.has_value())
    {
        paintFace (g);
        return;
    }

    const auto newScale = activePixelGrid.scale;
    const juce::Point<float> newOffset (origin->x - std::floor (origin->x), origin->y - std::floor (origin->y));
    const juce::Point<int> newSize (owner.getWidth(), owner.getHeight());
    if (lookChanged || ! picture.isValid() || newScale != scale || newOffset != offset || newSize != size)
    {
        scale = newScale;
        offset = newOffset;
        size = newSize;
        const auto width = (int) std::ceil (offset.x + (float) size.x * scale) + 1;
        const auto height = (int) std::ceil (offset.y + (float) size.y * scale) + 1;
        picture = juce::Image (juce::Image::ARGB, juce::jmax (1, width), juce::jmax (1, height), true,
                               juce::SoftwareImageType());
        juce::Graphics pictureGraphics (picture);
        pictureGraphics.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paintFace (pictureGraphics);
        ++renders;
    }

    // Back through the inverse transform, the picture's pixels fall on whole pixels of the layer.
    // An image is drawn at the current colour's opacity, whatever was drawn before it.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::translation (-offset.x, -offset.y).scaled (1.0f / scale));
}

} // namespace tulvex
