#pragma once

#include "panels/TablePanel.h"

namespace tulvex
{

// Names the play toggles of a sequencer panel ("Step 4 play", from the toggle's own text) and
// gives them their tooltip.
void nameStageToggles (TablePanel& panel);

} // namespace tulvex
