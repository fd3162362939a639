#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The frequency shifter's panel: the big SHIFT knob, mix, the signal jacks and the
// upper-sideband light.
class DopplerPanel : public TablePanel
{
public:
    explicit DopplerPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
