#include "editor/CableOverlay.h"

#include "editor/CableDrawing.h"
#include "panels/LookColours.h"
#include "panels/widgets/CablePlug.h"

#include <set>
#include <tuple>

namespace tulvex
{
namespace
{
bool sameCable (const Cable& a, const Cable& b)
{
    return a.sameEnds (b);
}

float distanceToSegment (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    const juce::Line<float> line (a, b);
    juce::Point<float> nearest;
    return line.getDistanceFromPoint (p, nearest);
}
} // namespace

CableOverlay::CableOverlay()
{
    setWantsKeyboardFocus (true);
}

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
    selected = cable;
    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

void CableOverlay::clearSelection()
{
    selectCable ({ -1, -1, -1, -1, -1 });
}

bool CableOverlay::hitTest (int x, int y)
{
    const juce::Point<float> p ((float) x, (float) y);
    return ! rows.empty() || plugAt (p).has_value() || cableAt (p) >= 0;
}

void CableOverlay::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto position = e.position;
    if (! rows.empty())
    {
        pressInList (position);
        return;
    }
    const auto plug = plugAt (position);

    if (e.mods.isRightButtonDown())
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

    pressArmed = true;
    pressedCable = views[(size_t) plug->view].cable;
    pressedAtSource = plug->atSource;
    pressPosition = position;
}

void CableOverlay::mouseDrag (const juce::MouseEvent& e)
{
    if (pressArmed && e.position.getDistanceFrom (pressPosition) > dragThreshold)
    {
        pressArmed = false;
        selected = { -1, -1, -1, -1, -1 };
        if (onPlugDragStart != nullptr)
            onPlugDragStart (pressedCable, pressedAtSource);
    }
    if (dragging && onDragMove != nullptr)
        onDragMove (e.getScreenPosition());
}

void CableOverlay::mouseUp (const juce::MouseEvent& e)
{
    if (pressArmed)
    {
        // A press that never moved far enough selects the cable.
        pressArmed = false;
        selectCable (pressedCable);
        return;
    }
    if (dragging && onDragEnd != nullptr)
        onDragEnd (e.getScreenPosition());
}

bool CableOverlay::keyPressed (const juce::KeyPress& key)
{
    if ((key == juce::KeyPress::deleteKey || key == juce::KeyPress::backspaceKey) && hasSelection())
    {
        const auto cable = selected;
        clearSelection();
        if (onRemove != nullptr)
            onRemove (cable);
        return true;
    }
    return false;
}

void CableOverlay::paint (juce::Graphics& g)
{
    paintCables (g);
    if (! rows.empty())
        paintCableList (g);
    else if (flowMode == 2 && hasSelection() && ! dragging && ! moduleDragActive)
        paintReadout (g);
    if (dragging)
        paintDrag (g);
    if (moduleDragActive)
        paintModuleDrag (g);
}

void CableOverlay::paintCables (juce::Graphics& g)
{
    const auto height = (float) getHeight();
    const auto anySelected = hasSelection();
    const auto isSelected = [this] (const CableView& view) { return sameCable (view.cable, selected); };
    const auto stroke = [] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    for (const auto& view : views)
    {
        g.setColour (juce::Colours::black.withAlpha (anySelected && ! isSelected (view) ? 0.05f : 0.26f));
        g.strokePath (cablePath (view.start, view.end, height), stroke (6.5f),
                      juce::AffineTransform::translation (0.0f, 3.0f));
    }
    for (const auto& view : views)
        drawCable (g, view.start, view.end, view.colour, anySelected && ! isSelected (view) ? 0.22f : 1.0f, height);
    for (const auto& view : views)
    {
        if (! isSelected (view))
            continue;
        g.setColour (lookColours.accent.withAlpha (0.95f));
        g.strokePath (cablePath (view.start, view.end, height), stroke (8.0f));
        drawCable (g, view.start, view.end, view.colour, 1.0f, height);
    }

    if (! showHints)
        return;
    // One tag per jack, at the first cable that uses it.
    std::set<std::tuple<int, int, bool>> tagged;
    for (const auto& view : views)
    {
        const auto& c = view.cable;
        const auto dim = [&] (bool atSource) {
            const auto usesJack = atSource ? (selected.srcModule == c.srcModule && selected.srcPort == c.srcPort)
                                           : (selected.dstModule == c.dstModule && selected.dstPort == c.dstPort);
            return anySelected && ! usesJack ? 0.3f : 1.0f;
        };
        if (tagged.insert ({ c.srcModule, c.srcPort, true }).second)
            drawCablePlug (g, view.start, true, dim (true));
        if (tagged.insert ({ c.dstModule, c.dstPort, false }).second)
            drawCablePlug (g, view.end, false, dim (false));
    }
}

void CableOverlay::paintDrag (juce::Graphics& g)
{
    const auto height = (float) getHeight();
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
