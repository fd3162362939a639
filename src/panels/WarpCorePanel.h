#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The wavefolding oscillator's panel; its light follows the modulation oscillator.
class WarpCorePanel : public TablePanel
{
public:
    explicit WarpCorePanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
