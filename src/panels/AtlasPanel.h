#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The macro oscillator's panel: model selector, tuning, timbre and colour with their CV amounts, FM, and the patch row.
class AtlasPanel : public TablePanel
{
public:
    explicit AtlasPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
