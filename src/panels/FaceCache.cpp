#include "panels/FaceCache.h"

#include "panels/PixelGrid.h"

#include <cmath>

namespace tulvex
{

void FaceCache::draw (juce::Graphics& g, const juce::Component& owner, bool lookChanged,
                      const std::function<void (juce::Graphics&)>& paintFace)
{
    // The picture pays where the rack is drawn again and again without a change of face: while
    // the Aurora finish drifts, and under lamps and meters that move with the audio in any finish.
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
        // 3 px corners and the antialiased edge lie within 3 units and 2 pixels of the bounds.
        const auto inset = (int) std::ceil (3.0f * scale) + 2;
        interiorArea = juce::Rectangle<int> (width - 1, height - 1).reduced (inset);
        interior = interiorArea.isEmpty() ? juce::Image()
                                          : picture.getClippedImage (interiorArea).convertedToFormat (juce::Image::RGB);
        rim.find (picture);
        ++renders;
    }

    // Where whole pixels of the layer's image are being drawn, the picture is written there
    // itself: its interior row by row, its rim as the renderer would blend it.
    const juce::Point<int> at ((int) std::floor (origin->x), (int) std::floor (origin->y));
    const auto direct = activePixelGrid.directAreaOf (g, owner);
    juce::RectangleList<int> rest (picture.getBounds() + at);
    if (direct.has_value())
    {
        auto& target = *activePixelGrid.target;
        juce::RectangleList<int> rimArea (direct->whole);
        if (interior.isValid())
        {
            const auto inside = interiorArea + at;
            for (const auto& r : direct->whole)
            {
                const auto part = r.getIntersection (inside);
                copyPixels (interior, part.getPosition() - inside.getPosition(), target, part);
            }
            rimArea.subtract (inside);
        }
        rim.blendOver (picture, target, rimArea, at);
        rest.clipTo (direct->edges);
        ++directDraws;
        if (rest.isEmpty())
            return;
    }

    // Back through the inverse transform, the picture's pixels fall on whole pixels of the layer.
    // An image is drawn at the current colour's opacity, whatever was drawn before it.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    // Only what the clip shows is drawn: the renderer sizes an image's blit by its whole area.
    const auto shown = (g.getClipBounds().toFloat() * scale + offset).getSmallestIntegerContainer().expanded (1);
    const auto drawPart = [&] (const juce::Image& part, juce::Point<int> partOrigin, juce::Rectangle<int> area) {
        area = area.getIntersection (shown);
        if (! area.isEmpty())
            g.drawImageTransformed (
                part.getClippedImage (area - partOrigin),
                juce::AffineTransform::translation ((float) area.getX() - offset.x, (float) area.getY() - offset.y)
                    .scaled (1.0f / scale));
    };
    if (direct.has_value())
    {
        // Pixels at the clip's edges that may go either way are left to the renderer.
        for (const auto& r : rest)
            drawPart (picture, {}, r - at);
        return;
    }
    if (! interior.isValid())
    {
        drawPart (picture, {}, picture.getBounds());
        return;
    }
    drawPart (interior, interiorArea.getPosition(), interiorArea);
    const auto bounds = picture.getBounds();
    for (const auto strip :
         { bounds.withBottom (interiorArea.getY()), bounds.withTop (interiorArea.getBottom()),
           bounds.withTop (interiorArea.getY()).withBottom (interiorArea.getBottom()).withRight (interiorArea.getX()),
           bounds.withTop (interiorArea.getY())
               .withBottom (interiorArea.getBottom())
               .withLeft (interiorArea.getRight()) })
        drawPart (picture, {}, strip);
}

} // namespace tulvex
