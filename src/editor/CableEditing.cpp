// The editor's side of patching: jacks report gestures here, the overlay reports plug drags and
// removals, and every resulting edit is one undo step.

#include "editor/CableDrawing.h"
#include "editor/TulvexEditor.h"
#include "panels/LookColours.h"

#include <algorithm>

namespace
{
// A jack counts only while it and every ancestor up to the editor are visible.
bool jackIsShown (const juce::Component& jack, const juce::Component& editor)
{
    // Walks from the jack up to the editor, excluding the editor itself. If the jack is not under
    // the editor, the walk stops at the top of the tree and still returns true when every
    // component on the way is visible.
    for (auto* c = &jack; c != nullptr && c != &editor; c = c->getParentComponent())
        if (! c->isVisible())
            return false;
    return true;
}
} // namespace

bool TulvexEditor::isJackShown (const juce::Component& jack) const
{
    return jackIsShown (jack, *this);
}

void TulvexEditor::collectJacks()
{
    // Cleared first, so no pointer to a jack whose panel has since gone is kept.
    jacks.clear();
    // A std::function is needed because the lambda calls itself. The walk is depth-first and also
    // descends into jacks' own children.
    std::function<void (juce::Component&)> gather = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* jack = dynamic_cast<tulvex::Jack*> (child))
                jacks.push_back (jack);
            gather (*child);
        }
    };
    // The rack chrome is a child of the content, so the COMPUTER drawer's jacks come in too.
    gather (content);
}

tulvex::Jack* TulvexEditor::findJack (int moduleIndex, int port, bool output)
{
    // Linear scan in collection order; the first jack matching module, port and direction wins.
    for (auto* jack : jacks)
        if (jack->moduleIndex == moduleIndex && jack->jackIndex == port && (jack->isOutput != 0) == output)
            return jack;
    return nullptr;
}

juce::Point<float> TulvexEditor::plugPointOf (tulvex::Jack& jack)
{
    // Converts from the jack's own coordinates into the overlay's, where every cable is drawn.
    return cableOverlay.getLocalPoint (&jack, jack.plugPoint());
}

juce::String TulvexEditor::jackLabel (tulvex::Jack& jack)
{
    // Uses the first module record with a panel. Instance 0 gives the letter A, 1 gives B, and so
    // on. Without such a record, only the jack's own label is returned.
    for (auto& record : modules)
        if (record.moduleIndex == jack.moduleIndex && record.panel != nullptr)
            return record.title + " " + juce::String::charToString ((juce::juce_wchar) ('A' + record.instance))
                   + juce::String::fromUTF8 (" \xc2\xb7 ") + jack.label;
    return jack.label;
}

void TulvexEditor::refreshCables()
{
    // Jacks are gathered again first, so the lookups below see the current component tree.
    collectJacks();
    cableOverlay.views.clear();
    tulvex::PlugStacker stacker;
    // Works on a copy, so the processor's list may change while the loop runs.
    const auto cables = processorRef.copyCables();
    // i is the cable's position in the processor's list, not in views. It is stored as cableIndex
    // and used for the meter even when earlier cables are skipped.
    for (int i = 0; i < (int) cables.size(); ++i)
    {
        const auto& cable = cables[(size_t) i];
        auto* source = findJack (cable.srcModule, cable.srcPort, true);
        auto* destination = findJack (cable.dstModule, cable.dstPort, false);
        // A cable whose end jack is missing or hidden gets no view at all, so it is neither drawn
        // nor selectable.
        if (source == nullptr || destination == nullptr || ! jackIsShown (*source, *this)
            || ! jackIsShown (*destination, *this))
            continue;

        tulvex::CableView view;
        view.cableIndex = i;
        // The source jack's kind decides the cable type: 1 marks it audio, 2 gate, any other value
        // neither.
        view.isAudio = source->kind == 1;
        view.isGate = source->kind == 2;
        // Pulses count only edges from now on.
        if (view.isGate && i < tulvex::ModuleGraph::maxMeteredCables)
            view.gateEdgesSeen = processorRef.graph.getMeter (i).gateEdges.load (std::memory_order_relaxed);
        // Source before destination, in list order, so the earlier of two cables on one jack stays
        // at the plug point and the later one is lifted.
        view.start = stacker.place (source, plugPointOf (*source));
        view.end = stacker.place (destination, plugPointOf (*destination));
        view.cable = cable;
        view.label = tulvex::cableLabel (jackLabel (*source), jackLabel (*destination));
        // The slot is reduced modulo 6 to pick one of the first six palette colours.
        view.colour = tulvex::lookColours.cableColours[(size_t) (tulvex::cableColourSlot (cable) % 6)];
        cableOverlay.views.push_back (view);
    }
    // A selection or list whose cable went with this rebuild is dropped at once.
    cableOverlay.advanceInspector (0.0f);
    // Called after the selection has been checked against the new views.
    cableOverlay.viewsRebuilt();
}

void TulvexEditor::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the overlay are handled by the overlay itself. Any other click drops the cable
    // selection and leaves the move-chooser mode.
    if (e.eventComponent == &cableOverlay)
        return;
    cableOverlay.clearSelection();
    cableOverlay.chooserMode = false;
}

bool TulvexEditor::shouldShowHints()
{
    // Asked by every jack it paints: the name is made once, not looked up in the string pool each time.
    static const juce::Identifier patchHints ("patchHints");
    // When the property is absent, hints default to shown.
    return processorRef.parameters.state.getProperty (patchHints, true);
}

void TulvexEditor::jackPressed (tulvex::Jack& jack)
{
    // A new cable: the pressed jack is the origin, there is no fixed end, and the cable is empty.
    startCableDrag (&jack, nullptr, {});
}

void TulvexEditor::jackDragged (juce::Point<int> screen)
{
    // Drags are ignored when no cable drag is under way, for example after a cancel.
    if (dragOrigin == nullptr)
        return;
    // Repaints the union of the old and new boxes, so the cable's previous picture is erased as
    // the new one is drawn.
    const auto before = tulvex::cableBounds (cableOverlay.dragAnchor, cableOverlay.dragEnd);
    cableOverlay.dragEnd = cableOverlay.getLocalPoint (nullptr, screen).toFloat();
    cableOverlay.repaint (before.getUnion (tulvex::cableBounds (cableOverlay.dragAnchor, cableOverlay.dragEnd))
                              .getSmallestIntegerContainer());
}

void TulvexEditor::jackDragEnded (juce::Point<int> screen)
{
    if (dragOrigin != nullptr)
        finishCableDrag (screen);
}

void TulvexEditor::jackRightClicked (tulvex::Jack& jack)
{
    // The flag is true for input jacks.
    runUndoable (
        [this, &jack] { processorRef.removeLatestCableAtPort (jack.moduleIndex, jack.jackIndex, jack.isOutput == 0); });
}

void TulvexEditor::startCableDrag (tulvex::Jack* origin, tulvex::Jack* fixed, const tulvex::Cable& cable)
{
    dragOrigin = origin;
    dragFixed = fixed;
    movedCable = cable;
    // Moving an existing cable exactly when a fixed end is given.
    movingExisting = fixed != nullptr;

    // The anchor is the end that stays put: the fixed jack when a plug is moved, otherwise the
    // pressed jack. dragEnd starts on the origin's plug, so the loose end begins where the grabbed
    // plug was.
    auto& anchor = fixed != nullptr ? *fixed : *origin;
    cableOverlay.dragging = true;
    cableOverlay.anchorIsOutput = anchor.isOutput != 0;
    cableOverlay.dragAnchor = plugPointOf (anchor);
    cableOverlay.dragEnd = plugPointOf (*origin);
    // Colour by kind: 1 grey, 2 the gate colour, otherwise orange. A moved cable then takes its
    // own view's colour; with several matching views, the last one wins.
    cableOverlay.dragColour = origin->kind == 1   ? juce::Colour (0xff9a9aa2)
                              : origin->kind == 2 ? tulvex::lookColours.gateColour
                                                  : juce::Colour (0xffcf8a3b);
    if (movingExisting)
        for (const auto& view : cableOverlay.views)
            if (view.cable.sameEnds (cable))
                cableOverlay.dragColour = view.colour;
    // Resets the hint corner and builds the drop targets before the first repaint of the drag.
    cableOverlay.hintCorner = 0;
    buildDropTargets();
    cableOverlay.repaint();
}

tulvex::Jack* TulvexEditor::findJackAt (juce::Point<int> screen, bool wantOutput)
{
    // A screen point in the chrome's bands (the top 40 px, the left 186 or 26 px depending on the
    // shelf, the right 318 or 26 px depending on the system drawer) can only hit jacks that belong
    // to the rack chrome. Rack jacks lying under those bands are passed over.
    const auto local = rackChrome.getLocalPoint (nullptr, screen);
    const auto overChrome =
        local.y < 40 || local.x < (shelfOpen ? 186 : 26) || local.x >= rackChrome.getWidth() - (sysOpen ? 318 : 26);
    for (auto* jack : jacks)
    {
        if ((jack->isOutput != 0) != wantOutput || ! jackIsShown (*jack, *this))
            continue;
        if (! jack->getScreenBounds().contains (screen))
            continue;
        if (overChrome && ! rackChrome.isParentOf (jack))
            continue;
        return jack;
    }
    return nullptr;
}

void TulvexEditor::finishCableDrag (juce::Point<int> screen)
{
    cableOverlay.dragging = false;
    const auto originIsOutput = dragOrigin->isOutput != 0;
    // The grabbed plug of an existing cable lands on a jack of its own direction; the free end of
    // a new cable needs the opposite direction. other is the end that does not move: the fixed
    // jack, or the jack the new cable started from.
    const auto wantOutput = movingExisting ? originIsOutput : ! originIsOutput;
    auto* other = movingExisting ? dragFixed : dragOrigin;

    if (auto* target = findJackAt (screen, wantOutput))
    {
        // Audio goes only to audio; CV and gate mix freely.
        if ((target->kind == 1) == (other->kind == 1))
        {
            // Whichever of the two jacks is the output becomes the source. A colour slot of -1 is
            // passed for a new cable.
            auto& source = target->isOutput != 0 ? *target : *other;
            auto& destination = target->isOutput != 0 ? *other : *target;
            tulvex::Cable cable { source.moduleIndex, source.jackIndex, destination.moduleIndex, destination.jackIndex,
                                  -1 };
            if (movingExisting)
            {
                // A moved cable keeps its colour slot.
                cable.colourSlot = movedCable.colourSlot;
                runUndoable ([this, cable] { processorRef.moveCable (movedCable, cable); });
            }
            else
                runUndoable ([this, cable] { processorRef.addCable (cable); });
        }
    }
    else if (movingExisting && findJackAt (screen, ! wantOutput) == nullptr)
    {
        runUndoable ([this] { processorRef.removeCable (movedCable); });
    }

    // The drag state is cleared first, then the views are rebuilt from the processor's cables
    // after the edit.
    cancelCableDrag();
    refreshCables();
}

void TulvexEditor::cancelCableDrag()
{
    // Also ends the overlay's carrying state and clears the drop targets and suggestions, so this
    // works as the exit for every way a drag can stop.
    cableOverlay.dragging = false;
    cableOverlay.carrying = false;
    cableOverlay.dropTargets.clear();
    cableOverlay.suggestions.clear();
    dragOrigin = nullptr;
    dragFixed = nullptr;
    movingExisting = false;
    cableOverlay.repaint();
}

void TulvexEditor::connectCableOverlay()
{
    // The overlay keeps the rack layer's picture under its still cables; the rack chrome between
    // the two shows through where it paints.
    cableOverlay.paintUnder = [this] (juce::Graphics& g) { rackLayerCache->paint (g); };
    // The rack's panels are drawn again once for all the pieces of a repaint.
    cableOverlay.prepareUnder = [this] (const juce::RectangleList<int>& area) { rackLayerCache->update (area); };
    cableOverlay.pictureUnder = [this] (juce::Rectangle<int> area, float scale) {
        return rackLayerCache->upToDateImage (area, scale);
    };
    // A change in the rack layer's picture tells the overlay that area is out of date.
    rackLayerCache->onChange = [this] (juce::Rectangle<int> area) { cableOverlay.underChanged (area); };
    cableOverlay.drawnThrough = [this] {
        // An empty list while the chrome is hidden, so the overlay treats nothing as drawn
        // through.
        return rackChrome.isVisible() ? rackChrome.paintedArea() : juce::RectangleList<int>();
    };
    // The overlay paints the rack and the chrome itself, so the window paints nothing under it.
    cableOverlay.paintBetween = [this] (juce::Graphics& g) {
        if (! rackChrome.isVisible())
            return;
        juce::Graphics::ScopedSaveState state (g);
        // reduceClipRegion returns false when nothing of the chrome lies in the clip, and then
        // nothing is painted.
        if (! g.reduceClipRegion (rackChrome.getBounds()))
            return;
        g.setOrigin (rackChrome.getPosition());
        // false keeps the chrome's own alpha level.
        rackChrome.paintEntireComponent (g, false);
    };
    cableOverlay.setOpaque (true);
    // The overlay keeps the chrome's picture too: a repaint of it or of a control on it makes
    // that part of the picture out of date.
    rackChrome.onRepaint = [this] (juce::Rectangle<int> area) {
        auto shown = rackChrome.paintedArea();
        // The repainted area comes in the chrome's coordinates. It is shifted by the chrome's
        // position before being clipped to the painted area, so only parts the chrome actually
        // paints are marked.
        shown.clipTo (area + rackChrome.getPosition());
        for (const auto& r : shown)
            cableOverlay.betweenChanged (r);
    };
    cableOverlay.opaqueBetween = [this] {
        return rackChrome.isVisible() ? rackChrome.coveredArea() : juce::RectangleList<int>();
    };
    cableOverlay.coveredAbove = [this] {
        return toolbarChrome.isVisible() ? toolbarChrome.coveredArea() : juce::RectangleList<int>();
    };
    cableOverlay.onPlugDragStart = [this] (const tulvex::Cable& cable, bool atSource) {
        // origin is the plug being grabbed and fixed is the cable's other end. If either jack
        // cannot be found, no drag starts.
        auto* origin = atSource ? findJack (cable.srcModule, cable.srcPort, true)
                                : findJack (cable.dstModule, cable.dstPort, false);
        auto* fixed = atSource ? findJack (cable.dstModule, cable.dstPort, false)
                               : findJack (cable.srcModule, cable.srcPort, true);
        if (origin != nullptr && fixed != nullptr)
            startCableDrag (origin, fixed, cable);
    };
    cableOverlay.onDragMove = [this] (juce::Point<int> screen) { jackDragged (screen); };
    cableOverlay.onDragEnd = [this] (juce::Point<int> screen) { jackDragEnded (screen); };
    cableOverlay.onRemove = [this] (const tulvex::Cable& cable) {
        cableOverlay.clearSelection();
        runUndoable ([this, cable] { processorRef.removeCable (cable); });
    };
    cableOverlay.onSelectionChanged = [this] (const tulvex::Cable&) { cableOverlay.repaint(); };
    // Pulling a new cable from a cable's end starts a drag as if that end's jack had been pressed.
    cableOverlay.onPlugNewCable = [this] (const tulvex::Cable& cable, bool atSource) {
        if (auto* jack = atSource ? findJack (cable.srcModule, cable.srcPort, true)
                                  : findJack (cable.dstModule, cable.dstPort, false))
            jackPressed (*jack);
    };
    cableOverlay.onDropClick = [this] (juce::Point<int> screen) {
        // While carrying, a click finishes the drag only when it lands on a jack of the origin's
        // own direction; any other click cancels it.
        if (dragOrigin != nullptr && findJackAt (screen, dragOrigin->isOutput != 0) != nullptr)
            jackDragEnded (screen);
        else
            cancelCableDrag();
    };
    cableOverlay.onCancel = [this] { cancelCableDrag(); };
    cableOverlay.onColour = [this] (const tulvex::Cable& cable, int slot) {
        runUndoable ([this, cable, slot] { processorRef.setCableColour (cable, slot); });
    };
    cableOverlay.panToEnd = [this] (const tulvex::Cable& cable, bool atSource) {
        auto* jack = atSource ? findJack (cable.srcModule, cable.srcPort, true)
                              : findJack (cable.dstModule, cable.dstPort, false);
        // Jacks inside the module or computer drawer are not panned to.
        if (jack == nullptr || moduleDrawer.isParentOf (jack) || computerDrawer.isParentOf (jack))
            return;
        // Centres the viewport's view on the jack's plug point.
        const auto point = rackHolder.getLocalPoint (&cableOverlay, plugPointOf (*jack)).roundToInt();
        rackViewport.setViewPosition (
            point - juce::Point<int> (rackViewport.getViewWidth() / 2, rackViewport.getViewHeight() / 2));
    };
    cableOverlay.isKnobAt = [this] (juce::Point<float> point) { return knobAt (point); };
    // Popups go where nothing covers the rack: below the toolbar band, between the drawers.
    cableOverlay.visibleArea = [this] {
        // Uses the same band widths as findJackAt. Each jmin keeps a removal within the area when
        // the view is smaller than the bands.
        auto area = cableOverlay.getLocalArea (&rackHolder, rackViewport.getViewArea()).toFloat();
        area.removeFromTop (juce::jmin (40.0f, area.getHeight()));
        area.removeFromLeft (juce::jmin (shelfOpen ? 186.0f : 26.0f, area.getWidth()));
        area.removeFromRight (juce::jmin (sysOpen ? 318.0f : 26.0f, area.getWidth()));
        return area;
    };
}
