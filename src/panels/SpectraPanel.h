#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The filter bank's panel: sixteen vertical band faders with a light over each and the band's
// frequency under it, the four response knobs and the signal jacks. The faders are plain
// sliders: no lock toggle, and they show their value only while dragged.
class SpectraPanel : public TablePanel
{
public:
    explicit SpectraPanel (const PanelContext& context);

    static const PanelTable& layout();

    // A band's label: whole hertz below 1 kHz, else kilohertz with one decimal ("2.3k").
    static juce::String bandLabel (float hz);
};

} // namespace tulvex
