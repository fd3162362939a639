#pragma once

#include "engine/Cable.h"
#include "engine/CableMeter.h"
#include "editor/ChangedSquares.h"
#include "editor/SignalTrace.h"
#include "panels/CoveredRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tulvex
{

struct FlowShape;
struct JackRingKept;
class FlowFrame;
class MarkTarget;
struct TraceGeometry;
struct JackRing;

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
    float roughness = 0.0f; // audio cables: movement relative to size, 0..1 (not drawn)

    // Gate cables: the last gate-edge count seen, and the pulses travelling along the cable
    // (0 at the source, 1 at the destination).
    int32_t gateEdgesSeen = 0;
    std::vector<float> pulses;
};

// A jack a dragged plug may land on.
struct DropTarget
{
    juce::Point<float> position; // the jack's plug point, overlay coordinates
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

// Copies one tick of a cable's meter into its view: values, a held source peak that falls 16 % a
// tick, snapshots, one trend step and the "moving" flags (on above a 0.35 V span, off below 0.15 V; never for audio,
// nor the source of a gate cable).
void copyMeter (CableView& view, const CableMeter& meter);

// The selected-cable readout's value line: "AUDIO  |  block peak 1.23 V", "GATE  |  HIGH" or
// "CV  |  2.50 V  |  recent trend".
juce::String readoutLine (const CableView& view);

// The detail block's line of the inspect list: "Audio peak: 1.23 V | block snapshot" or
// "CV: 2.50 V | recent trend".
juce::String detailLine (const CableView& view);
// The list's combined-input line on an input jack: "Combined input · 1.25 V".
juce::String combinedInputLine (const CableView& view);

// What the inspector's traces show of a cable: the last block's snapshot for audio or a moving
// signal, else the trend of recent ticks; the source side or the destination input's sum.
const TraceValues& sourceTraceValues (const CableView& view);
const TraceValues& inputTraceValues (const CableView& view);
// Volts drawn at full height: 5 for audio, 10 otherwise.
float traceFullScale (const CableView& view);

// A transparent layer over the rack surface that draws every cable and the cable being dragged,
// and takes the mouse only over cables and plugs. It never edits cables itself: it reports
// through the callbacks the editor sets. Message thread only.
class CableOverlay : public juce::Component, private juce::Timer
{
public:
    CableOverlay();
    ~CableOverlay() override;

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
    void mouseMove (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void paint (juce::Graphics& g) override;

    // The list of the cables stacked on one jack: to choose which one to move (chooser) or to
    // inspect them and set their colour.
    void openCableList (const std::vector<CableView>& stacked, juce::Point<float> anchor, bool chooser);
    void closeCableList();
    // Ends a press, drag or carry of a plug and closes the chooser; the editor's cancel runs.
    void cancelGesture();
    void selectRow (int index);
    void showEnd (bool atSource);
    // Once per editor tick: drops a list or selection whose cable has gone, steps the cycling.
    void advanceInspector (float seconds);

    // Popup geometry, overlay coordinates.
    juce::Rectangle<float> usableArea() const;
    juce::Rectangle<float> placePopup (juce::Point<float> anchor, float w, float h) const;
    juce::Rectangle<float> listRect() const;
    int rowsPerPage() const;
    int rowsOnPage() const;
    int pageCount() const;
    static juce::Rectangle<float> swatchBox (juce::Rectangle<float> popup, int index, bool inList);
    // Heights of the list's optional blocks: the detail block (detailed flow, inspect mode), the
    // combined input (the same on an input jack) and the footer (inspect mode).
    struct ListBlocks
    {
        float detail = 0.0f, combined = 0.0f, footer = 0.0f;
    };
    ListBlocks listBlocks() const;

    // Where the inspector's traces lie: the readout's scope, the mini trace of row k of the page,
    // the list's combined-input trace and the scope of its detail block.
    TraceFrame readoutScope() const;
    TraceFrame rowTrace (int k) const;
    TraceFrame combinedTrace() const;
    TraceFrame detailScope() const;
    juce::Rectangle<float> detailBlock() const; // empty when the list has none
    const CableView* viewOf (const Cable& cable) const;

    std::vector<CableView> views; // in processor list order

    bool dragging = false;
    juce::Point<float> dragAnchor, dragEnd; // fixed end and loose end
    bool anchorIsOutput = true;
    juce::Colour dragColour { 0xffcc8833 };
    std::vector<DropTarget> dropTargets;
    float hintPhase = 0.0f;

    Cable selected { -1, -1, -1, -1, -1 };
    bool showHints = true;
    int flowMode = 1; // 0 off, 1 simple, 2 detailed

    // A module dragged from the drawer or by its panel header: the badge under the mouse, its drop
    // target (empty when none) and whether letting go removes it from the rack.
    bool moduleDragActive = false;
    bool moduleDragRemoves = false;
    juce::Rectangle<float> moduleDragBadge, moduleDropTarget;
    juce::String moduleDragTitle;

    // Cable list state.
    std::vector<Cable> rows;
    juce::Point<float> listAnchor;
    bool chooserMode = false, listAtSource = false, cycling = false, readoutAtDestination = false;
    float cycleTime = 0.0f;
    int page = 0;

    juce::String listTitle() const;
    juce::String footerText() const;
    bool showsNext() const { return pageCount() > 1; }

    // Suggested destinations of a dragged cable, explained on the hint card: built at the drag
    // start, cleared at its end.
    std::vector<PatchSuggestion> suggestions;
    int hintCorner = 0;
    // The hint card's place: one of four corners of the usable area that keeps clear of the
    // dragged cable; empty when none is free or the area is too small.
    juce::Rectangle<float> hintCardRect();

    // Selected-cable readout (detailed flow, a cable selected, no list, nothing dragged).
    juce::Rectangle<float> readoutRect() const;
    bool showsReadout() const;
    // The open list or the readout shown, else empty.
    juce::Rectangle<float> openPopup() const;
    float flowPhase = 0.0f;

    // Press state: a press on a plug is armed until it moves past the threshold or is released;
    // held still on stacked cables it offers the chooser; a plug chosen there is carried.
    bool pendingChooser = false, carrying = false, pressArmed = false;
    Cable pressedCable;
    bool pressedAtSource = false;
    juce::Point<float> pressPosition;
    std::vector<CableView> stackedViews;

    std::function<void (const Cable&, bool atSource)> onPlugDragStart, onPlugNewCable, panToEnd;
    std::function<void (juce::Point<int> screen)> onDragMove, onDragEnd, onDropClick;
    std::function<void()> onCancel;
    std::function<void (const Cable&)> onRemove;
    std::function<void (const Cable&, int slot)> onColour;
    std::function<void (const Cable&)> onSelectionChanged;
    std::function<juce::Rectangle<float>()> visibleArea;
    std::function<bool (juce::Point<float>)> isKnobAt; // a knob under this overlay point lets the mouse through

    // While a knob is held, cables are drawn faint inside this circle (radius 0: none).
    juce::Point<float> haloCentre;
    float haloRadius = 0.0f;

    // A press on a plug waits for the mouse to move this far before it drags the plug.
    static constexpr float dragThreshold = 5.0f;
    static constexpr int chooserDelayMs = 450;

    // What lies under the overlay, drawn in overlay coordinates: when set, the overlay keeps it
    // and the still cables over it in one opaque image, so a repaint of the flow marks costs a
    // plain copy instead of a copy and a blend. Where other components show between the two
    // (`drawnThrough`, overlay coordinates) the cables are blended over them as usual.
    std::function<void (juce::Graphics&)> paintUnder;
    // Told the area (overlay coordinates) paintUnder is about to draw, piece by piece.
    std::function<void (const juce::RectangleList<int>&)> prepareUnder;
    // What paintUnder draws as an opaque image on the layers' pixels at this scale, when one is up
    // to date over `area` (layer pixels), else an invalid image: then its pixels are copied, not drawn.
    std::function<juce::Image (juce::Rectangle<int> area, float scale)> pictureUnder;
    std::function<juce::RectangleList<int>()> drawnThrough;
    // Draws those other components (overlay coordinates) for an overlay marked opaque, under
    // which the window paints nothing: then `drawnThrough` must cover all they paint, and their
    // repaints must be told (betweenChanged): the overlay keeps their picture.
    std::function<void (juce::Graphics&)> paintBetween;
    // Where those components paint opaque colour (overlay coordinates): there their picture does not
    // depend on what lies under them, so it is kept while only that changes.
    std::function<juce::RectangleList<int>()> opaqueBetween;
    // The picture under the overlay changed in this area (overlay coordinates).
    void underChanged (juce::Rectangle<int> area);
    // The components between changed in this area (overlay coordinates).
    void betweenChanged (juce::Rectangle<int> area);
    // Where opaque components above the overlay hide it (overlay coordinates).
    std::function<juce::RectangleList<int>()> coveredAbove;
    // `views` was filled afresh (their meter copies start again from zero): all of it is drawn again.
    void viewsRebuilt();
    // The flow marks changed in the squares `changed` marks: those squares are drawn again and
    // `areas` (overlay coordinates), which hold them, are repainted where they show.
    void flowChanged (const ChangedSquares& changed, const juce::RectangleList<int>& areas);
    // Where the last tick found flow marks changed.
    ChangedSquares flowChanges;
    // Per view, where its trace lies, kept from tick to tick.
    std::vector<TraceGeometry> traceGeometries;

    // How often part of the layer of still cables was drawn, and the last part drawn (layer pixels).
    int cableLayerDraws = 0;
    juce::Rectangle<int> lastLayerDraw;
    // Where the components between were last drawn into the overlay's picture (layer pixels).
    juce::RectangleList<int> lastBetweenDrawn;
    // Where the last tick's flow update found marks changed (empty when no flow mark or ring
    // changed); it repaints the part no component above hides.
    juce::RectangleList<int> lastFlowRepaint;
    // The overlay's finished picture while `paintUnder` is set.
    const FlowFrame& getFlowFrame() const { return *flowFrame; }

private:
    void updateCableLayer (float scale, juce::Rectangle<float> needed);
    juce::Rectangle<float> changedCableArea() const;
    juce::Image cableLayer;
    CoveredRuns cableRuns;               // where the cable layer holds any colour
    std::vector<CableView> layerViews;   // what the layer shows
    juce::RectangleList<int> layerValid; // where it is up to date
    float layerScale = 0.0f;
    bool layerTags = true; // plug tags go into the layer only while no flow marks are drawn over the cables
    Cable layerSelected { -1, -1, -1, -1, -1 };
    juce::Colour layerAccent;

    void paintFlowLive (juce::Graphics& g, float scale, juce::Rectangle<float> area);
    void paintFramed (juce::Graphics& g, float scale, juce::Rectangle<float> area);
    void drawFlowMarks (MarkTarget& marks, juce::Rectangle<float> area);
    std::unique_ptr<FlowFrame> flowFrame; // used while `paintUnder` is set
    int frameMode = -1;
    bool frameHints = true;
    Cable frameSelected { -1, -1, -1, -1, -1 };
    std::vector<CableView> frameViews; // what the frame's marks were drawn for
    // What lies under the overlay with the still cables over it, into `target` (on the layers'
    // pixels) over `runs` (layer pixels), for the frame.
    void drawUnder (juce::Image& target, const juce::RectangleList<int>& runs, float scale);
    juce::RectangleList<int> frameBetween; // where the frame holds components between (overlay coordinates)
    // The components between as drawn into the frame, kept where they paint opaque colour
    // (`betweenKept`, layer pixels) for the opaque area and scale they were drawn at.
    juce::Image betweenPicture;
    juce::RectangleList<int> betweenKept, keptOpaque;
    float keptScale = 0.0f;

    void timerCallback() override;
    void armPress (const CableView& view, bool atSource, juce::Point<float> position);
    bool listPressed (juce::Point<float> position);
    void paintAll (juce::Graphics& g);
    void paintCables (juce::Graphics& g, juce::Rectangle<float> area);
    bool tagsInLayer() const { return showHints && flowMode == 0; }
    // The size of the overlay's layers at a device pixel scale.
    std::pair<int, int> layerSizeAt (float scale) const;
    void paintFlow (juce::Graphics& g, juce::Rectangle<float> area);
    // The flow marks of the cables that lie in `area`, into `marks`.
    void drawCableFlows (MarkTarget& marks, juce::Rectangle<float> area);
    // What paintJackMarks draws at each jack.
    enum JackMarks : int
    {
        tagMarks = 1,
        ringBackgrounds = 2,
        ringArcs = 4
    };
    void paintJackMarks (juce::Graphics& g, juce::Rectangle<float> area, int marks);
    std::vector<JackRing> paintRings; // jackRingsOf the views, made once per paint
    // With flow on, the tags and ring backgrounds lie above the moving flow marks but change only
    // with the cables: a second layer, redrawn whole when the cables, selection or hints change.
    void updateMarksLayer (float scale);
    void drawLayer (juce::Graphics& g, const juce::Image& image, float scale);
    // Only the part of a layer inside `area` (overlay coordinates), as drawLayer would draw it there.
    void drawLayerPart (juce::Graphics& g, const juce::Image& image, float scale, juce::Rectangle<float> area);
    std::vector<FlowShape> flowShapes;   // one per view, made again when its ends move
    std::vector<JackRingKept> ringsKept; // one per jack ring drawn into the frame
    juce::Image marksLayer;
    std::vector<CableView> marksViews;
    float marksScale = 0.0f;
    bool marksHints = true;
    Cable marksSelected { -1, -1, -1, -1, -1 };
    void paintDrag (juce::Graphics& g);
    void paintModuleDrag (juce::Graphics& g);
    void paintCableList (juce::Graphics& g);
    void paintReadout (juce::Graphics& g);
    void drawHintCard (juce::Graphics& g);
    void paintSwatches (juce::Graphics& g, juce::Rectangle<float> popup, bool inList);
    void paintListSignals (juce::Graphics& g, juce::Rectangle<float> box);
    void paintEndHeader (juce::Graphics& g, juce::Rectangle<float> popup);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableOverlay)
};

} // namespace tulvex
