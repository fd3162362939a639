/*
 * Keeps a widget's drawing as a black part and one white part per tint, so that a new set of tints
 * is composed by weighting those parts instead of painting again. draw decides whether parts are
 * kept, redraws them through drawParts when the shape, scale, sub-pixel offset or size changes,
 * and then writes into the layer's image. It writes straight through composeInto when the picture
 * is writable, or otherwise blends a lazily composed image, and leaves clip-edge pixels to
 * drawThroughRenderer. findSpans runs after every part draw and records which pixels show, which
 * depend on a tint, and per-row runs that kept exposes to composePictureOver. compose fills only
 * the tinted runs of composed, whose other pixels stay as copied from the black part.
 */
#include "panels/widgets/TintedPicture.h"

#include "dsp/CpuFeatures.h"
#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/TintCompose.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace tulvex
{

const juce::Identifier TintedPicture::Holder::propertyName ("keptPicture");
bool TintedPicture::useAvx2 = true;

void TintedPicture::draw (juce::Graphics& g, const juce::Component& owner, juce::uint64 shape, const Tints& tints,
                          int numTints, const Painter& paint)
{
    // Parts are kept in the Aurora finish, or for an always-kept picture only when the grid has a
    // target image to compose into.
    const auto keep = currentFinish == auroraFinish || (keptInEveryFinish && activePixelGrid.target != nullptr);
    // Leaving the drifting finish frees the parts; clear returns at once when nothing is held, so
    // calling it on every draw costs little.
    if (currentFinish != auroraFinish && ! keptInEveryFinish)
        clear();
    // With no placement, whether because nothing is kept or because the grid gives none, the
    // widget is painted with its real tints and nothing is cached.
    const auto place = keep ? activePixelGrid.placementOf (g, owner) : std::nullopt;
    if (! place.has_value())
    {
        const ScopedOwnClip clip (g, owner);
        paint (g, tints);
        return;
    }

    const auto origin = place->origin;
    const auto newScale = activePixelGrid.scale;
    // The offset is the fractional part of the origin, and at takes the whole part. For example,
    // origin (10.25, 3.0) gives offset (0.25, 0) and at (10, 3), so the parts, drawn shifted by
    // that offset, land on whole layer pixels.
    const juce::Point<float> newOffset (origin.x - std::floor (origin.x), origin.y - std::floor (origin.y));
    const juce::Point<int> newSize (owner.getWidth(), owner.getHeight());
    // Any change of these inputs redraws every part; drawParts also drops the composed image
    // unless there are no tints.
    if (! partsValid || partsShape != shape || newScale != scale || newOffset != offset || newSize != size)
    {
        scale = newScale;
        offset = newOffset;
        size = newSize;
        partsShape = shape;
        drawParts (paint, numTints);
    }
    const juce::Point<int> at ((int) std::floor (origin.x), (int) std::floor (origin.y));
    if (place->direct == PixelGrid::Placement::box)
    {
        // One box being drawn: the area is one rectangle, and lists are made only for edges.
        if (writable)
            composeInto (*activePixelGrid.target, &place->whole, &place->whole + 1, at, tints, numTints);
        else
        {
            // The composed image is reused while composedTints equals the tints asked for;
            // otherwise only its tinted runs are composed again.
            if (! composedValid || composedTints != tints)
                compose (tints, numTints);
            shown.blendOver (composed, *activePixelGrid.target, juce::RectangleList<int> (place->whole), at);
        }
        ++directDraws;
        // Edge pixels are those the box touches but does not fully cover; only the shown area that
        // falls among them goes through the renderer.
        if (! place->hasEdges())
            return;
        juce::RectangleList<int> edges (place->touched);
        edges.subtract (place->covered);
        juce::RectangleList<int> rest (shown.bounds() + at);
        rest.clipTo (edges);
        drawThroughRenderer (g, owner, std::move (rest), at, tints, numTints);
        return;
    }
    // Only a list placement asks for a direct area; other placements leave direct empty, and the
    // whole shown bounds are drawn through the renderer.
    const auto direct =
        place->direct == PixelGrid::Placement::list ? activePixelGrid.directAreaOf (g, owner) : std::nullopt;
    if (direct.has_value())
    {
        if (writable)
            composeInto (*activePixelGrid.target, direct->whole.begin(), direct->whole.end(), at, tints, numTints);
        else
        {
            if (! composedValid || composedTints != tints)
                compose (tints, numTints);
            shown.blendOver (composed, *activePixelGrid.target, direct->whole, at);
        }
        ++directDraws;
        if (direct->edges.isEmpty())
            return;
    }
    juce::RectangleList<int> rest (shown.bounds() + at);
    // Pixels at the clip's edges that may go either way are left to the renderer.
    if (direct.has_value())
        rest.clipTo (direct->edges);
    drawThroughRenderer (g, owner, std::move (rest), at, tints, numTints);
}

void TintedPicture::drawThroughRenderer (juce::Graphics& g, const juce::Component& owner, juce::RectangleList<int> rest,
                                         juce::Point<int> at, const Tints& tints, int numTints)
{
    // Returning before compose means a draw with nothing left for the renderer never builds the
    // composed image.
    if (rest.isEmpty())
        return;
    const ScopedOwnClip clip (g, owner);
    if (! composedValid || composedTints != tints)
        compose (tints, numTints);

    // An image is drawn at the current colour's opacity; the picture's pixels fall on whole
    // pixels of the layer.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    for (const auto& r : rest)
    {
        // part is in picture pixels. The transform subtracts the sub-pixel offset and divides by
        // the scale to get back to the owner's coordinates: with scale 2 and offset 0.5, picture x
        // 10 maps to 4.75. A part equal to the whole image skips making a clipped image.
        const auto part = r - at;
        g.drawImageTransformed (
            part == composed.getBounds() ? composed : composed.getClippedImage (part),
            juce::AffineTransform::translation ((float) part.getX() - offset.x, (float) part.getY() - offset.y)
                .scaled (1.0f / scale));
    }
}

void TintedPicture::clear()
{
    // Nothing is held, so the early return avoids clearing containers that are already empty.
    if (! partsValid && ! composed.isValid())
        return;
    for (auto& part : parts)
        part = {};
    composed = {};
    shown.clear();
    tinted.clear();
    written.clear();
    rowSpans.clear();
    kept = {};
    // Resetting the weights makes the next composeInto build them again for whatever tints it
    // gets.
    weights.reset();
    partsValid = composedValid = false;
}

void TintedPicture::drawParts (const Painter& paint, int numTints)
{
    // The size covers the scaled widget plus its sub-pixel offset and one extra pixel, and is at
    // least 1. For example, width 100, scale 1.5 and offset 0.25 give ceil(150.25) + 1 = 152.
    const auto width = juce::jmax (1, (int) std::ceil (offset.x + (float) size.x * scale) + 1);
    const auto height = juce::jmax (1, (int) std::ceil (offset.y + (float) size.y * scale) + 1);
    // Part 0 is drawn with every tint black, and part t with tint t - 1 white. Parts beyond
    // numTints are emptied so that stale images are not kept.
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
        // The images start cleared, so pixels the painter leaves alone stay fully transparent in
        // every part.
        image = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics pg (image);
        pg.addTransform (juce::AffineTransform::scale (scale).translated (offset));
        paint (pg, partTints);
    }
    findSpans (numTints);
    kept = {};
    // A single stride is stored because composePictureOver steps every part's rows by it; the
    // assertion checks that each white part matches.
    kept.lineStride = juce::Image::BitmapData (parts[0], juce::Image::BitmapData::readOnly).lineStride;
    kept.width = parts[0].getWidth();
    kept.black = juce::Image::BitmapData (parts[0], juce::Image::BitmapData::readOnly).data;
    for (int t = 0; t < numTints; ++t)
    {
        const juce::Image::BitmapData white (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);
        jassert (white.lineStride == kept.lineStride);
        kept.white[(size_t) t] = white.data;
    }
    kept.spans = written.data();
    kept.rowSpans = rowSpans.data();
    // Pixels no tint reaches keep the black part's colour; without tints that is the picture.
    // With tints the composed picture is made when first drawn outside the layer's image.
    composed = numTints == 0 ? parts[0] : juce::Image();
    partsValid = true;
    composedValid = numTints == 0;
    composedTints = {};
    ++partDraws;
}

void TintedPicture::findSpans (int numTints)
{
    shown.find (parts[0]);
    tinted.clear();
    written.clear();
    // The leading 0 lets the runs of row y be indexed as rowSpans[y] up to rowSpans[y + 1] for
    // every row, including the first.
    rowSpans.assign (1, 0);
    // One untinted pixel whose colour channel exceeds its alpha turns writing into the layer off
    // for the whole picture.
    writable = true;
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::optional<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t].emplace (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);
    // Clear gaps up to this long are written with the pixels around them: a clear pixel blends
    // to what was there, and a longer span costs less than another pass.
    constexpr int longestGap = 16;
    for (int y = 0; y < black.height; ++y)
    {
        const auto* b = black.getLinePointer (y);
        // A pixel depends on a tint when any white part's four bytes differ from the black part's.
        const auto differs = [&] (int x) {
            for (int t = 0; t < numTints; ++t)
                if (std::memcmp (white[(size_t) t]->getLinePointer (y) + 4 * x, b + 4 * x, 4) != 0)
                    return true;
            return false;
        };
        const auto rowStart = written.size();
        for (int x = 0; x < black.width;)
        {
            if (! differs (x))
            {
                const auto* p = b + 4 * x;
                const auto alpha = p[juce::PixelARGB::indexA];
                // Composing keeps a pixel no tint reaches only where its channels are within its
                // alpha, as the renderer leaves them.
                if (p[juce::PixelARGB::indexR] > alpha || p[juce::PixelARGB::indexG] > alpha
                    || p[juce::PixelARGB::indexB] > alpha)
                    writable = false;
                juce::uint32 pixel;
                std::memcpy (&pixel, p, 4);
                // Fully clear untinted pixels start no run. A pixel within longestGap of the
                // previous run's end extends that run: with the run ending at 10, a pixel at 26
                // (gap 16) extends it to 27, while a pixel at 27 starts a new run.
                if (pixel != 0)
                {
                    if (written.size() > rowStart && x - written.back().second <= longestGap)
                        written.back().second = x + 1;
                    else
                        written.push_back ({ x, x + 1 });
                }
                ++x;
                continue;
            }
            const auto left = x;
            while (x < black.width && differs (x))
                ++x;
            tinted.push_back ({ y, left, x });
            if (written.size() > rowStart && left - written.back().second <= longestGap)
                written.back().second = x;
            else
                written.push_back ({ left, x });
        }
        // Spans of eight pixels or more go eight at a time: a shorter one takes in clear pixels
        // beside it, joining a neighbour it reaches.
        if (black.width >= 8)
        {
            auto merged = rowStart;
            for (auto s = rowStart; s < written.size(); ++s)
            {
                auto span = written[s];
                // Each run is widened to at least eight pixels, growing right and then left at the
                // row's end. With width 100, (3, 5) becomes (3, 11) and (97, 99) becomes (92,
                // 100). A run that then reaches the previous run's end is merged into it, in
                // place, since merged never passes s.
                span.second = juce::jmax (span.second, juce::jmin (span.first + 8, black.width));
                span.first = juce::jmin (span.first, span.second - 8);
                if (merged > rowStart && span.first <= written[merged - 1].second)
                    written[merged - 1].second = juce::jmax (written[merged - 1].second, span.second);
                else
                    written[merged++] = span;
            }
            written.resize (merged);
        }
        rowSpans.push_back ((int) written.size());
    }
}

void TintedPicture::compose (const Tints& tints, int numTints)
{
    // The copy happens only once per set of parts. Later compositions overwrite only the tinted
    // runs, which stay the same until the parts are redrawn, so every other pixel keeps the black
    // part's value.
    if (! composed.isValid())
        composed = parts[0].createCopy();
    const juce::Image::BitmapData out (composed, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData black (parts[0], juce::Image::BitmapData::readOnly);
    std::array<std::optional<juce::Image::BitmapData>, maxTints> white;
    for (int t = 0; t < numTints; ++t)
        white[(size_t) t].emplace (parts[(size_t) t + 1], juce::Image::BitmapData::readOnly);
    const TintWeights tintWeights (tints, numTints);
    // Only pixels some tint reaches: the others keep the black part's colour.
    for (const auto& span : tinted)
    {
        // left is a pixel index, and each ARGB pixel takes four bytes, so start is the byte offset
        // of the run in every part's row.
        const auto start = span.left * 4;
        WhiteRows w {};
        for (int t = 0; t < numTints; ++t)
            w[(size_t) t] = white[(size_t) t]->getLinePointer (span.y) + start;
        composeRow (out.getLinePointer (span.y) + start, black.getLinePointer (span.y) + start, w, tintWeights,
                    span.right - span.left, useAvx2);
    }
    composedTints = tints;
    composedValid = true;
    ++compositions;
}

void TintedPicture::composeInto (juce::Image& target, const juce::Rectangle<int>* areaBegin,
                                 const juce::Rectangle<int>* areaEnd, juce::Point<int> at, const Tints& tints,
                                 int numTints)
{
    std::optional<juce::Image::BitmapData> opened;
    // When the target is the grid's own image, its open pixel data is reused; otherwise a
    // read-write BitmapData is opened in opened and held until the method returns.
    const auto* out = activePixelGrid.target == &target ? activePixelGrid.targetPixels : nullptr;
    if (out == nullptr)
        out = &opened.emplace (target, juce::Image::BitmapData::readWrite);
    // Weights are rebuilt only when the tints or their count change.
    if (! weights.has_value() || weights->numTints != numTints || weightsTints != tints)
    {
        weights.emplace (tints, numTints);
        weightsTints = tints;
    }
    // within is the part of the picture that the target can hold. With at (-5, 0) and a target 100
    // wide, only picture x from 5 to 105 is kept.
    const auto within = parts[0].getBounds().getIntersection (target.getBounds() - at);
    for (auto r = areaBegin; r != areaEnd; ++r)
    {
        // Each layer rectangle is moved into picture coordinates and clipped, and empty results
        // are skipped.
        const auto part = (*r - at).getIntersection (within);
        if (! part.isEmpty())
            composePictureOver (*out, at, kept, part, *weights, useAvx2);
    }
}

} // namespace tulvex
