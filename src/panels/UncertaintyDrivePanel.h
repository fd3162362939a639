#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The random source's panel: three noise outputs, two smooth randoms with their lights, the
// stepped random and the two held randoms.
class UncertaintyDrivePanel : public TablePanel
{
public:
    explicit UncertaintyDrivePanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
