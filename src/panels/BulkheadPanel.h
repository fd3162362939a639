#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The utility bay's panel: four bays, each a type selector, two knobs, IN, MOD and OUT jacks
// and an activity light. Bays 1 and 2 carry CV, bays 3 and 4 audio.
class BulkheadPanel : public TablePanel
{
public:
    explicit BulkheadPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
