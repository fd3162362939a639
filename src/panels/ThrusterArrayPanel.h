#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{
class ThrusterArray;

// The four envelopes' panel. Each channel's PULSE button gates its envelope directly while it
// is held, through the module's manual-gate flag; the panel keeps no pointer to the module,
// only the buttons' hooks do.
class ThrusterArrayPanel : public TablePanel
{
public:
    explicit ThrusterArrayPanel (const PanelContext& context);

    static const PanelTable& layout();

    // A PULSE button's hook: stores whether it is held into the channel's manual gate.
    static void setManualGate (ThrusterArray& envelopes, int channel, bool held);
};

} // namespace tulvex
