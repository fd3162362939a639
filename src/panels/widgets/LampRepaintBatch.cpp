/*
 * Batches form a stack through openBatch: each constructor pushes itself and each destructor pops
 * it. They must therefore end in reverse order of opening, as scoped objects do. An inner batch
 * passes its areas outward. The outermost one groups the areas by parent, joins each group's boxes
 * and repaints them.
 */
#include "panels/widgets/LampRepaintBatch.h"

#include "panels/AuroraDrift.h"
#include "panels/widgets/JoinedBoxes.h"

namespace tulvex
{

namespace
{
LampRepaintBatch* openBatch = nullptr;
} // namespace

LampRepaintBatch::LampRepaintBatch() : outer (openBatch)
{
    openBatch = this;
}

LampRepaintBatch::~LampRepaintBatch()
{
    // openBatch is restored first, so any later take reaches the outer batch.
    openBatch = outer;
    if (outer != nullptr)
    {
        outer->areas.insert (outer->areas.end(), areas.begin(), areas.end());
        return;
    }
    while (! areas.empty())
    {
        // The areas of one panel, joined and repainted.
        auto* parent = areas.front().parent.getComponent();
        std::vector<juce::Rectangle<int>> boxes;
        for (auto it = areas.begin(); it != areas.end();)
        {
            if (it->parent.getComponent() != parent)
            {
                ++it;
                continue;
            }
            boxes.push_back (it->box);
            it = areas.erase (it);
        }
        // The SafePointer reads null once its panel is gone, so those areas are dropped, since
        // they were already erased above.
        if (parent == nullptr)
            continue;
        joinBoxes (boxes, joinSlack);
        // Each panel's repaints run inside ScopedRepaintWithoutDrift, as a lamp's own repaint
        // does.
        const ScopedRepaintWithoutDrift lampsOnly;
        for (const auto& box : boxes)
            parent->repaint (box);
    }
}

bool LampRepaintBatch::take (const juce::Component& lamp, juce::Rectangle<int> area)
{
    auto* parent = lamp.getParentComponent();
    // A transformed lamp cannot be mapped into its parent by its position alone, so it repaints
    // itself, like the other cases that return false.
    if (openBatch == nullptr || parent == nullptr || ! lamp.isVisible() || lamp.isTransformed())
        return false;
    // An empty area still counts as taken: there is nothing to repaint.
    if (! area.isEmpty())
        openBatch->areas.push_back ({ parent, area + lamp.getPosition() });
    return true;
}

} // namespace tulvex
