// The FLOW toolbar menu, the flow mode in the state and the overlay's share of the editor tick:
// hint pulse, inspector, flow mode and the meter copies the flow display and inspector draw from.

#include "editor/CableDrawing.h"
#include "editor/FlowDrawing.h"
#include "editor/FlowFrame.h"
#include "editor/TulvexEditor.h"

#include <cmath>

juce::PopupMenu TulvexEditor::buildFlowMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    const auto mode = cableOverlay.flowMode;
    const auto add = [&] (int id, const char* text, bool ticked) {
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.isTicked = ticked;
        item.action = [safeThis, id] {
            if (safeThis != nullptr)
                safeThis->setFlowMode (id);
        };
        menu.addItem (item);
    };
    add (1, "Simple - direction and strength", mode == 1);
    add (2, "Detailed - traces and selected cable readout", mode == 2);
    add (3, "Off", mode == 0);
    return menu;
}

void TulvexEditor::showFlowMenu()
{
    buildFlowMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&flowButton));
}

void TulvexEditor::setFlowMode (int menuResult)
{
    if (menuResult <= 0)
        return;
    const int mode = menuResult == 3 ? 0 : juce::jlimit (0, 2, menuResult);
    cableOverlay.flowMode = mode;
    auto& state = processorRef.parameters.state;
    state.setProperty ("flowMode", mode, nullptr);
    state.setProperty ("flow", mode != 0, nullptr);
    flowButton.setToggleState (mode != 0, juce::dontSendNotification);
    cableOverlay.repaint();
}

int TulvexEditor::flowModeFromState()
{
    const auto& state = processorRef.parameters.state;
    const bool flow = state.getProperty ("flow", true);
    return juce::jlimit (0, 2, (int) state.getProperty ("flowMode", flow ? 1 : 0));
}

void TulvexEditor::refreshFlow()
{
    cableOverlay.showHints = hintsButton.getToggleState();
    cableOverlay.hintPhase = std::fmod (cableOverlay.hintPhase + 1.0f / 36.0f, 1.0f);
    if (cableOverlay.dragging && cableOverlay.showHints)
        cableOverlay.repaint();

    cableOverlay.advanceInspector (1.0f / 30.0f);

    if (const auto mode = flowModeFromState(); mode != cableOverlay.flowMode)
    {
        cableOverlay.flowMode = mode;
        flowButton.setToggleState (mode != 0, juce::dontSendNotification);
        cableOverlay.repaint();
    }

    // With flow off the views keep their last values and the tick copies nothing.
    if (cableOverlay.flowMode == 0)
        return;
    // Only the marks that look different after this tick are repainted: moving chevrons and
    // pulses at their old and new places, strokes and traces whose values changed, the stretches
    // of ring arcs that changed, and an open readout or list, whose traces move with the meters.
    auto& overlay = cableOverlay;
    const auto mode = overlay.flowMode;
    const auto height = (float) overlay.getHeight();
    const auto ringsBefore = tulvex::jackRingsOf (overlay.views, overlay.selected);
    const auto oldPhase = overlay.flowPhase;
    overlay.flowPhase = tulvex::nextFlowPhase (overlay.flowPhase);
    // Marked on the frame's own squares (any size while there is no frame yet).
    auto& changed = overlay.flowChanges;
    const auto frameScale = overlay.getFlowFrame().getScale();
    changed.reset (overlay.getLocalBounds(), (float) tulvex::FlowFrame::tile / (frameScale > 0.0f ? frameScale : 1.0f));
    overlay.traceGeometries.resize (overlay.views.size());
    for (size_t i = 0; i < overlay.views.size(); ++i)
    {
        auto& view = overlay.views[i];
        const auto before = tulvex::flowMarksOf (view, mode, oldPhase);
        // Cables past the metered ones keep their last values; their chevrons still move.
        if (juce::isPositiveAndBelow (view.cableIndex, tulvex::ModuleGraph::maxMeteredCables))
        {
            const auto& meter = processorRef.graph.getMeter (view.cableIndex);
            tulvex::copyMeter (view, meter);
            if (const auto roughness = meter.roughness.load (std::memory_order_relaxed); view.isAudio)
                view.roughness = std::isfinite (roughness) ? roughness : 0.0f;
            if (view.isGate)
                tulvex::advanceGatePulses (view, meter.gateEdges.load (std::memory_order_relaxed));
        }
        // With a cable selected only its flow is drawn.
        if (! overlay.hasSelection() || view.cable.sameEnds (overlay.selected))
            tulvex::addChangedFlowAreas (before, tulvex::flowMarksOf (view, mode, overlay.flowPhase),
                                         tulvex::cableCurve (view.start, view.end, height), changed,
                                         &overlay.traceGeometries[i]);
    }
    const auto ringsAfter = tulvex::jackRingsOf (overlay.views, overlay.selected);
    for (size_t i = 0; i < ringsAfter.size() && i < ringsBefore.size(); ++i)
        tulvex::addChangedRingAreas (ringsBefore[i], ringsAfter[i], changed);
    // The renderer pays dearly for every rectangle of a repaint (a blit cuts out each hole of the
    // clip): the squares are repainted in bands two squares high, a run joined across gaps of up to
    // two squares (only the squares marked are drawn again; the rest is copied from the frame).
    overlay.lastFlowRepaint = changed.bandRuns (2, 2);
    // An open readout or list is drawn over the frame on every repaint: it is repainted, but the
    // frame's squares under it stay as they are.
    if (const auto popup = overlay.openPopup(); ! popup.isEmpty())
        overlay.lastFlowRepaint.add (popup.expanded (1.0f).getSmallestIntegerContainer());
    overlay.flowChanged (changed, overlay.lastFlowRepaint);
}
