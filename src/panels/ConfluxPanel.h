#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The mixer's panel: six inputs with level, pan and activity light, the pan CVs, the preamp on
// input 1, the envelope output and the main out with its two lights.
class ConfluxPanel : public TablePanel
{
public:
    explicit ConfluxPanel (const PanelContext& context);

    static const PanelTable& layout();
};

} // namespace tulvex
