#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The reverb's panel; its light shows the wet level.
class VoidChamberPanel : public TablePanel
{
public:
    explicit VoidChamberPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
