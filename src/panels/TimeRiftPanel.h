#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// The dual delay's panel. With SYNC on, the division knobs and TEMPO take the place of the
// time knobs; with PING-PONG on, X-FEED is hidden. The panel follows both switch parameters
// wherever they change from (click, undo, preset, generator, state restore).
class TimeRiftPanel : public TablePanel
{
public:
    explicit TimeRiftPanel (const PanelContext& context);

    static const PanelTable& layout();

    // Shows and hides the knobs for the current ".sync" and ".pingpong" values.
    void updateSyncVisibility();
};

} // namespace tulvex
