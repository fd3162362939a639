#include "panels/widgets/TintedPicture.h"

#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>

namespace tulvex
{

const juce::Identifier TintedPicture::Holder::propertyName ("keptPicture");

void TintedPicture::draw (juce::Graphics& g, const juce::Component& owner, juce::uint64 shape, const Tints& tints,
                          int numTints, const Painter& paint)
{
    if (currentFinish != auroraFinish)
        clear();
    const auto origin = currentFinish == auroraFinish ? activePixelGrid.originOf (owner) : std::nullopt;
    if (! origin.has_value())
    {
        paint (g, tints);
        return;
    }

    const auto newScale = activePixelGrid.scale;
    const juce::Point<float> newOffset (origin->x - std::floor (origin->x), origin->y - std::floor (origin->y));
    const juce::Point<int> newSize (owner.getWidth(), owner.getHeight());
    if (! partsValid || partsShape != shape || newScale != scale || newOffset != offset || newSize != size)
    {
        scale = newScale;
        offset = newOffset;
        size = newSize;
        partsShape = shape;
        drawParts (paint, numTints);
    }
    if (! composedValid || composedTints != tints)
        compose (tints, numTints);

    // An image is drawn at the current colour's opacity; the picture's pixels fall on whole
    // pixels of the layer.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (composed, juce::AffineTransform::translation (-offset.x, -offset.y).scaled (1.0f / scale));
}

void TintedPicture::clear()
{
    if (! partsValid && ! composed.isValid())
        return;
    for (auto& part : parts)
        part = {};
    composed = {};
    partsValid = composedValid = false;
}

void TintedPicture::drawParts (const Painter& paint, int numTints)
{
    const auto width = juce::jmax (1, (int) std::ceil (offset.x + (float) size.x * scale) + 1);
    const auto height = juce::jmax (1, (int) std::ceil (offset.y + (float) size.y * scale) + 1);
    for (int part = 0; part <= numTints; ++part)
    {
        Tints partTints;
        partTints.fill (juce::Colours::black);
        if (part > 0)
            partTints[(size_t) part - 1] = juce::Colours::white;
        auto& image = parts[(size_t) part];
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics pg (image);
        pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paint (pg, partTints);
    }
    composed = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    partsValid = true;
    composedValid = false;
    ++partDraws;
}

void TintedPicture::compose (const Tints& tints, int numTints)
{
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::writeOnly);
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::unique_ptr<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t] =
            std::make_unique<juce::Image::BitmapData> (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);

    // Channel weights per tint, in the order of the pixel's bytes (premultiplied ARGB).
    std::array<std::array<int, 4>, maxTints> weight {};
    for (int t = 0; t < numTints; ++t)
    {
        juce::PixelARGB p (255, tints[(size_t) t].getRed(), tints[(size_t) t].getGreen(), tints[(size_t) t].getBlue());
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&p);
        for (int c = 0; c < 4; ++c)
            weight[(size_t) t][(size_t) c] = bytes[c];
    }
    constexpr int alphaByte = juce::PixelARGB::indexA;

    for (int y = 0; y < out.height; ++y)
    {
        auto* o = out.getLinePointer (y);
        const auto* b = black.getLinePointer (y);
        std::array<const juce::uint8*, maxTints> w {};
        for (int t = 0; t < numTints; ++t)
            w[(size_t) t] = white[(size_t) t]->getLinePointer (y);
        for (int x = 0; x < out.width * 4; x += 4)
        {
            const int alpha = b[x + alphaByte];
            if (alpha == 0)
            {
                std::memset (o + x, 0, 4);
                continue;
            }
            // Most of a widget's pixels take no tint at all: every part agrees there.
            bool untinted = true;
            for (int t = 0; t < numTints; ++t)
                untinted = untinted && std::memcmp (w[(size_t) t] + x, b + x, 4) == 0;
            for (int c = 0; c < 4; ++c)
            {
                const int base = b[x + c];
                if (c == alphaByte || untinted)
                {
                    o[x + c] = (juce::uint8) juce::jmin (base, alpha);
                    continue;
                }
                int sum = base * 255 + 127;
                for (int t = 0; t < numTints; ++t)
                    sum += ((int) w[(size_t) t][x + c] - base) * weight[(size_t) t][(size_t) c];
                // The parts round on their own, so the sum may stray just outside 0..alpha.
                o[x + c] = (juce::uint8) juce::jlimit (0, alpha, sum >= 0 ? sum / 255 : 0);
            }
        }
    }
    composedTints = tints;
    composedValid = true;
    ++compositions;
}

} // namespace tulvex
