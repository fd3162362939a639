#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The clock's panel: rate, swing and density, the two dividers over a division set, the ratchet
// rule and limit, and a light for each pulse output but TOCK.
class PulsarPanel : public TablePanel
{
public:
    explicit PulsarPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
