// Knobs under the cable overlay: presses on them pass through the overlay, and a held knob clears
// a faint halo in the cables around it so the knob stays visible while it turns.

#include "editor/TulvexEditor.h"
#include "panels/widgets/RClickSlider.h"

bool TulvexEditor::knobAt (juce::Point<float> overlayPoint)
{
    for (auto& record : modules)
    {
        auto* panel = record.panel.get();
        if (panel == nullptr || ! isJackShown (*panel))
            continue;
        const auto local = panel->getLocalPoint (&cableOverlay, overlayPoint).roundToInt();
        if (! panel->getLocalBounds().contains (local))
            continue;
        for (auto* c = panel->getComponentAt (local); c != nullptr && c != panel; c = c->getParentComponent())
            if (dynamic_cast<tulvex::RClickSlider*> (c) != nullptr)
                return true;
    }
    return false;
}

void TulvexEditor::connectKnobHalos (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
    {
        if (auto* knob = dynamic_cast<tulvex::RClickSlider*> (child))
        {
            knob->onHeld = [this, safeKnob = juce::Component::SafePointer<juce::Component> (knob)] (bool held) {
                if (! held || safeKnob == nullptr)
                {
                    releaseKnobHalo();
                    return;
                }
                const auto area =
                    cableOverlay.getLocalArea (safeKnob->getParentComponent(), safeKnob->getBounds()).toFloat();
                cableOverlay.haloCentre = area.getCentre();
                cableOverlay.haloRadius = juce::jmax (area.getWidth(), area.getHeight()) / 2.0f + 14.0f;
                cableOverlay.repaint();
            };
        }
        connectKnobHalos (*child);
    }
}

void TulvexEditor::releaseKnobHalo()
{
    cableOverlay.haloRadius = 0.0f;
    cableOverlay.repaint();
}
