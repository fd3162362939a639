/*
 * Walks a built panel's children and gives each toggle whose suffix contains ".play" a name from
 * its row text and a fixed tooltip.
 */
#include "panels/SequencerPanelParts.h"

namespace tulvex
{

void nameStageToggles (TablePanel& panel)
{
    for (const auto& p : panel.placedChildren())
        if (p.row->kind == PanelChild::toggle && p.row->suffix.contains (".play"))
        {
            auto& toggle = static_cast<juce::Button&> (*p.component);
            toggle.setName ("Step " + p.row->text + " play");
            toggle.setTooltip ("On: play this step. Off: rest and hold the previous pitch.");
        }
}

} // namespace tulvex
