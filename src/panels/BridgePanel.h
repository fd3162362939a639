#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The output module's panel: four inputs with level and pan, the master level and the two output meters.
class BridgePanel : public TablePanel
{
public:
    explicit BridgePanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
