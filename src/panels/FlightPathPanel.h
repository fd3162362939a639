#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{
class FlightPath;

// The dual sixteen-stage sequencer's panel: per channel the rate, glide and stage-count knobs,
// RUN and QUANT, root and scale, the jacks, and sixteen stages of knob, light and play toggle,
// with the gate-length slider under them. Light 16 r + i is stage i of channel r.
class FlightPathPanel : public TablePanel
{
public:
    explicit FlightPathPanel (const PanelContext& context);

    static const PanelTable& layout();

    // Lit when the stage is the channel's current step.
    float displayLevel (int index) const override;

    // The gate slider's value text: the whole percent ("38%").
    static juce::String gateText (double value);

private:
    const FlightPath* sequencer = nullptr;
};

} // namespace tulvex
