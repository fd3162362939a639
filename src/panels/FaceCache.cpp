#include "panels/FaceCache.h"

#include "panels/PixelBlend.h"
#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>

namespace tulvex
{

namespace
{
FaceCache::SetPixels* noting = nullptr;
}

FaceCache::SetPixels::SetPixels (const juce::Image& layerImage) : image (layerImage), before (noting)
{
    noting = this;
}

FaceCache::SetPixels::~SetPixels()
{
    noting = before;
}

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
        findOpaqueRuns();
        baseId = 0;
        ++renders;
    }

    // Where whole pixels of the layer's image are being drawn, the picture is written there
    // itself: its opaque pixels row by row as copies, the others as the renderer would blend them.
    const juce::Point<int> at ((int) std::floor (origin->x), (int) std::floor (origin->y));
    const auto direct = activePixelGrid.directAreaOf (g, owner);
    juce::RectangleList<int> rest (picture.getBounds() + at);
    if (direct.has_value())
    {
        writeOrKeep (*activePixelGrid.target, direct->whole, at);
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
    if (interiorArea.isEmpty())
    {
        drawPart (picture, {}, picture.getBounds());
        return;
    }
    drawPart (opaquePicture, {}, interiorArea);
    const auto bounds = picture.getBounds();
    for (const auto strip :
         { bounds.withBottom (interiorArea.getY()), bounds.withTop (interiorArea.getBottom()),
           bounds.withTop (interiorArea.getY()).withBottom (interiorArea.getBottom()).withRight (interiorArea.getX()),
           bounds.withTop (interiorArea.getY())
               .withBottom (interiorArea.getBottom())
               .withLeft (interiorArea.getRight()) })
        drawPart (picture, {}, strip);
}

void FaceCache::findOpaqueRuns()
{
    opaquePicture = picture.convertedToFormat (juce::Image::RGB);
    const juce::Image::BitmapData data (picture, juce::Image::BitmapData::readOnly);
    opaqueRuns.assign ((size_t) data.height, {});
    for (int y = 0; y < data.height; ++y)
    {
        const auto* row = reinterpret_cast<const juce::PixelARGB*> (data.getLinePointer (y));
        auto left = 0;
        while (left < data.width && row[left].getAlpha() != 255)
            ++left;
        auto right = left;
        while (right < data.width && row[right].getAlpha() == 255)
            ++right;
        opaqueRuns[(size_t) y] = { left, right };
    }

    // The interior's columns that every interior row holds opaque, then as many rows above and
    // below as hold them too (the rounded corners stop it a few rows short of the edge).
    opaqueArea = {};
    if (interiorArea.isEmpty())
        return;
    auto left = 0, right = data.width;
    for (auto y = interiorArea.getY(); y < interiorArea.getBottom(); ++y)
    {
        left = juce::jmax (left, opaqueRuns[(size_t) y].first);
        right = juce::jmin (right, opaqueRuns[(size_t) y].second);
    }
    if (left >= right)
        return;
    const auto holds = [&] (int y) {
        return opaqueRuns[(size_t) y].first <= left && opaqueRuns[(size_t) y].second >= right;
    };
    auto top = interiorArea.getY(), bottom = interiorArea.getBottom();
    while (top > 0 && holds (top - 1))
        --top;
    while (bottom < data.height && holds (bottom))
        ++bottom;
    opaqueArea = juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom);
}

namespace
{
bool sameArea (const juce::RectangleList<int>& a, const juce::RectangleList<int>& b)
{
    if (a.getNumRectangles() != b.getNumRectangles())
        return false;
    for (int i = 0; i < a.getNumRectangles(); ++i)
        if (a.getRectangle (i) != b.getRectangle (i))
            return false;
    return true;
}
} // namespace

void FaceCache::writeOrKeep (juce::Image& target, const juce::RectangleList<int>& area, juce::Point<int> at)
{
    auto* const layer = noting != nullptr && noting->image == target && noting->base != nullptr ? noting : nullptr;
    if (layer == nullptr)
    {
        writeInto (target, area, at);
        return;
    }
    juce::RectangleList<int> written;
    for (const auto& r : area)
        written.add ((r - at).getIntersection (picture.getBounds()).getIntersection (target.getBounds() - at) + at);
    if (baseId == layer->baseId && at == baseAt && sameArea (area, baseArea))
    {
        layer->kept = true;
    }
    else
    {
        // Its edges are blended over what lies under the face, or over faces drawn before it in
        // this pass where their edges meet, as in a layer drawn afresh.
        auto bare = written;
        bare.subtract (layer->area);
        for (const auto& r : bare)
            copyPixels (*layer->under, r.getPosition(), target, r);
        writeInto (target, area, at);
        for (const auto& r : written)
            copyPixels (target, r.getPosition(), *layer->base, r);
        layer->rewritten.add (written);
        baseId = layer->baseId;
        baseAt = at;
        baseArea = area;
    }
    layer->area.add (written);
}

void FaceCache::writeInto (juce::Image& target, const juce::RectangleList<int>& area, juce::Point<int> at) const
{
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData copies (opaquePicture, juce::Image::BitmapData::readOnly);
    jassert (to.pixelStride == (int) sizeof (juce::PixelRGB) && copies.pixelStride == (int) sizeof (juce::PixelRGB));
    // Pixels beside the copied run: the face's antialiased edge, a few a row, each blended as the
    // renderer blends it (a clear one leaves the target as it was); a longer piece in one call.
    const auto blend = [] (const juce::PixelARGB* source, juce::PixelRGB* into, int count) {
        if (count > 4)
        {
            blendRow (source, into, count);
            return;
        }
        for (int i = 0; i < count; ++i)
        {
            if (source[i].getAlpha() == 255)
                into[i].set (source[i]);
            else
                into[i].blend (source[i]);
        }
    };
    for (const auto& r : area)
    {
        const auto part = (r - at).getIntersection (picture.getBounds()).getIntersection (target.getBounds() - at);
        for (auto y = part.getY(); y < part.getBottom(); ++y)
        {
            const auto* source = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
            auto* into = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y + at.y)) + at.x;
            const auto [opaqueLeft, opaqueRight] = opaqueRuns[(size_t) y];
            const auto left = juce::jlimit (part.getX(), part.getRight(), opaqueLeft);
            const auto right = juce::jlimit (left, part.getRight(), opaqueRight);
            blend (source + part.getX(), into + part.getX(), left - part.getX());
            std::memcpy (into + left, copies.getLinePointer (y) + 3 * left, (size_t) (3 * (right - left)));
            blend (source + right, into + right, part.getRight() - right);
        }
        if (noting != nullptr && noting->image == target)
            noting->area.add (part.getIntersection (opaqueArea) + at);
    }
}

} // namespace tulvex
