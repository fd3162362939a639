#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The dual folding oscillator's panel; its light follows the modulation oscillator.
class WaveformReactorPanel : public TablePanel
{
public:
    explicit WaveformReactorPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
