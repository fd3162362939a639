#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{
class Doppler;

// The frequency shifter's panel: the big SHIFT knob, mix, the signal jacks and the
// upper-sideband light.
class DopplerPanel : public TablePanel
{
public:
    explicit DopplerPanel (const PanelContext& context);

    static const PanelTable& layout();
    float displayLevel (int index) const override;

private:
    const Doppler* doppler;
};

} // namespace tulvex
