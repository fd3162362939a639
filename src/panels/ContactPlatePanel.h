#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{
class ContactPlate;

// The touch keyboard's panel: fifteen pads played with the mouse (any button); the vertical
// position of a press is its pressure. Touches go straight into the keyboard module's atomics.
// Presses in the header still move the module.
class ContactPlatePanel : public TablePanel
{
public:
    explicit ContactPlatePanel (const PanelContext& context);

    static const PanelTable& layout();

    static inline const juce::Rectangle<int> padsArea { 8, 140, 584, 190 };

    // A touch at a panel point: outside the plate nothing; a press (retrigger) always
    // retriggers, a drag only when it crosses into another pad, and within a pad it only
    // changes the pressure.
    void touchAt (juce::Point<float> point, bool retrigger);

    // Lifts the finger: gate off, pressure 0, no pad.
    void release();

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paintPanel (juce::Graphics& g) override;

    ContactPlate* const keyboard;
    int currentPad = -1;
};

} // namespace tulvex
