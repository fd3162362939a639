#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The dual ladder filter's panel: two identical filter blocks, each with its own jacks.
class CascadePanel : public TablePanel
{
public:
    explicit CascadePanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
