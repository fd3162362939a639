#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The twisted dual oscillator's panel: the principal oscillator with its two tables, the modulation oscillator and its
// routing, and the patch bay.
class ParadoxPanel : public TablePanel
{
public:
    explicit ParadoxPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
