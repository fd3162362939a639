#pragma once

#include "engine/Cable.h"
#include "engine/CableMeter.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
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

    // Meter copies in volts, refreshed once per editor tick for metered cables. The input side
    // carries the sum of every cable plugged into the destination jack. Trends hold one value
    // per tick, most recent last.
    using Points = std::array<float, CableMeter::snapshotPoints>;
    float sourceValue = 0.0f, sourcePeak = 0.0f, inputValue = 0.0f, inputPeak = 0.0f;
    Points sourceSnapshot {}, sourceTrend {}, inputSnapshot {}, inputTrend {};
    bool sourceMoving = false, inputMoving = false;
};

// A jack that could take the dragged cable end.
struct DropTarget
{
    juce::Point<float> position; // plug point, overlay coordinates
    bool compatible = false;
    bool suggested = false;
};

// A suggested destination, explained on the hint card.
struct PatchSuggestion
{
    juce::Point<float> position;
    juce::String title; // the jack's panel title and label
    juce::String text;
};

// Copies one tick of a cable's meter into its view: values, snapshots, one trend step and the
// "moving" flags (on above a 0.35 V span, off below 0.15 V; never for audio, nor the source of
// a gate cable).
void copyMeter (CableView& view, const CableMeter& meter);

// The selected-cable readout's value line: "AUDIO  |  block peak 1.23 V", "GATE  |  HIGH" or
// "CV  |  2.50 V  |  recent trend".
juce::String readoutLine (const CableView& view);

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

    // Patching hints while a cable is dragged: built at the drag start, cleared at its end.
    std::vector<DropTarget> dropTargets;
    std::vector<PatchSuggestion> suggestions;
    int hintCorner = 0;
    // The hint card's place: one of four corners of the usable area that keeps clear of the
    // dragged cable; empty when none is free or the area is too small.
    juce::Rectangle<float> hintCardRect();

    // Flow display and cable inspector.
    int flowMode = 1; // 0 off, 1 simple, 2 detailed
    float flowPhase = 0.0f;
    std::vector<Cable> rows; // the open cable list, empty when none
    juce::Point<float> listAnchor;
    bool chooserMode = false, listAtSource = false, cycling = false, readoutAtDestination = false;
    double cycleTime = 0.0;
    int page = 0;
    std::function<juce::Rectangle<float>()> visibleArea; // the editor's visible rack area

    void openCableList (const std::vector<int>& viewIndices, juce::Point<float> anchor, bool chooser);
    void closeCableList();
    void selectRow (int index);
    void advanceInspector (double seconds);
    // A press at a point inside the open list (overlay coordinates).
    void pressInList (juce::Point<float> point);
    const CableView* viewOf (const Cable& cable) const;

    juce::Rectangle<float> usableArea() const;
    juce::Rectangle<float> placePopup (juce::Point<float> anchor, float w, float h) const;
    juce::Rectangle<float> listRect() const;
    juce::Rectangle<float> readoutRect() const;
    int rowsPerPage() const;
    int rowsOnPage() const;
    int pageCount() const;
    juce::String listTitle() const;
    juce::String footerText() const;
    bool showsNext() const { return pageCount() > 1; }

    // A press on a plug waits for the mouse to move this far before it drags the plug.
    static constexpr float dragThreshold = 5.0f;

private:
    void paintCables (juce::Graphics& g);
    void paintDrag (juce::Graphics& g);
    void paintModuleDrag (juce::Graphics& g);
    void paintReadout (juce::Graphics& g);
    void drawHintCard (juce::Graphics& g);
    void paintCableList (juce::Graphics& g);

    bool pressArmed = false;
    Cable pressedCable;
    bool pressedAtSource = false;
    juce::Point<float> pressPosition;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOverlay)
};

} // namespace tulvex
