#include "panels/widgets/TintedPicture.h"

#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"

#include <cmath>
#include <cstring>
#include <optional>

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

    const juce::Point<int> at ((int) std::floor (origin->x), (int) std::floor (origin->y));
    const auto direct = activePixelGrid.directAreaOf (g, owner);
    juce::RectangleList<int> rest (shown.bounds() + at);
    if (direct.has_value())
    {
        shown.blendInto (composed, *activePixelGrid.target, direct->whole, at);
        ++directDraws;
        // Pixels at the clip's edges that may go either way are left to the renderer.
        rest.clipTo (direct->edges);
    }
    if (rest.isEmpty())
        return;

    // An image is drawn at the current colour's opacity; the picture's pixels fall on whole
    // pixels of the layer.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    for (const auto& r : rest)
    {
        const auto part = r - at;
        g.drawImageTransformed (
            part == composed.getBounds() ? composed : composed.getClippedImage (part),
            juce::AffineTransform::translation ((float) part.getX() - offset.x, (float) part.getY() - offset.y)
                .scaled (1.0f / scale));
    }
}

void TintedPicture::clear()
{
    if (! partsValid && ! composed.isValid())
        return;
    for (auto& part : parts)
        part = {};
    composed = {};
    shown.clear();
    tinted.clear();
    partsValid = composedValid = false;
}

void TintedPicture::drawParts (const Painter& paint, int numTints)
{
    const auto width = juce::jmax (1, (int) std::ceil (offset.x + (float) size.x * scale) + 1);
    const auto height = juce::jmax (1, (int) std::ceil (offset.y + (float) size.y * scale) + 1);
    for (int part = 0; part <= maxTints; ++part)
    {
        auto& image = parts[(size_t) part];
        if (part > numTints)
        {
            image = {};
            continue;
        }
        Tints partTints;
        partTints.fill (juce::Colours::black);
        if (part > 0)
            partTints[(size_t) part - 1] = juce::Colours::white;
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics pg (image);
        pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paint (pg, partTints);
    }
    findSpans (numTints);
    // Pixels no tint reaches keep the black part's colour; without tints that is the picture.
    composed = numTints == 0 ? parts[0] : parts[0].createCopy();
    partsValid = true;
    composedValid = numTints == 0;
    composedTints = {};
    ++partDraws;
}

void TintedPicture::findSpans (int numTints)
{
    shown.find (parts[0]);
    tinted.clear();
    if (numTints == 0)
        return;
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::unique_ptr<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t] =
            std::make_unique<juce::Image::BitmapData> (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);
    for (int y = 0; y < black.height; ++y)
    {
        const auto* b = black.getLinePointer (y);
        const auto differs = [&] (int x) {
            for (int t = 0; t < numTints; ++t)
                if (std::memcmp (white[(size_t) t]->getLinePointer (y) + 4 * x, b + 4 * x, 4) != 0)
                    return true;
            return false;
        };
        for (int x = 0; x < black.width;)
        {
            if (! differs (x))
            {
                ++x;
                continue;
            }
            const auto left = x;
            while (x < black.width && differs (x))
                ++x;
            tinted.push_back ({ y, left, x });
        }
    }
}

namespace
{
// Composes the pixels of one row span from the parts' rows, for a fixed number of tints.
template <int numTints>
void composeSpan (juce::uint8* out, const juce::uint8* black, const std::array<const juce::uint8*, 3>& white,
                  const std::array<std::array<int, 4>, 3>& weight, int bytes)
{
    constexpr int colourBytes[] = { juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB };
    for (int x = 0; x < bytes; x += 4)
    {
        const int alpha = black[x + juce::PixelARGB::indexA];
        for (const auto c : colourBytes)
        {
            const int base = black[x + c];
            int sum = base * 255 + 127;
            for (int t = 0; t < numTints; ++t)
                sum += ((int) white[(size_t) t][x + c] - base) * weight[(size_t) t][(size_t) c];
            // The parts round on their own, so the sum may stray just outside 0..alpha.
            out[x + c] = (juce::uint8) juce::jlimit (0, alpha, sum >= 0 ? sum / 255 : 0);
        }
    }
}
} // namespace

void TintedPicture::compose (const Tints& tints, int numTints)
{
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::optional<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t].emplace (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);

    // Channel weights per tint, in the order of the pixel's bytes (premultiplied ARGB).
    std::array<std::array<int, 4>, maxTints> weight {};
    for (int t = 0; t < numTints; ++t)
    {
        juce::PixelARGB p (255, tints[(size_t) t].getRed(), tints[(size_t) t].getGreen(), tints[(size_t) t].getBlue());
        const auto* bytes = reinterpret_cast<const juce::uint8*> (&p);
        for (int c = 0; c < 4; ++c)
            weight[(size_t) t][(size_t) c] = bytes[c];
    }

    // Only pixels some tint reaches: the others keep the black part's colour.
    for (const auto& span : tinted)
    {
        const auto start = span.left * 4, bytes = (span.right - span.left) * 4;
        std::array<const juce::uint8*, maxTints> w {};
        for (int t = 0; t < numTints; ++t)
            w[(size_t) t] = white[(size_t) t]->getLinePointer (span.y) + start;
        auto* o = out.getLinePointer (span.y) + start;
        const auto* b = black.getLinePointer (span.y) + start;
        switch (numTints)
        {
            case 1: composeSpan<1> (o, b, w, weight, bytes); break;
            case 2: composeSpan<2> (o, b, w, weight, bytes); break;
            default: composeSpan<3> (o, b, w, weight, bytes); break;
        }
    }
    composedTints = tints;
    composedValid = true;
    ++compositions;
}

} // namespace tulvex
