#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The triple morphing filter's panel: one strip per filter, each light showing its output level.
class PrismPanel : public TablePanel
{
public:
    explicit PrismPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
