#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The four low-pass gates' panel: one strip per channel, each light showing the gate's opening.
class IrisGatePanel : public TablePanel
{
public:
    explicit IrisGatePanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
