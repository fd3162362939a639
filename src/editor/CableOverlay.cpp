#include "editor/CableOverlay.h"

#include "editor/CableDrawing.h"
#include "editor/ClipBlit.h"
#include "editor/FlowDrawing.h"
#include "editor/FlowFrame.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/CablePlug.h"

#include <algorithm>

namespace tulvex
{
namespace
{
bool sameCable (const Cable& a, const Cable& b)
{
    return a.sameEnds (b);
}

bool samePort (const Cable& a, const Cable& b, bool atSource)
{
    return atSource ? a.srcModule == b.srcModule && a.srcPort == b.srcPort
                    : a.dstModule == b.dstModule && a.dstPort == b.dstPort;
}

float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const juce::Line<float> line (a, b);
    juce::Point<float> nearest;
    return line.getDistanceFromPoint (p, nearest);
}
} // namespace

CableOverlay::CableOverlay() : flowFrame (std::make_unique<FlowFrame>())
{
    setWantsKeyboardFocus (true);
}

CableOverlay::~CableOverlay() = default;

std::optional<CableOverlay::PlugHit> CableOverlay::plugAt (juce::Point<float> point) const
{
    for (int i = (int) views.size() - 1; i >= 0; --i)
    {
        const auto& view = views[(size_t) i];
        const auto toStart = point.getDistanceFrom (view.start);
        const auto toEnd = point.getDistanceFrom (view.end);
        if (toStart <= 12.0f || toEnd <= 12.0f)
            return PlugHit { i, toStart <= toEnd };
    }
    return std::nullopt;
}

int CableOverlay::cableAt (juce::Point<float> point) const
{
    int best = -1;
    float bestDistance = 8.0f;
    for (int i = 0; i < (int) views.size(); ++i)
    {
        const auto path = cablePath (views[(size_t) i].start, views[(size_t) i].end, (float) getHeight());
        const auto length = path.getLength (juce::AffineTransform(), 0.6f);
        auto previous = path.getPointAlongPath (0.0f);
        for (int s = 1; s <= 24; ++s)
        {
            const auto next = path.getPointAlongPath (length * (float) s / 24.0f, juce::AffineTransform(), 0.6f);
            // A later cable wins a tie: it is drawn on top.
            if (const auto d = distanceToSegment (point, previous, next); d <= bestDistance)
            {
                bestDistance = d;
                best = i;
            }
            previous = next;
        }
    }
    return best;
}

void CableOverlay::selectCable (const Cable& cable)
{
    // A second selection call clears instead: clicking another cable first deselects.
    if (hasSelection())
    {
        clearSelection();
        return;
    }
    selected = cable;
    readoutAtDestination = false;
    if (const auto* view = viewOf (cable); view != nullptr && ! usableArea().contains (view->start))
        showEnd (true);
    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

void CableOverlay::clearSelection()
{
    selected = { -1, -1, -1, -1, -1 };
    rows.clear();
    cycling = false;
    cycleTime = 0.0f;
    repaint();
}

bool CableOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    if (openPopup().contains (p) || carrying || plugAt (p).has_value())
        return true;
    // A knob under a cable stays reachable; plugs and popups above still win.
    if (isKnobAt != nullptr && isKnobAt (p))
        return false;
    return cableAt (p) >= 0;
}

bool CableOverlay::showsReadout() const
{
    return rows.empty() && flowMode == 2 && hasSelection() && ! dragging && ! moduleDragActive;
}

juce::Rectangle<float> CableOverlay::openPopup() const
{
    if (! rows.empty())
        return listRect();
    return showsReadout() ? readoutRect() : juce::Rectangle<float>();
}

void CableOverlay::armPress (const CableView& view, bool atSource, juce::Point<float> position)
{
    pressArmed = true;
    pressedCable = view.cable;
    pressedAtSource = atSource;
    pressPosition = position;
    stackedViews.clear();
    for (const auto& other : views)
        if (samePort (other.cable, view.cable, atSource))
            stackedViews.push_back (other);
}

void CableOverlay::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto position = e.position;
    const auto right = e.mods.isRightButtonDown();
    const auto listOpen = ! rows.empty();
    const auto popup = chooserMode ? juce::Rectangle<float>() : openPopup();

    if (! right && hasSelection() && ! popup.isEmpty())
        for (int i = 0; i < 6; ++i)
            if (swatchBox (popup, i, listOpen).contains (position))
            {
                const auto cable = selected;
                if (onColour != nullptr)
                    onColour (cable, i);
                return;
            }

    if (hasSelection() && ! e.mods.isShiftDown() && ! e.mods.isAltDown() && ! right && ! carrying)
    {
        if (popup.contains (position) && position.y < popup.getY() + 28.0f)
        {
            showEnd (position.x < popup.getCentreX());
            return;
        }
        if (const auto* view = viewOf (selected))
        {
            const auto toStart = position.getDistanceFrom (view->start);
            const auto toEnd = position.getDistanceFrom (view->end);
            if (juce::jmin (toStart, toEnd) <= 12.0f)
            {
                armPress (*view, toStart <= toEnd, position);
                return;
            }
        }
    }

    if (listOpen)
    {
        listPressed (position);
        return;
    }

    if (carrying)
    {
        carrying = false;
        if (right)
        {
            if (onCancel != nullptr)
                onCancel();
        }
        else if (onDropClick != nullptr)
            onDropClick (e.getScreenPosition());
        return;
    }

    const auto plug = plugAt (position);
    if (right)
    {
        const auto index = plug ? plug->view : cableAt (position);
        if (index >= 0 && onRemove != nullptr)
            onRemove (views[(size_t) index].cable);
        return;
    }
    if (! plug)
    {
        if (const auto index = cableAt (position); index >= 0)
            selectCable (views[(size_t) index].cable);
        else
            clearSelection();
        return;
    }
    const auto view = views[(size_t) plug->view];
    if (e.mods.isShiftDown() || e.mods.isAltDown())
    {
        clearSelection();
        if (onPlugNewCable != nullptr)
            onPlugNewCable (view.cable, plug->atSource);
        return;
    }
    armPress (view, plug->atSource, position);
    if (stackedViews.size() > 1)
    {
        pendingChooser = true;
        startTimer (chooserDelayMs);
    }
}

void CableOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (pressArmed && e.position.getDistanceFrom (pressPosition) > dragThreshold)
    {
        stopTimer();
        pressArmed = false;
        pendingChooser = false;
        const auto wasSelected = pressedCable.sameEnds (selected);
        clearSelection();
        if (stackedViews.size() > 1 && ! wasSelected)
            openCableList (stackedViews, pressPosition, true);
        else if (onPlugDragStart != nullptr)
            onPlugDragStart (pressedCable, pressedAtSource);
    }
    if (dragging && onDragMove != nullptr)
        onDragMove (e.getScreenPosition());
}

void CableOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (pressArmed)
    {
        stopTimer();
        pressArmed = false;
        pendingChooser = false;
        if (hasSelection() && pressedCable.sameEnds (selected))
            showEnd (pressedAtSource);
        else if (stackedViews.size() > 1 && ! hasSelection())
            openCableList (stackedViews, pressPosition, false);
        else
            selectCable (pressedCable);
        return;
    }
    if (dragging && ! carrying && onDragEnd != nullptr)
        onDragEnd (e.getScreenPosition());
}

void CableOverlay::mouseMove (const juce::MouseEvent& e)
{
    if (carrying && onDragMove != nullptr)
        onDragMove (e.getScreenPosition());
}

void CableOverlay::timerCallback()
{
    // Held still on stacked cables: offer the choice of which one to move.
    stopTimer();
    if (! pendingChooser)
        return;
    pendingChooser = false;
    pressArmed = false;
    openCableList (stackedViews, pressPosition, true);
}

bool CableOverlay::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        if (dragging || pendingChooser)
        {
            stopTimer();
            pendingChooser = carrying = pressArmed = chooserMode = false;
            if (onCancel != nullptr)
                onCancel();
            return true;
        }
        if (hasSelection() || ! rows.empty())
        {
            clearSelection();
            return true;
        }
        return false;
    }
    if ((key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey) && hasSelection())
    {
        const auto cable = selected; // the handler clears the selection
        if (onRemove != nullptr)
            onRemove (cable);
        return true;
    }
    return false;
}

namespace
{
bool sameView (const CableView& a, const CableView& b)
{
    return a.start == b.start && a.end == b.end && a.colour == b.colour && a.cable.sameEnds (b.cable)
           && a.cable.colourSlot == b.cable.colourSlot;
}

// Everything a cable paints, shadow, plugs and tags included, lies inside its bounds.
juce::Rectangle<float> paintedArea (const CableView& view)
{
    return cableBounds (view.start, view.end);
}
} // namespace

juce::Rectangle<float> CableOverlay::changedCableArea() const
{
    // Walks both lists in order: views found in both keep their order, so only the cables that
    // came, went or changed mark their areas.
    juce::Rectangle<float> area;
    size_t i = 0, j = 0;
    while (i < layerViews.size() || j < views.size())
    {
        if (i < layerViews.size() && j < views.size() && sameView (layerViews[i], views[j]))
        {
            ++i;
            ++j;
            continue;
        }
        const auto oldStaysLater = i < layerViews.size()
                                   && std::any_of (views.begin() + (std::ptrdiff_t) j, views.end(),
                                                   [&] (const CableView& v) { return sameView (v, layerViews[i]); });
        if (j < views.size() && (i >= layerViews.size() || oldStaysLater))
            area = area.getUnion (paintedArea (views[j++]));
        else
            area = area.getUnion (paintedArea (layerViews[i++]));
    }
    return area;
}

std::pair<int, int> CableOverlay::layerSizeAt (float scale) const
{
    return { juce::roundToInt (std::ceil ((float) getWidth() * scale)),
             juce::roundToInt (std::ceil ((float) getHeight() * scale)) };
}

void CableOverlay::updateCableLayer (float scale, juce::Rectangle<float> needed)
{
    const auto [width, height] = layerSizeAt (scale);
    const auto sameFrame = cableLayer.isValid() && cableLayer.getWidth() == width && cableLayer.getHeight() == height
                           && layerScale == scale && layerTags == tagsInLayer() && layerSelected.sameEnds (selected)
                           && (! hasSelection() || layerAccent == lookColours.accent);
    if (! sameFrame)
    {
        if (cableLayer.getWidth() != width || cableLayer.getHeight() != height)
        {
            cableLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
            cableRuns.reset (width, height);
        }
        layerValid.clear();
    }
    else if (const auto changed = changedCableArea(); ! changed.isEmpty())
    {
        layerValid.subtract ((changed * scale).getSmallestIntegerContainer().expanded (1));
    }
    layerViews = views;
    layerScale = scale;
    layerTags = tagsInLayer();
    layerSelected = selected;
    layerAccent = lookColours.accent;

    // Only the part a repaint shows is drawn, and only where the layer is out of date.
    juce::RectangleList<int> missing (
        (needed * scale).getSmallestIntegerContainer().expanded (1).getIntersection (cableLayer.getBounds()));
    missing.subtract (layerValid);
    if (missing.isEmpty())
        return;
    for (const auto& r : missing)
        cableLayer.clear (r);
    juce::Graphics layer (cableLayer);
    layer.reduceClipRegion (missing);
    layer.addTransform (juce::AffineTransform::scale (scale));
    paintCables (layer, missing.getBounds().toFloat() / scale);
    layerValid.add (missing);
    lastLayerDraw = missing.getBounds();
    ++cableLayerDraws;
    for (const auto& r : missing)
    {
        cableRuns.update (cableLayer, r);
        flowFrame->invalidateUnder (r);
    }
}

void CableOverlay::underChanged (juce::Rectangle<int> area)
{
    if (const auto scale = flowFrame->getScale(); scale > 0.0f)
        flowFrame->invalidateUnder ((area.toFloat() * scale).getSmallestIntegerContainer().expanded (1));
}

void CableOverlay::betweenChanged (juce::Rectangle<int> area)
{
    if (const auto scale = flowFrame->getScale(); scale > 0.0f)
    {
        const auto device = (area.toFloat() * scale).getSmallestIntegerContainer().expanded (1);
        betweenKept.subtract (device);
        flowFrame->invalidateUnder (device);
    }
}

void CableOverlay::drawUnder (juce::Image& target, const juce::RectangleList<int>& runs, float scale)
{
    // The components between are drawn once over all the runs they touch. The overlay's origin
    // lies on a whole device pixel, so they land on the pixels where the window would paint them.
    juce::RectangleList<int> between;
    for (const auto& r : frameBetween)
        between.add ((r.toFloat() * scale).getSmallestIntegerContainer().expanded (1));
    between.clipTo (runs);
    // Where they paint opaque colour their picture is kept: a change under them (an Aurora drift
    // step redraws the whole rack) leaves it as it was.
    const auto opaque = opaqueBetween != nullptr ? opaqueBetween() : juce::RectangleList<int>();
    if (betweenPicture.getBounds() != target.getBounds() || keptScale != scale
        || ! std::equal (opaque.begin(), opaque.end(), keptOpaque.begin(), keptOpaque.end()))
    {
        betweenKept.clear();
        keptOpaque = opaque;
        keptScale = scale;
        if (betweenPicture.getBounds() != target.getBounds())
            betweenPicture =
                juce::Image (juce::Image::RGB, target.getWidth(), target.getHeight(), false, juce::SoftwareImageType());
    }
    auto kept = between;
    kept.clipTo (betweenKept);
    auto painted = between;
    painted.subtract (betweenKept);

    // All the layers lie on the same pixels, so the cables are blended here exactly as the renderer
    // would blend them over what lies under the overlay: with the picture, a row at a time, except
    // where components between are drawn afresh.
    auto blendLater = painted;
    std::vector<CoveredRuns::Piece> keptHere;
    for (const auto& r : runs)
    {
        if (const auto picture = pictureUnder != nullptr ? pictureUnder (r, scale) : juce::Image();
            picture.isValid() && picture.getBounds().contains (r))
        {
            // The kept components go in with the picture; where they are drawn afresh, the
            // picture is copied again after this and the cables blended once they are drawn.
            keptHere.clear();
            for (const auto& part : kept)
                if (part.intersects (r))
                    keptHere.push_back ({ &betweenPicture, part });
            cableRuns.copyAndBlendOver (cableLayer, picture, target, r, keptHere);
            for (const auto& part : painted)
                if (part.intersects (r))
                    copyPixels (picture, part.getPosition(), target, part);
            continue;
        }
        // Drawn into an image of the piece's own size and copied in: the renderer sizes the work
        // of an image's blit by the target image, not the clip.
        juce::Image piece (juce::Image::RGB, r.getWidth(), r.getHeight(), false, juce::SoftwareImageType());
        {
            juce::Graphics layer (piece);
            layer.addTransform (juce::AffineTransform::scale (scale).translated ((float) -r.getX(), (float) -r.getY()));
            paintUnder (layer);
        }
        copyPixels (piece, {}, target, r);
        for (const auto& part : kept)
            if (part.intersects (r))
                copyPixels (betweenPicture, part.getPosition(), target, part);
        blendLater.add (r);
    }
    if (! painted.isEmpty())
    {
        {
            juce::Graphics layer (target);
            layer.reduceClipRegion (painted);
            layer.addTransform (juce::AffineTransform::scale (scale));
            paintBetween (layer);
        }
        lastBetweenDrawn = painted;
        // Only device pixels wholly inside the opaque area are kept: at its edges the rack shows.
        for (const auto& r : keptOpaque)
        {
            const auto device = r.toFloat() * scale;
            const auto inside = juce::Rectangle<int>::leftTopRightBottom (
                (int) std::ceil (device.getX()), (int) std::ceil (device.getY()), (int) std::floor (device.getRight()),
                (int) std::floor (device.getBottom()));
            auto keep = painted;
            keep.clipTo (inside);
            for (const auto& part : keep)
            {
                copyPixels (target, part.getPosition(), betweenPicture, part);
                betweenKept.add (part);
            }
        }
        // Fewer, larger rectangles make the next refreshes' cuts cheaper.
        betweenKept.consolidate();
    }
    for (const auto& r : blendLater)
        cableRuns.blendOver (cableLayer, target, r);
}

void CableOverlay::paint (juce::Graphics& g)
{
    if (haloRadius <= 0.0f)
    {
        paintAll (g);
        return;
    }
    // A held knob: everything is drawn as usual outside its halo and faint inside it.
    const juce::Rectangle<float> halo (haloCentre.x - haloRadius, haloCentre.y - haloRadius, 2.0f * haloRadius,
                                       2.0f * haloRadius);
    {
        juce::Graphics::ScopedSaveState outside (g);
        juce::Path clip;
        clip.addRectangle (getLocalBounds().toFloat());
        clip.addEllipse (halo);
        clip.setUsingNonZeroWinding (false);
        g.reduceClipRegion (clip);
        paintAll (g);
    }
    {
        juce::Graphics::ScopedSaveState inside (g);
        juce::Path clip;
        clip.addEllipse (halo);
        g.reduceClipRegion (clip);
        if (isOpaque())
        {
            // The faint cables lie over the rack, which the window did not paint under the overlay.
            juce::Graphics::ScopedSaveState below (g);
            paintUnder (g);
            if (drawnThrough != nullptr && paintBetween != nullptr && g.reduceClipRegion (drawnThrough()))
                paintBetween (g);
        }
        g.beginTransparencyLayer (0.12f);
        paintAll (g);
        g.endTransparencyLayer();
    }
}

void CableOverlay::paintAll (juce::Graphics& g)
{
    // The cables themselves change only with an edit or a selection, so they are drawn into a
    // layer at the device's pixel scale; a repaint only composites the part it needs. Flow marks
    // move every tick and are drawn over it, with the tags and rings that lie above them.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto area = g.getClipBounds().toFloat();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    paintRings = jackRingsOf (views, selected);
    if (paintUnder == nullptr)
    {
        updateCableLayer (scale, area);
        drawLayer (g, cableLayer, scale);
        if (flowMode != 0)
            paintFlowLive (g, scale, area);
    }
    else
        paintFramed (g, scale, area);
    if (dragging)
        paintDrag (g);
    if (moduleDragActive)
        paintModuleDrag (g);
    if (! rows.empty())
        paintCableList (g);
    else if (showsReadout())
        paintReadout (g);
}

void CableOverlay::paintFlowLive (juce::Graphics& g, float scale, juce::Rectangle<float> area)
{
    paintFlow (g, area);
    // The tags and ring backgrounds lie only around the jacks: the rest of their layer is empty
    // and is not blended.
    updateMarksLayer (scale);
    for (const auto& ring : paintRings)
        if (const auto box = jackRingArea (ring.centre); box.intersects (area))
            drawLayerPart (g, marksLayer, scale, box);
    paintJackMarks (g, area, ringArcs);
}

void CableOverlay::paintFramed (juce::Graphics& g, float scale, juce::Rectangle<float> area)
{
    // Cables, flow marks and jack marks change together only with an edit, a selection or a mode;
    // otherwise the tick says where the marks changed (flowChanged).
    const auto [width, height] = layerSizeAt (scale);
    flowFrame->fit (width, height, scale);
    const auto sameMarks = frameMode == flowMode && frameHints == showHints && frameSelected.sameEnds (selected)
                           && std::equal (frameViews.begin(), frameViews.end(), views.begin(), views.end(), sameView);
    if (! sameMarks)
    {
        flowFrame->invalidateAll();
        frameMode = flowMode;
        frameHints = showHints;
        frameSelected = selected;
        frameViews = views;
    }
    if (flowMode != 0)
        updateMarksLayer (scale);

    // Where other components lie between the rack and the overlay, an opaque overlay's frame holds
    // them too (the window paints nothing under it); they tell of their own repaints
    // (underChanged), and where they come or go the frame is drawn again.
    const auto through = drawnThrough != nullptr ? drawnThrough() : juce::RectangleList<int>();
    const auto framedThrough = isOpaque() && paintBetween != nullptr ? through : juce::RectangleList<int>();
    if (! std::equal (framedThrough.begin(), framedThrough.end(), frameBetween.begin(), frameBetween.end()))
    {
        for (const auto& r : frameBetween)
            betweenChanged (r);
        for (const auto& r : framedThrough)
            betweenChanged (r);
        frameBetween = framedThrough;
        betweenKept.clear();
    }

    // The squares the repaint touches are brought up to date whole, from layers up to date there.
    const auto device = (area * scale).getSmallestIntegerContainer().expanded (1);
    const auto squareArea = flowFrame->squareBounds (device);
    const auto squares = squareArea.toFloat() / scale;
    updateCableLayer (scale, squares);
    // The rack's panels are drawn again once for all the pieces the frame may draw under its marks.
    if (prepareUnder != nullptr)
        prepareUnder (juce::RectangleList<int> (squares.getSmallestIntegerContainer()));
    flowFrame->refresh (
        device,
        [this, scale] (juce::Image& target, const juce::RectangleList<int>& runs) { drawUnder (target, runs, scale); },
        [this, squares] (MarkTarget& marks) {
            if (flowMode != 0)
                drawFlowMarks (marks, squares);
        });

    const auto shownThrough = isOpaque() ? juce::RectangleList<int>() : through;
    {
        juce::Graphics::ScopedSaveState state (g);
        for (const auto& r : shownThrough)
            g.excludeClipRegion (r);
        // Copied rectangle by rectangle of the clip where the renderer allows; else a band of
        // squares at a time, clipped to the band: the renderer sizes an image's blit by the whole
        // image area it covers and fits its clip to that area rectangle by rectangle.
        if (! blitOntoClip (g, flowFrame->getImage(), scale, squareArea))
            for (auto y = squareArea.getY(); y < squareArea.getBottom(); y += FlowFrame::tile)
            {
                const auto band = squareArea.withY (y).withHeight (FlowFrame::tile).toFloat() / scale;
                juce::Graphics::ScopedSaveState bandState (g);
                if (g.reduceClipRegion (band.getSmallestIntegerContainer()))
                    drawLayerPart (g, flowFrame->getImage(), scale, band);
            }
    }
    // Over components that the window painted between the rack and a transparent overlay, the
    // cables and their marks are drawn as usual.
    for (const auto& r : shownThrough)
    {
        juce::Graphics::ScopedSaveState state (g);
        if (! g.reduceClipRegion (r))
            continue;
        const auto part = r.toFloat().getIntersection (area);
        drawLayerPart (g, cableLayer, scale, part);
        if (flowMode != 0)
            paintFlowLive (g, scale, part);
    }
}

void CableOverlay::drawFlowMarks (MarkTarget& marks, juce::Rectangle<float> area)
{
    drawCableFlows (marks, area);
    const auto scale = marks.pixelScale();
    ringsKept.resize (paintRings.size());
    for (size_t i = 0; i < paintRings.size(); ++i)
    {
        const auto& ring = paintRings[i];
        const auto box = jackRingArea (ring.centre);
        if (! box.intersects (area) || ! marks.wants (box))
            continue;
        flowFrame->blendOver (marksLayer, (box * scale).getSmallestIntegerContainer());
        drawJackRingArcs (marks, ring, &ringsKept[i]);
    }
}

void CableOverlay::viewsRebuilt()
{
    flowFrame->invalidateAll();
    repaint();
}

void CableOverlay::flowChanged (const ChangedSquares& changed, const juce::RectangleList<int>& areas)
{
    // Only the squares a changed mark touches go stale; the rest of a repainted area is copied from
    // the frame as it is. The frame goes stale under a component above too: it may move away.
    if (const auto scale = flowFrame->getScale(); scale > 0.0f)
    {
        if (changed.squareSize() == (float) FlowFrame::tile / scale)
            flowFrame->invalidate (changed);
        else
            for (const auto& area : areas)
                flowFrame->invalidate ((area.toFloat() * scale).getSmallestIntegerContainer().expanded (1));
    }
    auto shown = areas;
    if (coveredAbove != nullptr)
        shown.subtract (coveredAbove());
    for (const auto& area : shown)
        repaint (area);
}

void CableOverlay::paintCables (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto height = (float) getHeight();
    const auto anySelected = hasSelection();
    const auto isSelected = [this] (const CableView& view) { return sameCable (view.cable, selected); };
    const auto stroke = [] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };
    std::vector<const CableView*> shown;
    for (const auto& view : views)
        if (paintedArea (view).intersects (area))
            shown.push_back (&view);

    for (const auto* view : shown)
    {
        g.setColour (juce::Colours::black.withAlpha (anySelected && ! isSelected (*view) ? 0.05f : 0.26f));
        g.strokePath (cablePath (view->start, view->end, height), stroke (6.5f),
                      juce::AffineTransform::translation (0.0f, 3.0f));
    }
    for (const auto* view : shown)
        drawCable (g, view->start, view->end, view->colour, anySelected && ! isSelected (*view) ? 0.22f : 1.0f, height);
    for (const auto* view : shown)
    {
        if (! isSelected (*view))
            continue;
        g.setColour (lookColours.accent.withAlpha (0.95f));
        g.strokePath (cablePath (view->start, view->end, height), stroke (8.0f));
        drawCable (g, view->start, view->end, view->colour, 1.0f, height);
    }

    if (tagsInLayer())
        paintJackMarks (g, area, tagMarks);
}

void CableOverlay::drawLayer (juce::Graphics& g, const juce::Image& image, float scale)
{
    if (scale == 1.0f)
        g.drawImageAt (image, 0, 0);
    else
    {
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    }
}

void CableOverlay::drawLayerPart (juce::Graphics& g, const juce::Image& image, float scale, juce::Rectangle<float> area)
{
    const auto part = (area * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    if (part.isEmpty() || blitOntoClip (g, image, scale, part)
        || ! g.clipRegionIntersects ((part.toFloat() / scale).getSmallestIntegerContainer()))
        return;
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (
        image.getClippedImage (part),
        juce::AffineTransform::translation ((float) part.getX(), (float) part.getY()).scaled (1.0f / scale));
}

void CableOverlay::updateMarksLayer (float scale)
{
    const auto [width, height] = layerSizeAt (scale);
    const auto same = marksLayer.isValid() && marksLayer.getWidth() == width && marksLayer.getHeight() == height
                      && marksScale == scale && marksHints == showHints && marksSelected.sameEnds (selected)
                      && std::equal (marksViews.begin(), marksViews.end(), views.begin(), views.end(), sameView);
    if (same)
        return;
    if (marksLayer.getWidth() != width || marksLayer.getHeight() != height)
        marksLayer = juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    else
        marksLayer.clear (marksLayer.getBounds());
    marksViews = views;
    marksScale = scale;
    marksHints = showHints;
    marksSelected = selected;

    juce::Graphics layer (marksLayer);
    layer.addTransform (juce::AffineTransform::scale (scale));
    paintJackMarks (layer, getLocalBounds().toFloat(), (showHints ? tagMarks : 0) | ringBackgrounds);
}

void CableOverlay::paintFlow (juce::Graphics& g, juce::Rectangle<float> area)
{
    GraphicsMarks marks (g);
    drawCableFlows (marks, area);
}

void CableOverlay::drawCableFlows (MarkTarget& marks, juce::Rectangle<float> area)
{
    // A tick repaints small areas along many cables: a cable's marks are drawn only when one of
    // them lies on a piece of the cable (not merely inside its bounds).
    const auto height = (float) getHeight();
    const auto scale = marks.pixelScale();
    flowShapes.resize (views.size());
    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& view = views[i];
        if ((hasSelection() && ! sameCable (view.cable, selected)) || ! paintedArea (view).intersects (area))
            continue;
        auto& shape = flowShapes[i];
        if (! shape.fits (view, height, scale))
            shape = flowShapeOf (view, height, scale);
        if (std::any_of (shape.band.begin(), shape.band.end(),
                         [&marks] (const juce::Rectangle<float>& box) { return marks.wants (box); }))
            drawCableFlow (marks, view, shape, flowMode, flowPhase);
    }
}

void CableOverlay::paintJackMarks (juce::Graphics& g, juce::Rectangle<float> area, int marks)
{
    // Once per jack, at the first cable that uses it (of all cables, drawn or not).
    for (const auto& ring : paintRings)
    {
        const auto box = jackRingArea (ring.centre);
        if (! area.intersects (box) || ! g.clipRegionIntersects (box.getSmallestIntegerContainer()))
            continue;
        // A tag fades like its ring when another cable is selected.
        if ((marks & tagMarks) != 0)
            drawCablePlug (g, ring.centre, ring.atSource, ring.opacity < 1.0f ? 0.3f : 1.0f);
        if ((marks & ringBackgrounds) != 0)
            drawJackRingBackground (g, ring);
        if ((marks & ringArcs) != 0)
            drawJackRingArcs (g, ring);
    }
}

void CableOverlay::paintDrag (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    for (const auto& target : dropTargets)
    {
        const auto v = showHints && target.compatible
                           ? std::sin (juce::MathConstants<float>::twoPi * hintPhase) * 0.5f + 0.5f
                           : 0.0f;
        const auto r = target.suggested ? 3.0f * v + 15.0f : 3.0f * v + 11.0f;
        const auto colour = target.compatible ? dragColour : juce::Colour (0xffb43a32);
        const juce::Rectangle<float> disc (target.position.x - r, target.position.y - r, 2.0f * r, 2.0f * r);
        g.setColour (colour.withAlpha (target.suggested ? 0.16f * v + 0.24f : 0.16f * v + 0.12f));
        g.fillEllipse (disc);
        g.setColour (colour.withAlpha (target.suggested ? 0.95f : 0.35f * v + 0.55f));
        g.drawEllipse (disc, target.suggested ? 2.4f : 1.4f);
    }
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    g.strokePath (cablePath (dragAnchor, dragEnd, height),
                  juce::PathStrokeType (6.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::translation (0.0f, 3.0f));
    drawCable (g, dragAnchor, dragEnd, dragColour, 0.8f, height);
    if (showHints)
    {
        drawCablePlug (g, dragAnchor, anchorIsOutput, 1.0f);
        drawCablePlug (g, dragEnd, ! anchorIsOutput, 1.0f);
        drawHintCard (g);
    }
}

} // namespace tulvex
