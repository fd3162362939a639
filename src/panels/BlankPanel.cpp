/*
 * Draws an empty rack slot's two hexagons and, only when onAddModule is set, the add prompt that a
 * click triggers.
 */
#include "panels/BlankPanel.h"

#include "panels/LookColours.h"
#include "panels/PanelDrawing.h"

namespace tulvex
{

BlankPanel::BlankPanel() : PanelBase ({}, {}, {}) {}

void BlankPanel::strokeHexagon (juce::Graphics& g, float cx, float cy)
{
    // Radius 44 and stroke 2.2 in panel pixels.
    g.strokePath (hexagonPath (cx, cy, 44.0f, 0.0f), juce::PathStrokeType (2.2f));
}

void BlankPanel::paintPanel (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    g.setColour (lookColours.accent.withAlpha (0.85f));
    strokeHexagon (g, w / 2.0f, 0.3f * h);
    strokeHexagon (g, w / 2.0f, 0.62f * h);

    if (onAddModule != nullptr)
    {
        g.setColour (lookColours.ink);
        g.setFont (juce::Font (14.0f, juce::Font::bold));
        g.drawText ("+ ADD MODULE", juce::Rectangle<int> (12, getHeight() / 2 - 12, getWidth() - 24, 24),
                    juce::Justification::centred, true);
    }
}

void BlankPanel::mouseUp (const juce::MouseEvent& event)
{
    PanelBase::mouseUp (event);
    // The base handler runs first; a right click or a drag never adds a module.
    if (onAddModule != nullptr && ! event.mods.isRightButtonDown() && ! event.mouseWasDraggedSinceMouseDown())
        onAddModule();
}

} // namespace tulvex
