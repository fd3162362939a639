#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <vector>

namespace tulvex
{

// While one is open, lamps whose level changed hand it the areas they would repaint; when it
// closes, the lamps of each panel are repainted in as few boxes as cover them (each box costs the
// rack's layer a pass through its panels and the window a blit of its own). A batch opened inside
// another hands its areas to the outer one. Message thread only.
class LampRepaintBatch
{
public:
    LampRepaintBatch();
    ~LampRepaintBatch();

    // Keeps `area` (the lamp's coordinates) for the open batch; false when there is none, or the
    // lamp is not shown in a parent, and the lamp repaints it itself.
    static bool take (const juce::Component& lamp, juce::Rectangle<int> area);

    // Square units a join of two lamps' boxes may add for nothing: lamps side by side share a box,
    // lamps with a knob or a jack between them do not (drawing those costs more than a box).
    static constexpr int64_t joinSlack = 800;

private:
    struct Area
    {
        juce::Component::SafePointer<juce::Component> parent;
        juce::Rectangle<int> box; // the parent's coordinates
    };
    std::vector<Area> areas;
    LampRepaintBatch* const outer;

    JUCE_DECLARE_NON_COPYABLE (LampRepaintBatch)
};

} // namespace tulvex
