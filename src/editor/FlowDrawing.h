#pragma once

#include "editor/CableDrawing.h"
#include "editor/CableOverlay.h"
#include "editor/ChangedSquares.h"
#include "editor/MarkRaster.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tulvex
{

// The flow display: direction, strength and signal drawn along cables and around jacks, from the
// meter copies in each view. Message thread only.

// How strong a cable's signal is, 0..1: its held source peak against 5 V (audio) or 10 V.
float flowStrength (const CableView& view);

// One editor tick of a gate cable's pulses: up to four new pulses for the gate edges counted since
// the last tick (never more than six listed), then every pulse travels 1/13.5 of the cable and
// those past its end are dropped. `edges` is the meter's counter, which may wrap.
void advanceGatePulses (CableView& view, int32_t edges);

// The strength the marks are drawn with: flowStrength in steps of 1/64 (under one level of alpha
// and 0.03 px of width), so a peak that barely moves leaves the cable as it was drawn.
float drawnStrength (const CableView& view);

// The flow phase one tick later: 1/60 on. A phase on a whole sixtieth stays on them exactly, so the
// moving chevrons come back to the very same places every 60 ticks.
float nextFlowPhase (float flowPhase);
// Where moving chevron j (0 or 1) lies along its cable at a phase, 0.08..0.92. `place`, when given,
// is set to which of the 60 places it lies on when the phase is on a whole sixtieth, else -1.
float movingChevronAt (size_t j, float flowPhase, int* place = nullptr);
constexpr int movingChevronPlaces = 60;

// What the flow display draws along one cable that can change from one tick to the next.
struct FlowMarks
{
    float strength = 0.0f;                          // drawnStrength
    std::array<float, 2> chevrons { -1.0f, -1.0f }; // positions of the moving chevrons, -1 when none
    std::vector<float> pulses;
    bool traced = false; // detailed mode's trace, from `trace`
    TraceValues trace {};
    bool audio = false; // how far the trace's values move it off the cable
};
FlowMarks flowMarksOf (const CableView& view, int flowMode, float flowPhase);

// Where the detailed trace's 64 points lie on a curve and the normals they move along, made again
// when the curve changes; and the squares a cable's lines marked on a tick, which the next tick
// marks again where they were without working them out.
struct TraceGeometry
{
    CableCurve curve;
    bool valid = false;
    std::array<juce::Point<float>, 64> base, normal;
    void fit (const CableCurve& curve);

    // Squares (ChangedSquares indices) on a grid of `size` over `columns` x `rows`; dropped when
    // the curve changes.
    struct Squares
    {
        bool valid = false;
        float size = 0.0f;
        int columns = 0, rows = 0;
        std::vector<int> indices;
    };
    Squares line;                      // the strength stroke's line, on this curve
    ChangedSquares::KeptReaches trace; // of the points of the trace of `traceValues`
    TraceValues traceValues {};
    bool traceAudio = false;
    std::array<juce::Point<float>, 64> tracePoints; // of `traceValues`, while `trace` is valid
};

// Marks in `areas` where the marks of `before` and `after` differ on the cable's curve: the squares
// near the line of the strength stroke when its strength changed, the old and new places of moving
// chevrons and pulses, and the squares near the old and new lines of the trace where it moved.
// `kept`, when given, keeps the trace's geometry and what the lines covered for the cable's next
// tick; the squares marked are the same with it or without.
void addChangedFlowAreas (const FlowMarks& before, const FlowMarks& after, const CableCurve& curve,
                          ChangedSquares& areas, TraceGeometry* kept = nullptr);

// A band along the curve from t0 to t1: eight boxes, each around a piece of the curve, grown by
// `margin` px.
std::array<juce::Rectangle<float>, 8> curveBand (const CableCurve& curve, float t0, float t1, float margin);

// Ring levels and values are drawn in steps of 1/256 (under 0.2 px of arc).
float quantisedRingAmount (float amount);
// The area a jack ring covers, its plug tag included.
juce::Rectangle<float> jackRingArea (juce::Point<float> centre);

// Where flow marks are drawn: strokes in overlay coordinates, each mark in one colour and each of
// its pixels blended once.
class MarkTarget
{
public:
    virtual ~MarkTarget() = default;
    virtual float pixelScale() const = 0; // device pixels per overlay pixel
    // Whether anything drawn inside this area (overlay coordinates) would show.
    virtual bool wants (juce::Rectangle<float> area) const = 0;
    // A polyline with round joints and round ends. `keep`, when given, holds what the target made
    // of the stroke for its next one; a changed stroke comes with a fresh one.
    virtual void strokeRound (const juce::Point<float>* points, int count, float width, juce::Colour colour,
                              MarkRaster::Kept* keep = nullptr) = 0;
    // From points[0] through points[1] to points[2], mitred at points[1], flat ends.
    virtual void strokeChevron (const std::array<juce::Point<float>, 3>& points, float width, juce::Colour colour,
                                MarkRaster::Kept* keep = nullptr) = 0;
    // An arc (angles in radians clockwise from 12 o'clock, from < to) with flat ends.
    virtual void strokeArc (juce::Point<float> centre, float radius, float from, float to, float width,
                            juce::Colour colour, MarkRaster::Kept* keep = nullptr) = 0;
};

// Draws through a Graphics with the renderer's own stroking. The renderer sizes its work for a
// path by the clip's bounds, not the path's, so each outline is filled with the clip cut to its
// own box first.
class GraphicsMarks : public MarkTarget
{
public:
    explicit GraphicsMarks (juce::Graphics& graphics) : g (graphics) {}
    float pixelScale() const override;
    bool wants (juce::Rectangle<float> area) const override;
    void strokeRound (const juce::Point<float>* points, int count, float width, juce::Colour colour,
                      MarkRaster::Kept*) override;
    void strokeChevron (const std::array<juce::Point<float>, 3>& points, float width, juce::Colour colour,
                        MarkRaster::Kept*) override;
    void strokeArc (juce::Point<float> centre, float radius, float from, float to, float width, juce::Colour colour,
                    MarkRaster::Kept*) override;

private:
    void fill (const juce::Path& outline, juce::Colour colour);
    juce::Graphics& g;
};

// The chevron at t: from one tail through the tip (towards the destination) to the other tail.
std::array<juce::Point<float>, 3> flowChevronPoints (const CableCurve& curve, float t);
void drawFlowChevron (MarkTarget& target, const CableCurve& curve, float t, juce::Colour colour, float alpha,
                      MarkRaster::Kept* keep = nullptr);

// What the flow drawing of one cable keeps while its ends stay where they are: the curve, the
// band it lies in and the points of its strokes.
struct FlowShape
{
    juce::Point<float> start, end;
    float overlayHeight = 0.0f, scale = 0.0f;
    CableCurve curve;
    juce::Rectangle<float> bounds; // everything the cable's flow draws lies inside
    std::array<juce::Rectangle<float>, 8> band;
    std::array<juce::Point<float>, 25> line;                        // the polyline of the strength stroke
    std::array<std::array<juce::Point<float>, 3>, 2> fixedChevrons; // at 0.12 and 0.88
    // The detailed trace's points on the cable and the normals it moves them along, and its band.
    TraceGeometry trace;
    std::array<juce::Rectangle<float>, 8> traceBand;
    // The strength stroke's rasterisation, kept for the widths near the last one drawn.
    MarkRaster::Kept outlineKept;
    std::array<MarkRaster::Kept, 2> chevronsKept;
    // A moving chevron's rasterisation at each of its places (movingChevronAt), where it lay.
    struct MovingChevron
    {
        float t = -1.0f;
        MarkRaster::Kept kept;
    };
    std::array<MovingChevron, movingChevronPlaces> movingKept;
    bool fits (const CableView& view, float overlayHeight, float scale) const;
};
FlowShape flowShapeOf (const CableView& view, float overlayHeight, float scale);

// The detailed trace: 64 points along the middle of the cable, each moved off it along the normal
// by the signal (2 px a volt for audio, 1.1 otherwise, at most 11 px).
std::array<juce::Point<float>, 64> flowTracePoints (const CableCurve& curve, const CableView& view);
std::array<juce::Point<float>, 64> flowTracePoints (const CableCurve& curve, const TraceValues& values, bool isAudio);
// The points the strength stroke is drawn through.
std::array<juce::Point<float>, 25> flowLinePoints (const CableCurve& curve);
// The same from a shape made for the view's cable, without working the curve out again.
std::array<juce::Point<float>, 64> flowTracePoints (const FlowShape& shape, const CableView& view);

// Everything the flow display draws along one cable (mode 1 simple, 2 detailed). The shape must
// fit the view (flowShapeOf).
void drawCableFlow (MarkTarget& target, const CableView& view, FlowShape& shape, int flowMode, float flowPhase);

// The ring meter around one jack.
struct JackRing
{
    juce::Point<float> centre;
    bool atSource = false; // the jack is an output
    juce::Colour colour;
    float level = 0.0f; // peak against 5 V, 0..1
    float value = 0.0f; // value against 10 V, -1..1
    bool isAudio = false;
    float opacity = 1.0f;
};

// The ring of the jack at one end of views[index]: the selected cable's colour and source values
// when it uses the jack, else the only cable's colour (white for several) and that end's values;
// faded when another cable is selected.
JackRing jackRingFor (const std::vector<CableView>& views, size_t index, bool atSource, const Cable& selected);

// The ring of every jack, once per jack at the first cable that uses it, in list order. Linear in
// the number of cables.
std::vector<JackRing> jackRingsOf (const std::vector<CableView>& views, const Cable& selected);
// Whether two rings are drawn the same.
bool drawnAlike (const JackRing& a, const JackRing& b);
// Marks in `areas` where ring `after` looks different from `before`: all of it when its place,
// colour, fade or kind changed, else only the stretches of its arcs between their old and new ends.
void addChangedRingAreas (const JackRing& before, const JackRing& after, ChangedSquares& areas);

// Halves in the background, then the positive arc clockwise from 9 o'clock over the top and the
// negative arc clockwise from 3 o'clock under the bottom; audio fills both by its level. The
// background changes only with the cables, the arcs every tick, so they can be drawn apart.
void drawJackRing (juce::Graphics& g, const JackRing& ring);
void drawJackRingBackground (juce::Graphics& g, const JackRing& ring);
void drawJackRingArcs (juce::Graphics& g, const JackRing& ring);
// What is kept of one ring's arcs between repaints: an arc drawn the same twice in a row is kept,
// so it is only blended while it holds still; one that moves every tick is drawn afresh.
struct JackRingKept
{
    struct Arc
    {
        juce::Point<float> centre;
        float amount = -1.0f;
        MarkRaster::Kept kept;
    };
    std::array<Arc, 2> arcs; // positive, negative
};
void drawJackRingArcs (MarkTarget& target, const JackRing& ring, JackRingKept* keep = nullptr);

} // namespace tulvex
