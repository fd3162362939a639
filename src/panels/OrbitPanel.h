#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{
class Orbit;

// The circular sequencer's panel: the controls in a column on the left and the twelve stages
// (knob, light and play toggle) on three rings around a drawn circle, stage 1 at the top and
// then clockwise. Light k is stage k.
class OrbitPanel : public TablePanel
{
public:
    explicit OrbitPanel (const PanelContext& context);

    static const PanelTable& layout();

    float displayLevel (int index) const override;
    void paintPanel (juce::Graphics& g) override;

private:
    const Orbit* sequencer = nullptr;
};

} // namespace tulvex
