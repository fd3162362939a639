#include "editor/RackLayerCache.h"

#include "editor/TulvexLookAndFeel.h"
#include "panels/FaceCache.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/JoinedBoxes.h"

#include <cmath>
#include <optional>
#include <vector>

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
        forgetDrift();
        stale = image.getBounds();
        setByFaces.clear();
        scale = newScale;
    }

    const auto part = imagePixelsOf (g.getClipBounds().toFloat());
    if (part.isEmpty())
        return;
    redraw (juce::RectangleList<int> (part));
    // Only the part the clip shows: the renderer sizes an image's blit by the image's whole area
    // on the target, however little of it the clip lets through.
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        image.getClippedImage (part),
        juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / scale));
}

namespace
{
uint32_t lastBaseId = 0; // ids of the bases of every layer, never reused

int64_t areaOf (juce::Rectangle<int> r)
{
    return (int64_t) r.getWidth() * r.getHeight();
}

int64_t areaOf (const juce::RectangleList<int>& list) // its rectangles never overlap
{
    int64_t sum = 0;
    for (const auto& r : list)
        sum += areaOf (r);
    return sum;
}

// The out-of-date rectangles gathered into boxes that each cover little more than they hold: the
// pieces one change was cut into join up again, changes far apart stay apart.
std::vector<juce::Rectangle<int>> boxesOf (const juce::RectangleList<int>& missing)
{
    std::vector<juce::Rectangle<int>> boxes (missing.begin(), missing.end());
    joinBoxes (boxes, 64); // pixels a join may add for nothing
    return boxes;
}
} // namespace

void RackLayerCache::redraw (juce::RectangleList<int> missing)
{
    missing.clipTo (stale);
    if (missing.isEmpty())
        return;
    if (paintUnder != nullptr && (! under.isValid() || under.getBounds() != image.getBounds()))
    {
        // What lies under the component changes only with what invalidates everything.
        under = juce::Image (juce::Image::RGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
        juce::Graphics underGraphics (under);
        underGraphics.addTransform (juce::AffineTransform::scale (scale));
        paintUnder (underGraphics);
        base = under.createCopy();
        baseId = ++lastBaseId;
    }
    // Each box is drawn on its own, clipped to that one rectangle: the renderer sizes a shape's
    // clip table by the clip's bounds, so a lamp at each end of the rack would otherwise pay for
    // everything between them. (The image stays the target: drawn into an image of its own, the
    // same shapes land a little differently on edge pixels.)
    lastUnderCopied = 0;
    auto boxes = boxesOf (missing);
    const auto firstDrawnAgain = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto box = boxes[i];
        // What faces write is followed in boxes big enough for the writes it saves to outweigh the
        // bookkeeping (a drift step's, a layout change's): the base, with every face as last
        // written, is copied in and faces that did not change leave it be. Lamps and meters copy
        // `under` and faces write as ever, and so do boxes drawn again after a face let them down.
        const auto fromBase = paintUnder != nullptr && areaOf (box) >= followedArea && i < firstDrawnAgain;
        juce::RectangleList<int> skipped;
        if (paintUnder == nullptr)
            image.clear (box);
        else if (fromBase)
        {
            skipped = setByFaces;
            skipped.clipTo (box);
            if (baseId != copiedBaseId)
            {
                // A base just made holds no face: each writes itself anew over `under`, so the
                // pixels faces set need nothing first.
                auto bare = juce::RectangleList<int> (box);
                bare.subtract (skipped);
                for (const auto& r : bare)
                    copyPixels (under, r.getPosition(), image, r);
            }
            else
                copyPixels (base, box.getPosition(), image, box);
            lastUnderCopied += areaOf (box) - areaOf (skipped);
        }
        else
        {
            copyPixels (under, box.getPosition(), image, box);
            lastUnderCopied += areaOf (box);
        }
        std::optional<FaceCache::SetPixels> set;
        if (fromBase)
        {
            set.emplace (image);
            set->base = &base;
            set->under = &under;
            set->baseId = baseId;
        }
        {
            juce::Graphics layer (image);
            layer.reduceClipRegion (box);
            layer.addTransform (juce::AffineTransform::scale (scale));
            // The layer's origin sits on the image's pixel (0, 0): panels copy their cached faces, and
            // kept pictures may write into the image where they cover whole pixels.
            const ScopedPixelGrid grid (owner, scale, image, juce::RectangleList<int> (box), layer);
            owner.paintEntireComponent (layer, true);
        }
        stale.subtract (box);
        pixelsDrawn += areaOf (box);
        checkDriftTiles (box);
        if (! set.has_value())
            continue;
        set->area.clipTo (box);
        auto missed = skipped;
        missed.subtract (set->area);
        if (! missed.isEmpty() || areaOf (set->area) != areaOf (skipped))
        {
            setByFaces.subtract (box);
            setByFaces.add (set->area);
        }
        if (set->kept && ! set->rewritten.isEmpty())
        {
            // A face written anew beside faces left as they were: where their edges meet, the
            // base's pixels held the old face too. That ring is drawn again over `under`, and
            // every face is written anew at the next step.
            for (const auto& r : set->rewritten)
            {
                juce::RectangleList<int> ring (r.expanded (2).getIntersection (box));
                ring.subtract (r.reduced (2));
                missed.add (ring);
            }
        }
        if (! missed.isEmpty())
        {
            // A face the base held is gone from there: the base shows what lies under it again,
            // and no face may count on the base any more until written into it anew.
            for (const auto& r : missed)
                copyPixels (under, r.getPosition(), base, r);
            baseId = ++lastBaseId;
        }
        for (const auto& again : boxesOf (missed))
            boxes.push_back (again);
    }
    copiedBaseId = baseId;
    settleDriftChecks();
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
        missing.add (imagePixelsOf (r.toFloat()));
    redraw (missing);
}

juce::Image RackLayerCache::upToDateImage (juce::Rectangle<int> area, float atScale) const
{
    if (atScale != scale || ! image.isValid() || image.getFormat() != juce::Image::RGB
        || ! image.getBounds().contains (area) || stale.intersectsRectangle (area))
        return {};
    return image;
}

bool RackLayerCache::invalidateAll()
{
    stale = image.getBounds();
    under = {};
    forgetDrift();
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
    return true;
}

void RackLayerCache::invalidateComponent()
{
    stale = image.getBounds();
    // Only the drift's colours changed: a measure draws at colours of its own and goes on.
    if (measure == nullptr)
        forgetDrift();
    driftWanted = paintUnder != nullptr;
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
}

juce::Rectangle<int> RackLayerCache::imagePixelsOf (juce::Rectangle<float> area) const
{
    return (area * scale).getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds());
}

bool RackLayerCache::invalidate (const juce::Rectangle<int>& area)
{
    if (scale <= 0.0f)
        stale = image.getBounds();
    else
    {
        stale.add (imagePixelsOf (area.toFloat()));
        markDriftStale (imagePixelsOf (area.toFloat()));
        // A lamp's glow shows in the measure's drawings as it was when the measure began.
        if (measure != nullptr && ! drawingForDriftMeasure)
            (repaintsWithoutDrift > 0 ? measure->glowed : measure->changed).add (imagePixelsOf (area.toFloat()));
    }
    if (onChange != nullptr)
        onChange (area);
    return true;
}

void RackLayerCache::releaseResources()
{
    image = {};
    under = {};
    base = {};
    stale.clear();
    setByFaces.clear();
    forgetDrift();
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
}

namespace
{
// The knob pointer is dark on a bright cap, else white: the side of that choice for the drifting
// colours a cap takes (knobCap, gateColour).
std::array<bool, 2> brightSides (const AuroraColours& colours)
{
    return { TulvexLookAndFeel::pointerIsDark (colours[0]), TulvexLookAndFeel::pointerIsDark (colours[4]) };
}

// A colour far from `c` on every channel, on the same side of the pointer's choice: black or white.
juce::Colour probeFor (juce::Colour c)
{
    return TulvexLookAndFeel::pointerIsDark (c) ? juce::Colours::white : juce::Colours::black;
}

// Tiles drawn anew at a step may be this share of all before the drift's pixels are measured again.
constexpr int staleShare = 16;
} // namespace

void RackLayerCache::forgetDrift()
{
    measure.reset();
    drift.reset();
    driftStale.clear();
    driftUnchecked.clear();
    driftRebased.clear();
    driftStaleTiles = 0;
}

void RackLayerCache::markTileStale (int tile)
{
    auto& flag = driftStale[(size_t) tile];
    driftStaleTiles += flag == 0 ? 1 : 0;
    flag = 1;
}

void RackLayerCache::forgetDriftIfMostlyStale()
{
    if (driftStaleTiles * staleShare > drift.tilesAcross() * drift.tilesDown())
    {
        forgetDrift();
        driftWanted = true;
    }
}

void RackLayerCache::markDriftStale (juce::Rectangle<int> area)
{
    if (! keepsDrift())
        return;
    const auto tiles = drift.tilesOf (area);
    // A lamp's glow draws no drifting colour: where it meets no drifting pixel, those stay kept.
    bool meetsDrift = repaintsWithoutDrift == 0;
    for (int ty = tiles.getY(); ty < tiles.getBottom() && ! meetsDrift; ++ty)
        for (int tx = tiles.getX(); tx < tiles.getRight() && ! meetsDrift; ++tx)
        {
            const auto t = ty * drift.tilesAcross() + tx;
            meetsDrift = drift.holdsDrift (t) || drift.drawnAnew (t);
        }
    if (! meetsDrift)
        return;
    if (repaintsWithoutDrift > 0)
    {
        // Checked once drawn: a glow that reached no kept pixel leaves them as measured.
        for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
            for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
                driftUnchecked[(size_t) (ty * drift.tilesAcross() + tx)] = 1;
        return;
    }
    for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
        for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
            markTileStale (ty * drift.tilesAcross() + tx);
    forgetDriftIfMostlyStale();
}

bool RackLayerCache::recolourForDrift (const AuroraColours& colours)
{
    if (! keepsDrift() || ! image.isValid() || finishRevision != driftFinishRevision)
        return false;
    if (const auto sides = brightSides (colours); sides != driftBright)
    {
        // A cap's pointer turned dark or white: the knobs whose caps take a colour that crossed
        // the line are drawn again. A pointer covers its cap's edge as before, so the kept pixels
        // there keep their weights and take their new colour from that drawing.
        for (const auto& area : knobsTurning ({ sides[0] != driftBright[0], sides[1] != driftBright[1] }, colours))
        {
            stale.add (area);
            const auto tiles = drift.tilesOf (area);
            for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
                for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
                {
                    const auto t = ty * drift.tilesAcross() + tx;
                    // A glow drawn there since would go unnoticed: such a tile is drawn anew.
                    if (driftUnchecked[(size_t) t] != 0)
                        markTileStale (t);
                    driftRebased[(size_t) t] = drift.holdsDrift (t) ? 1 : 0;
                }
        }
        driftBright = sides;
        forgetDriftIfMostlyStale();
        if (! drift.isKept())
            return false;
    }
    drift.apply (image, colours, driftStale);
    // Tiles the kept pixels cannot follow are drawn again, a run of them side by side at a time.
    const auto size = DriftLayer::tileSize;
    const auto across = drift.tilesAcross();
    const auto drawnAgain = [this] (int t) { return driftStale[(size_t) t] != 0 || drift.drawnAnew (t); };
    for (int ty = 0; ty < drift.tilesDown(); ++ty)
        for (int tx = 0; tx < across; ++tx)
        {
            if (! drawnAgain (ty * across + tx))
                continue;
            auto end = tx + 1;
            while (end < across && drawnAgain (ty * across + end))
                ++end;
            stale.add (juce::Rectangle<int> (tx * size, ty * size, (end - tx) * size, size)
                           .getIntersection (image.getBounds()));
            tx = end;
        }
    if (onChange != nullptr)
        onChange (owner.getLocalBounds());
    return true;
}

std::vector<juce::Rectangle<int>> RackLayerCache::knobsTurning (std::array<bool, 2> turned,
                                                                const AuroraColours& colours) const
{
    std::vector<juce::Rectangle<int>> areas;
    std::function<void (const juce::Component&)> visit = [&] (const juce::Component& parent) {
        for (const auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (const auto* knob = dynamic_cast<const juce::Slider*> (child); knob != nullptr && knob->isRotary())
            {
                const auto cap = TulvexLookAndFeel::capColourForRole (knob->getProperties()["caprole"]);
                if ((turned[0] && cap == colours[0]) || (turned[1] && cap == colours[4]))
                    areas.push_back (imagePixelsOf (owner.getLocalArea (knob, knob->getLocalBounds()).toFloat()));
            }
            visit (*child);
        }
    };
    visit (owner);
    return areas;
}

void RackLayerCache::checkDriftTiles (juce::Rectangle<int> box)
{
    if (! keepsDrift())
        return;
    const auto tiles = drift.tilesOf (box);
    const auto live = auroraColours();
    for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
        for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
        {
            const auto t = ty * drift.tilesAcross() + tx;
            if (driftRebased[(size_t) t] != 0)
            {
                // A glow drawn there since the pointer turned would be taken in with the weights
                // it no longer has: such a tile is drawn anew instead.
                if (driftUnchecked[(size_t) t] != 0 && driftStale[(size_t) t] == 0)
                    markTileStale (t);
                else
                    drift.rebase (image, live, t, box);
                continue;
            }
            if (driftUnchecked[(size_t) t] == 0 || driftStale[(size_t) t] != 0)
                continue;
            if (! drift.follows (image, live, t, box, 1))
                markTileStale (t);
        }
}

void RackLayerCache::settleDriftChecks()
{
    if (! keepsDrift())
        return;
    // A tile is checked through once no part of it waits to be drawn.
    const auto size = DriftLayer::tileSize;
    for (int ty = 0; ty < drift.tilesDown(); ++ty)
        for (int tx = 0; tx < drift.tilesAcross(); ++tx)
        {
            const auto t = (size_t) (ty * drift.tilesAcross() + tx);
            if ((driftUnchecked[t] != 0 || driftRebased[t] != 0)
                && ! stale.intersectsRectangle ({ tx * size, ty * size, size, size }))
                driftUnchecked[t] = driftRebased[t] = 0;
        }
    forgetDriftIfMostlyStale();
}

void RackLayerCache::drawWhole (juce::Image& into)
{
    copyPixels (under, {}, into, into.getBounds());
    juce::Graphics layer (into);
    layer.addTransform (juce::AffineTransform::scale (scale));
    const ScopedPixelGrid grid (owner, scale, into, juce::RectangleList<int> (into.getBounds()), layer);
    owner.paintEntireComponent (layer, true);
}

// A component that repaints the whole rack while it is drawn here ends the measure (see
// invalidateAll): the caller looks for it after each drawing.
juce::Image RackLayerCache::drawForMeasure (const AuroraColours& colours)
{
    const auto live = auroraColours();
    setAuroraColours (colours);
    juce::Image drawn (juce::Image::RGB, image.getWidth(), image.getHeight(), false, juce::SoftwareImageType());
    // A component asking to be repainted while it is drawn here is drawn as it is in every drawing.
    drawingForDriftMeasure = true;
    drawWhole (drawn);
    drawingForDriftMeasure = false;
    setAuroraColours (live);
    return drawn;
}

bool RackLayerCache::measureDriftPart (const AuroraColours& drawnAt)
{
    driftWanted = false;
    const auto drawable = paintUnder != nullptr && image.isValid() && image.getFormat() == juce::Image::RGB
                          && under.isValid() && under.getBounds() == image.getBounds() && scale > 0.0f;
    if (measure == nullptr)
    {
        if (! drawable)
            return true;
        measure = std::make_unique<DriftMeasure>();
        measure->at = drawnAt;
        measure->finishRevision = finishRevision;
        measure->scale = scale;
        measure->bounds = image.getBounds();
        ++driftMeasures;
        measure->number = ++driftMeasureNumber;
        const auto baseline = drawForMeasure (drawnAt);
        if (measure == nullptr)
            return true;
        drift.begin (baseline, drawnAt);
        driftStale.assign ((size_t) (drift.tilesAcross() * drift.tilesDown()), 0);
        driftUnchecked = driftRebased = driftStale;
        driftStaleTiles = 0;
        return false;
    }
    auto& m = *measure;
    if (! drawable || finishRevision != m.finishRevision || scale != m.scale || image.getBounds() != m.bounds)
    {
        // Drawings of another size or finish cannot be set beside the first: measured again later.
        forgetDrift();
        driftWanted = paintUnder != nullptr;
        return true;
    }
    if (m.probesDrawn < (int) m.at.size())
    {
        const auto k = (size_t) m.probesDrawn++;
        auto moved = m.at;
        moved[k] = probeFor (m.at[k]);
        const auto probe = drawForMeasure (moved);
        if (measure == nullptr)
            return true;
        drift.addProbe ((int) k, moved[k], probe);
        if (m.probesDrawn == (int) m.at.size())
            drift.finish();
        return false;
    }
    // Far along the drift, where a blend that is not a plain sum would show. Colours past a
    // pointer's turn are left out: a turn draws the turned knobs again (see recolourForDrift).
    for (; m.nextEighth < 8 && m.checks < 3; ++m.nextEighth)
    {
        const auto colours = auroraColoursAt (auroraPhase + (float) m.nextEighth / 8.0f);
        if (brightSides (colours) != brightSides (m.at))
            continue;
        const auto drawn = drawForMeasure (colours);
        if (measure == nullptr)
            return true;
        drift.check (drawn, colours, 2);
        ++m.checks;
        ++m.nextEighth;
        return false;
    }
    endDriftMeasure();
    return true;
}

void RackLayerCache::endDriftMeasure()
{
    const auto ended = std::move (measure);
    drift.endMeasuring();
    driftStale.assign ((size_t) (drift.tilesAcross() * drift.tilesDown()), 0);
    driftUnchecked = driftStale;
    driftRebased = driftStale;
    driftStaleTiles = 0;
    driftBright = brightSides (ended->at);
    driftFinishRevision = ended->finishRevision;
    // The image shows the component as it is now, drawn at the live colours: steps write the kept
    // pixels from the colours measured on. What changed while measuring looks different in some
    // drawings than in others, so its tiles are drawn anew at every step. Lamps were drawn as
    // they were when it began: where one has changed since, its area is drawn again and checked,
    // as after a glow's repaint. Another layer's measure begun meanwhile (another editor) had
    // lamps take the level of that moment: lamps that changed are then taken as any change.
    if (driftMeasureNumber != ended->number)
    {
        ended->changed.add (ended->glowed);
        ended->glowed.clear();
    }
    for (const auto& area : ended->changed)
    {
        const auto tiles = drift.tilesOf (area);
        for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
            for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
                markTileStale (ty * drift.tilesAcross() + tx);
    }
    for (const auto& area : ended->glowed)
    {
        const auto tiles = drift.tilesOf (area);
        for (int ty = tiles.getY(); ty < tiles.getBottom(); ++ty)
            for (int tx = tiles.getX(); tx < tiles.getRight(); ++tx)
                driftUnchecked[(size_t) (ty * drift.tilesAcross() + tx)] = 1;
        stale.add (area);
    }
    forgetDriftIfMostlyStale();
}

} // namespace tulvex
