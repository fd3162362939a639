#pragma once

#include "engine/Cable.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <optional>
#include <vector>

namespace tulvex
{

// What the overlay draws for one cable of the processor's list.
struct CableView
{
    juce::Point<float> start, end; // source and destination plug points, overlay coordinates
    juce::Colour colour;
    int cableIndex = 0; // position in the processor's cable list
    bool isAudio = false, isGate = false;
    Cable cable;
    juce::String label;
};

// A transparent layer over the rack surface that draws every cable and the cable being dragged,
// and takes the mouse only over cables and plugs. It never edits cables itself: it reports
// through the callbacks the editor sets. Message thread only.
class CableOverlay : public juce::Component
{
public:
    CableOverlay();

    struct PlugHit
    {
        int view;
        bool atSource;
    };
    std::optional<PlugHit> plugAt (juce::Point<float> point) const; // within 12 px of a plug
    int cableAt (juce::Point<float> point) const;                   // within 8 px of a cable, else -1
    bool hasSelection() const { return selected.srcModule >= 0; }
    void selectCable (const Cable& cable);
    void clearSelection();

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

    std::vector<CableView> views; // in processor list order

    bool dragging = false;
    juce::Point<float> dragAnchor, dragEnd; // fixed end and loose end
    bool anchorIsOutput = true;
    juce::Colour dragColour { 0xffcc8833 };

    Cable selected { -1, -1, -1, -1, -1 };
    bool showHints = true;

    // A module dragged from the drawer or by its panel header: the badge under the mouse, its drop
    // target (empty when none) and whether letting go removes it from the rack.
    bool moduleDragActive = false;
    bool moduleDragRemoves = false;
    juce::Rectangle<float> moduleDragBadge, moduleDropTarget;
    juce::String moduleDragTitle;

    std::function<void (const Cable&, bool atSource)> onPlugDragStart;
    std::function<void (juce::Point<int> screen)> onDragMove, onDragEnd;
    std::function<void (const Cable&)> onRemove;
    std::function<void (const Cable&)> onSelectionChanged;

    // A press on a plug waits for the mouse to move this far before it drags the plug.
    static constexpr float dragThreshold = 5.0f;

private:
    void paintCables (juce::Graphics& g);
    void paintDrag (juce::Graphics& g);
    void paintModuleDrag (juce::Graphics& g);

    bool pressArmed = false;
    Cable pressedCable;
    bool pressedAtSource = false;
    juce::Point<float> pressPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOverlay)
};

} // namespace tulvex
