// The FLOW toolbar menu, the flow mode in the state and the overlay's share of the editor tick:
// hint pulse, inspector, flow mode and the meter copies the flow display and inspector draw from.

#include "editor/CableDrawing.h"
#include "editor/FlowDrawing.h"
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
    auto& state = processor.parameters.state;
    state.setProperty ("flowMode", mode, nullptr);
    state.setProperty ("flow", mode != 0, nullptr);
    flowButton.setToggleState (mode != 0, juce::dontSendNotification);
    cableOverlay.repaint();
}

int TulvexEditor::flowModeFromState()
{
    const auto& state = processor.parameters.state;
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
    cableOverlay.flowPhase = std::fmod (cableOverlay.flowPhase + 1.0f / 60.0f, 1.0f);
    // Only cables whose flow marks or rings look different after this tick are repainted, and an
    // open readout or list, whose traces move with the meters.
    juce::Rectangle<float> changed;
    for (auto& view : cableOverlay.views)
    {
        if (! juce::isPositiveAndBelow (view.cableIndex, tulvex::ModuleGraph::maxMeteredCables))
            continue;
        const auto before = tulvex::flowLookOf (view, cableOverlay.flowMode);
        const auto moved = tulvex::flowMovesEveryTick (view);
        const auto& meter = processor.graph.getMeter (view.cableIndex);
        tulvex::copyMeter (view, meter);
        if (const auto roughness = meter.roughness.load (std::memory_order_relaxed); view.isAudio)
            view.roughness = std::isfinite (roughness) ? roughness : 0.0f;
        if (view.isGate)
            tulvex::advanceGatePulses (view, meter.gateEdges.load (std::memory_order_relaxed));
        if (moved || tulvex::flowMovesEveryTick (view) || before != tulvex::flowLookOf (view, cableOverlay.flowMode))
            changed = changed.getUnion (tulvex::cableBounds (view.start, view.end));
    }
    changed = changed.getUnion (cableOverlay.openPopup());
    cableOverlay.lastFlowRepaint = changed.getSmallestIntegerContainer();
    if (! changed.isEmpty())
        cableOverlay.repaint (cableOverlay.lastFlowRepaint);
}
