/*
 * Draws the flow marks on a cable (a line whose width follows signal strength, two fixed chevrons,
 * two moving chevrons, gate pulses and an optional trace) and the level rings at its jacks, and
 * works out which screen squares change between two ticks. flowShapeOf builds a cable's geometry
 * once, and drawCableFlow strokes through any MarkTarget; GraphicsMarks is the one that paints
 * straight into a juce::Graphics. flowMarksOf records per tick what would be drawn, and
 * addChangedFlowAreas compares two such records to mark only changed squares, keeping trace
 * geometry between ticks. Jack rings follow the same path through jackRingsOf, addChangedRingAreas
 * and drawJackRingArcs. jackRingsOf keeps thread_local caches that are reused while the cables'
 * ends stay the same.
 */
#include "editor/FlowDrawing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

namespace tulvex
{
namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
// Radius of the jack ring's arcs in pixels; the ring's areas add half the 2.6 px arc width (1.3)
// and 1.5 px of antialiased edge to it.
constexpr float ringRadius = 12.5f;

// Curved joints and rounded caps, used for the flow line, gate pulses and the trace.
juce::PathStrokeType roundStroke (float width)
{
    return { width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
}

// Direction of the curve around t, measured over t - half .. t + half (clamped to the cable).
juce::Point<float> unitDirection (const CableCurve& curve, float from, float to)
{
    // The floor on the length keeps a zero-length chord (both ends on the same point) from
    // dividing by zero: it yields a zero vector, not NaN.
    const auto d = curve.at (to) - curve.at (from);
    return d / juce::jmax (d.getDistanceFromOrigin(), 0.001f);
}

// The box around points. (A union of point-sized rectangles would keep only the first: JUCE
// takes a rectangle without width or height as empty.)
template <size_t n>
juce::Rectangle<float> boxAround (const std::array<juce::Point<float>, n>& points)
{
    return juce::Rectangle<float>::findAreaContainingPoints (points.data(), (int) n);
}

bool sameJack (const Cable& a, const Cable& b, bool atSource)
{
    // Only one end is compared: the source jack when atSource is set, else the destination jack.
    return atSource ? a.srcModule == b.srcModule && a.srcPort == b.srcPort
                    : a.dstModule == b.dstModule && a.dstPort == b.dstPort;
}

// The outline Graphics::strokePath would fill, made at the device's pixel scale as it does.
juce::Path strokeOutline (const juce::Path& path, const juce::PathStrokeType& type, float scale)
{
    juce::Path outline;
    type.createStrokedPath (outline, path, {}, scale);
    return outline;
}

// Callers pass at least one point: the first is read without a check.
juce::Path polyline (const juce::Point<float>* points, int count)
{
    juce::Path path;
    path.startNewSubPath (points[0]);
    for (int i = 1; i < count; ++i)
        path.lineTo (points[i]);
    return path;
}

// Stroke width of the fixed and moving chevrons alike.
constexpr float chevronWidth = 1.8f;
} // namespace

float GraphicsMarks::pixelScale() const
{
    // The device's physical pixel scale, for example 2 on a high-density display, so stroke
    // outlines are flattened finely enough for it.
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

bool GraphicsMarks::wants (juce::Rectangle<float> area) const
{
    // Rounds the area out to whole pixels and asks the clip, so callers can skip building pulses
    // or a trace that falls outside the repainted region.
    return g.clipRegionIntersects (area.getSmallestIntegerContainer());
}

void GraphicsMarks::strokeRound (const juce::Point<float>* points, int count, float width, juce::Colour colour,
                                 MarkRaster::Kept*)
{
    // No points draws nothing. For points A, A, B the path is A to B only.
    if (count <= 0)
        return;
    // Repeated points are left out: the stroker cuts the round end off a stroke whose last
    // segment has no length.
    juce::Path path;
    path.startNewSubPath (points[0]);
    for (int i = 1; i < count; ++i)
        if (points[i] != points[i - 1])
            path.lineTo (points[i]);
    fill (strokeOutline (path, roundStroke (width), pixelScale()), colour);
}

void GraphicsMarks::strokeChevron (const std::array<juce::Point<float>, 3>& points, float width, juce::Colour colour,
                                   MarkRaster::Kept*)
{
    // Mitered joints give the chevron a sharp tip; butt caps leave its tails flat.
    const juce::PathStrokeType type (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    fill (strokeOutline (polyline (points.data(), 3), type, pixelScale()), colour);
}

void GraphicsMarks::strokeArc (juce::Point<float> centre, float radius, float from, float to, float width,
                               juce::Colour colour, MarkRaster::Kept*)
{
    juce::Path path;
    // JUCE measures the angles in radians clockwise from 12 o'clock, so -pi/2 is 9 o'clock and
    // pi/2 is 3 o'clock.
    path.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    fill (strokeOutline (path, juce::PathStrokeType (width), pixelScale()), colour);
}

void GraphicsMarks::fill (const juce::Path& outline, juce::Colour colour)
{
    // The box is grown by one pixel so the fill's antialiased edge stays inside the reduced clip.
    // Empty or fully clipped outlines return before any state is saved.
    const auto box = outline.getBounds().getSmallestIntegerContainer().expanded (1);
    if (outline.isEmpty() || ! g.clipRegionIntersects (box))
        return;
    // Restores the clip and colour when the fill is done, so later marks are not confined to this
    // box.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (box);
    g.setColour (colour);
    g.fillPath (outline);
}

float flowStrength (const CableView& view)
{
    // Audio reaches full strength at a peak of 5, other signals at 10. A peak of 2.5 gives 0.5 for
    // audio and 0.25 otherwise; larger peaks saturate at 1.
    return juce::jlimit (0.0f, 1.0f, view.sourcePeak / (view.isAudio ? 5.0f : 10.0f));
}

void advanceGatePulses (CableView& view, int32_t edges)
{
    // The counter wraps: the difference is taken modulo 2^32.
    const auto fresh = (int32_t) ((uint32_t) edges - (uint32_t) view.gateEdgesSeen);
    // At most four new pulses per tick, and never more than six on the cable. New pulses start at
    // 0, -0.02, -0.04 so they do not overlap.
    const auto added = juce::jlimit (0, 4, fresh);
    for (int j = 0; j < added && view.pulses.size() < 6; ++j)
        view.pulses.push_back (-0.02f * (float) j);
    view.gateEdgesSeen = edges;

    // Each tick moves a pulse 1/13.5 along the cable. One that starts at 0 passes 1.02 on its 14th
    // step and is dropped.
    for (auto& p : view.pulses)
        p += 1.0f / 13.5f;
    view.pulses.erase (std::remove_if (view.pulses.begin(), view.pulses.end(), [] (float p) { return p > 1.02f; }),
                       view.pulses.end());
}

float drawnStrength (const CableView& view)
{
    // Strength in steps of 1/64 (0.503 becomes 32/64 = 0.5), so small peak jitter leaves the drawn
    // marks and their compared strength unchanged.
    return std::round (flowStrength (view) * 64.0f) / 64.0f;
}

float nextFlowPhase (float flowPhase)
{
    // On a whole sixtieth the next place is counted in integers (59/60 becomes exactly 0), so the
    // phase cannot drift off the 60 places that the moving chevrons' kept rasters are indexed by.
    const auto sixtieths = std::round (flowPhase * 60.0f);
    if (std::abs (flowPhase * 60.0f - sixtieths) < 1.0e-3f)
        return (float) (((int) sixtieths + 1) % 60) / 60.0f;
    return std::fmod (flowPhase + 1.0f / 60.0f, 1.0f);
}

float movingChevronAt (size_t j, float flowPhase, int* place)
{
    // The two chevrons run half a cycle apart.
    auto phase = 0.5f * (float) j + flowPhase;
    phase -= std::floor (phase);
    // On a whole sixtieth both chevrons take the same value for the same place.
    const auto sixtieths = std::round (phase * 60.0f);
    const auto onPlace = std::abs (phase * 60.0f - sixtieths) < 1.0e-3f;
    if (onPlace)
        phase = (float) ((int) sixtieths % 60) / 60.0f;
    if (place != nullptr)
        *place = onPlace ? (int) sixtieths % 60 : -1;
    // Maps the phase onto t 0.08..0.92 so chevrons never reach the jacks. For j = 1 and phase 0.7:
    // 1.2 wraps to 0.2, place 12, t = 0.2 * 0.84 + 0.08 = 0.248.
    return phase * 0.84f + 0.08f;
}

FlowMarks flowMarksOf (const CableView& view, int flowMode, float flowPhase)
{
    FlowMarks marks;
    // The record holds the drawn (quantised) strength, so comparing two records matches what
    // drawCableFlow would paint.
    marks.strength = drawnStrength (view);
    marks.pulses = view.pulses;
    // Moving chevrons are set under the same test drawCableFlow uses: not a gate and strength
    // above 0.015.
    if (! view.isGate && marks.strength > 0.015f)
        for (size_t j = 0; j < 2; ++j)
            marks.chevrons[j] = movingChevronAt (j, flowPhase);
    // Only flow mode 2 traces, and never on gate cables, as in drawCableFlow.
    if (flowMode == 2 && ! view.isGate)
    {
        marks.traced = true;
        marks.trace = sourceTraceValues (view);
        marks.audio = view.isAudio;
    }
    return marks;
}

std::array<juce::Rectangle<float>, 8> curveBand (const CableCurve& curve, float t0, float t1, float margin)
{
    // Each piece's box holds five points of the curve; the slack covers the chords between them.
    std::array<juce::Rectangle<float>, 8> band;
    // t0..t1 is cut into eight pieces. Each piece is sampled at five points, its two ends shared
    // with its neighbours. For 0..1 a piece spans 0.125 and is sampled every 0.03125.
    const auto piece = (t1 - t0) / 8.0f;
    for (size_t i = 0; i < band.size(); ++i)
    {
        const auto from = t0 + piece * (float) i;
        std::array<juce::Point<float>, 5> points;
        for (size_t k = 0; k < points.size(); ++k)
            points[k] = curve.at (from + piece * (float) k / 4.0f);
        band[i] = boxAround (points).expanded (margin + 1.5f);
    }
    return band;
}

namespace
{
// The widest flow line is 2 * 1 + 3.5 = 5.5 px, at full strength.
constexpr float strokeMargin = 2.75f + 1.5f; // half the widest stroke (5.5 px) and its antialiased edge
constexpr float pulseMargin = 3.5f + 3.0f;   // half the detailed pulse (7 px)
// 11 px is the trace's largest offset from the cable (the clamp in tracePointsOn), plus half its
// width and its edge.
constexpr float traceMargin = 11.0f + 0.7f + 3.0f;
constexpr float traceLineMargin = 0.7f + 1.5f; // half the trace's width and its edge

template <size_t n>
void addLine (ChangedSquares& areas, const std::array<juce::Point<float>, n>& points, float margin)
{
    areas.addPolyline (points.data(), (int) n, margin);
}

// The five points a gate pulse at p is stroked through.
std::array<juce::Point<float>, 5> pulsePoints (const CableCurve& curve, float p)
{
    std::array<juce::Point<float>, 5> points;
    // The pulse covers t from p - 0.025 to p + 0.025 in steps of 0.0125. The clamp bunches points
    // at a jack when the pulse sits near an end.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = curve.at (juce::jlimit (0.0f, 1.0f, p - 0.025f + 0.0125f * (float) i));
    return points;
}

juce::Rectangle<float> pulseArea (const CableCurve& curve, float p)
{
    return boxAround (pulsePoints (curve, p)).expanded (pulseMargin);
}

juce::Rectangle<float> chevronArea (const CableCurve& curve, float t)
{
    // Tails 5 px from the point, the mitered tip 4 px: 8 px holds the stroke and its edge.
    const auto p = curve.at (t);
    return { p.x - 8.0f, p.y - 8.0f, 16.0f, 16.0f };
}
} // namespace

void TraceGeometry::fit (const CableCurve& to)
{
    // An unchanged curve keeps everything. A new one drops the kept line and trace squares, as
    // they were measured on the old curve.
    if (valid && curve.start == to.start && curve.control1 == to.control1 && curve.control2 == to.control2
        && curve.end == to.end)
        return;
    curve = to;
    valid = true;
    line.valid = trace.valid = false;
    for (size_t j = 0; j < base.size(); ++j)
    {
        // 64 samples spread evenly over t 0.06..0.94: j = 0 gives 0.06, j = 63 gives 0.94. Each
        // normal is the local direction turned a quarter turn.
        const auto t = 0.06f + (float) j * 0.88f / 63.0f;
        const auto u = unitDirection (curve, t - 0.01f, t + 0.01f);
        normal[j] = { -u.y, u.x };
        base[j] = curve.at (t);
    }
}

namespace
{
std::array<juce::Point<float>, 64> tracePointsOn (const TraceGeometry& geometry, const TraceValues& values,
                                                  bool isAudio)
{
    // Audio values move the trace 2 px per volt, others 1.1 px, clamped to 11 px either side: 5 V
    // of control gives 5.5 px, while 8 V of audio gives 16 px, held to 11.
    const auto pixelsPerVolt = isAudio ? 2.0f : 1.1f;
    std::array<juce::Point<float>, 64> points;
    for (size_t j = 0; j < points.size(); ++j)
        points[j] = geometry.base[j] + geometry.normal[j] * juce::jlimit (-11.0f, 11.0f, pixelsPerVolt * values[j]);
    return points;
}
} // namespace

namespace
{
bool keptOn (const TraceGeometry::Squares& squares, const ChangedSquares& areas)
{
    // Kept square indices are reused only on a grid of the same square size, columns and rows; on
    // any other grid they would name other squares.
    return squares.valid && areas.sameGrid (squares.size, squares.columns, squares.rows);
}

// Marks the polyline's squares and keeps them for the next tick.
template <size_t n>
void addKeptLine (ChangedSquares& areas, const std::array<juce::Point<float>, n>& points, float margin,
                  TraceGeometry::Squares& keep)
{
    // The squares this polyline marks are also written into keep, together with the grid they
    // belong to.
    areas.addPolyline (points.data(), (int) n, margin, &keep.indices);
    keep.valid = true;
    keep.size = areas.squareSize();
    keep.columns = areas.getColumns();
    keep.rows = areas.getRows();
}
} // namespace

void addChangedFlowAreas (const FlowMarks& before, const FlowMarks& after, const CableCurve& curve,
                          ChangedSquares& areas, TraceGeometry* kept)
{
    // Without a kept geometry a temporary one serves this call only, and nothing carries over to
    // the next tick.
    std::optional<TraceGeometry> own;
    auto& geometry = kept != nullptr ? *kept : own.emplace();
    // A new strength changes the whole line's width and alpha, so every square under it is marked:
    // from the kept indices when they fit, else measured and kept.
    if (before.strength != after.strength)
    {
        // The line lies where it lay while the curve stays.
        geometry.fit (curve);
        if (keptOn (geometry.line, areas))
            areas.addSquares (geometry.line.indices);
        else
            addKeptLine (areas, flowLinePoints (curve), strokeMargin, geometry.line);
    }
    for (size_t j = 0; j < 2; ++j)
    {
        // A moved chevron repaints both where it was and where it is; a negative t stands for no
        // chevron.
        if (before.chevrons[j] == after.chevrons[j])
            continue;
        for (const auto t : { before.chevrons[j], after.chevrons[j] })
            if (t >= 0.0f)
                areas.add (chevronArea (curve, t));
    }
    // Pulse lists are compared whole: any difference repaints every old and every new pulse.
    if (before.pulses != after.pulses)
    {
        for (const auto p : before.pulses)
            areas.add (pulseArea (curve, p));
        for (const auto p : after.pulses)
            areas.add (pulseArea (curve, p));
    }
    // A trace turned on or off repaints the whole trace of whichever side has one, and nothing
    // further is compared.
    if (before.traced != after.traced)
    {
        const auto& traced = after.traced ? after : before;
        addLine (areas, flowTracePoints (curve, traced.trace, traced.audio), traceLineMargin);
        return;
    }
    // No trace now, or the same values and kind: nothing of the trace changed.
    if (! after.traced || (before.trace == after.trace && before.audio == after.audio))
        return;
    // Only the pieces with a moved end: a trace that holds still in part keeps that part. Where
    // they were is known from the last tick when it kept this trace's pieces.
    geometry.fit (curve);
    // The kept points are the last tick's only if they were made from the values now in before;
    // otherwise they are rebuilt from before.
    if (geometry.traceValues != before.trace || geometry.traceAudio != before.audio)
        geometry.trace.valid = false;
    if (! geometry.trace.valid)
        geometry.tracePoints = tracePointsOn (geometry, before.trace, before.audio);
    const auto now = tracePointsOn (geometry, after.trace, after.audio);
    // Only pieces whose end points moved are marked, using the trace's kept squares.
    areas.addMovedPieces (geometry.tracePoints.data(), now.data(), (int) now.size(), traceLineMargin, geometry.trace);
    // Saved so that next tick's before finds its points already made.
    geometry.tracePoints = now;
    geometry.traceValues = after.trace;
    geometry.traceAudio = after.audio;
}

float quantisedRingAmount (float amount)
{
    // Ring amounts move in steps of 1/256. drawnAlike and the arcs use the same steps, so a ring
    // repaints only when its drawn arcs change.
    return std::round (amount * 256.0f) / 256.0f;
}

juce::Rectangle<float> jackRingArea (juce::Point<float> centre)
{
    // 12.5 + 1.3 + 1.5 = 15.3, giving a 30.6 px square.
    const auto reach = ringRadius + 1.3f + 1.5f;
    return { centre.x - reach, centre.y - reach, 2.0f * reach, 2.0f * reach };
}

std::array<juce::Point<float>, 3> flowChevronPoints (const CableCurve& curve, float t)
{
    const auto p = curve.at (t);
    // The direction is taken over t ± 0.015, clamped to the cable.
    const auto u = unitDirection (curve, juce::jmax (t - 0.015f, 0.0f), juce::jmin (t + 0.015f, 1.0f));
    const juce::Point<float> n (-u.y, u.x);
    // The tip lies 2 px ahead of the point; the two tails lie 4 px behind it and 3 px to either
    // side.
    return { p - u * 4.0f + n * 3.0f, p + u * 2.0f, p - u * 4.0f - n * 3.0f };
}

void drawFlowChevron (MarkTarget& target, const CableCurve& curve, float t, juce::Colour colour, float alpha,
                      MarkRaster::Kept* keep)
{
    target.strokeChevron (flowChevronPoints (curve, t), chevronWidth, colour.withAlpha (alpha), keep);
}

bool FlowShape::fits (const CableView& view, float height, float pixelScale) const
{
    // A shape is reused only while the cable's ends, the overlay height (the curve depends on it)
    // and the pixel scale all match; otherwise a new one is built.
    return start == view.start && end == view.end && overlayHeight == height && scale == pixelScale;
}

FlowShape flowShapeOf (const CableView& view, float overlayHeight, float scale)
{
    FlowShape shape;
    shape.start = view.start;
    shape.end = view.end;
    shape.overlayHeight = overlayHeight;
    shape.scale = scale;
    shape.curve = cableCurve (view.start, view.end, overlayHeight);
    shape.bounds = cableBounds (view.start, view.end);
    // The band covers the whole cable with a 14 px margin; the trace band covers only t
    // 0.06..0.94, where the trace lies.
    shape.band = curveBand (shape.curve, 0.0f, 1.0f, 14.0f);
    const auto& curve = shape.curve;
    shape.line = flowLinePoints (curve);
    shape.fixedChevrons[0] = flowChevronPoints (curve, 0.12f);
    shape.fixedChevrons[1] = flowChevronPoints (curve, 0.88f);
    // Fitted once here, so traces drawn from this shape need no refit.
    shape.trace.fit (curve);
    shape.traceBand = curveBand (curve, 0.06f, 0.94f, traceMargin);
    return shape;
}

std::array<juce::Point<float>, 25> flowLinePoints (const CableCurve& curve)
{
    // 25 points at t = i / 24, both ends included.
    std::array<juce::Point<float>, 25> line;
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = curve.at ((float) i / 24.0f);
    return line;
}

std::array<juce::Point<float>, 64> flowTracePoints (const CableCurve& curve, const CableView& view)
{
    // These overloads fit a fresh geometry on each call; the FlowShape overload reuses the shape's
    // fitted geometry.
    return flowTracePoints (curve, sourceTraceValues (view), view.isAudio);
}

std::array<juce::Point<float>, 64> flowTracePoints (const CableCurve& curve, const TraceValues& values, bool isAudio)
{
    TraceGeometry geometry;
    geometry.fit (curve);
    return tracePointsOn (geometry, values, isAudio);
}

std::array<juce::Point<float>, 64> flowTracePoints (const FlowShape& shape, const CableView& view)
{
    return tracePointsOn (shape.trace, sourceTraceValues (view), view.isAudio);
}

void drawCableFlow (MarkTarget& target, const CableView& view, FlowShape& shape, int flowMode, float flowPhase)
{
    // Strength s (0..1) sets the line's width from 3.5 to 5.5 px and its alpha from 0.08 to 0.46.
    const auto c = view.colour.brighter (0.65f);
    const auto s = drawnStrength (view);
    const auto& curve = shape.curve;

    target.strokeRound (shape.line.data(), (int) shape.line.size(), 2.0f * s + 3.5f, c.withAlpha (0.38f * s + 0.08f),
                        &shape.outlineKept);
    // The fixed chevrons at t 0.12 and 0.88 are drawn at full strength on every cable, gates
    // included.
    for (size_t i = 0; i < shape.fixedChevrons.size(); ++i)
        target.strokeChevron (shape.fixedChevrons[i], chevronWidth, c.withAlpha (0.95f), &shape.chevronsKept[i]);

    // Gate cables show only their pulses, without moving chevrons or a trace.
    if (view.isGate)
    {
        for (const auto p : view.pulses)
            if (target.wants (pulseArea (curve, p)))
            {
                const auto points = pulsePoints (curve, p);
                // Pulses are wider in flow mode 2: 7 px, the width pulseMargin allows for.
                target.strokeRound (points.data(), (int) points.size(), flowMode == 2 ? 7.0f : 5.5f,
                                    c.withAlpha (0.95f));
            }
        return;
    }
    if (s > 0.015f)
        for (size_t j = 0; j < 2; ++j)
        {
            int place = -1;
            const auto t = movingChevronAt (j, flowPhase, &place);
            if (! target.wants (chevronArea (curve, t)))
                continue;
            // Kept at each of the places the chevrons step through, rasterised once per place.
            MarkRaster::Kept* keep = nullptr;
            if (place >= 0)
            {
                // One slot per place, 0..59. A slot holding another t is reset, so a raster made
                // for one position is never reused at another.
                auto& kept = shape.movingKept[(size_t) place];
                if (kept.t != t)
                    kept = { t, {} };
                keep = &kept.kept;
            }
            // Alpha runs from 0.45 to 0.95 with strength.
            drawFlowChevron (target, curve, t, c, 0.5f * s + 0.45f, keep);
        }
    if (flowMode != 2)
        return;
    // The 64 trace points are built only when some box of the trace band meets the clip.
    if (std::any_of (shape.traceBand.begin(), shape.traceBand.end(),
                     [&] (const juce::Rectangle<float>& box) { return target.wants (box); }))
    {
        const auto trace = flowTracePoints (shape, view);
        target.strokeRound (trace.data(), (int) trace.size(), 1.35f, c.withAlpha (0.85f));
    }
}

namespace
{
// The ring at one end of a view, given how many cables use that jack and the selected cable's
// view (null when none is selected or it has no view).
JackRing ringAt (const CableView& view, bool atSource, int cablesOnJack, const CableView* selectedView,
                 const Cable& selected)
{
    // A negative source module in selected stands for no selection.
    const auto anySelected = selected.srcModule >= 0;
    const auto selectedUsesJack = anySelected && sameJack (selected, view.cable, atSource);
    JackRing ring;
    ring.centre = atSource ? view.start : view.end;
    ring.atSource = atSource;
    // With a selection, rings on jacks that the selected cable does not use dim to a quarter.
    ring.opacity = anySelected && ! selectedUsesJack ? 0.25f : 1.0f;
    float peak = 0.0f, value = 0.0f;
    // A jack the selected cable uses shows that cable's colour and its source signal, at either
    // end.
    if (selectedUsesJack && selectedView != nullptr)
    {
        ring.colour = selectedView->colour;
        ring.isAudio = selectedView->isAudio;
        peak = selectedView->sourcePeak;
        value = selectedView->sourceValue;
    }
    else
    {
        // A jack shared by several cables is drawn white.
        ring.colour = cablesOnJack == 1 ? view.colour : juce::Colours::white;
        ring.isAudio = view.isAudio;
        // Destination ends show the signal arriving at the input rather than the source's.
        peak = atSource ? view.sourcePeak : view.inputPeak;
        value = atSource ? view.sourceValue : view.inputValue;
    }
    // Level is full at a peak of 5; value spans -10..10, mapped onto -1..1.
    ring.level = juce::jlimit (0.0f, 1.0f, peak / 5.0f);
    ring.value = juce::jlimit (-1.0f, 1.0f, value / 10.0f);
    return ring;
}

const CableView* viewOfCable (const std::vector<CableView>& views, const Cable& cable)
{
    const auto found =
        std::find_if (views.begin(), views.end(), [&] (const CableView& v) { return v.cable.sameEnds (cable); });
    return found != views.end() ? &*found : nullptr;
}
} // namespace

JackRing jackRingFor (const std::vector<CableView>& views, size_t index, bool atSource, const Cable& selected)
{
    const auto& view = views[index];
    // Counts every view for each call; jackRingsOf counts all jacks in one pass.
    const auto cablesOnJack = std::count_if (
        views.begin(), views.end(), [&] (const CableView& v) { return sameJack (v.cable, view.cable, atSource); });
    return ringAt (view, atSource, (int) cablesOnJack, viewOfCable (views, selected), selected);
}

std::vector<JackRing> jackRingsOf (const std::vector<CableView>& views, const Cable& selected)
{
    // Both ends of every cable sorted by jack, then by their place in the list: each run is one
    // jack, its length the cables on it and its first entry the cable that draws its ring. Runs
    // are taken in list order. Sorting a flat list costs far less than a map and a set per tick.
    struct End
    {
        int module, port;
        bool atSource;
        int order; // 2 x view index, + 1 for the destination
    };
    static thread_local std::vector<End> ends;                   // message thread: kept, so a tick does not allocate
    static thread_local std::vector<std::pair<int, int>> firsts; // order, cables on the jack
    // The runs follow from the cables' ends in list order alone: kept while those stay (a tick
    // asks twice and a paint once, mostly for the same cables).
    static thread_local std::vector<std::array<int32_t, 4>> firstsFor;
    // same stays true only if the view count and every view's four jack numbers equal the last
    // call's; the stored jacks are refreshed either way.
    auto same = firstsFor.size() == views.size();
    firstsFor.resize (views.size());
    for (size_t i = 0; i < views.size(); ++i)
    {
        const auto& c = views[i].cable;
        const std::array<int32_t, 4> jacks { c.srcModule, c.srcPort, c.dstModule, c.dstPort };
        same = same && firstsFor[i] == jacks;
        firstsFor[i] = jacks;
    }
    if (! same)
    {
        ends.clear();
        firsts.clear();
        for (size_t i = 0; i < views.size(); ++i)
        {
            const auto& c = views[i].cable;
            // Order 2i marks view i's source end and 2i + 1 its destination. Views 0 and 2 both
            // leaving module 3 port 1 give orders 0 and 4; they sort next to each other into one
            // run of 2 whose first order is 0.
            ends.push_back ({ c.srcModule, c.srcPort, true, 2 * (int) i });
            ends.push_back ({ c.dstModule, c.dstPort, false, 2 * (int) i + 1 });
        }
        const auto key = [] (const End& e) { return std::tie (e.module, e.port, e.atSource, e.order); };
        std::sort (ends.begin(), ends.end(), [&key] (const End& a, const End& b) { return key (a) < key (b); });
        for (size_t i = 0; i < ends.size();)
        {
            auto next = i + 1;
            while (next < ends.size() && ends[next].module == ends[i].module && ends[next].port == ends[i].port
                   && ends[next].atSource == ends[i].atSource)
                ++next;
            // One entry per jack: the order of its first end and the run's length.
            firsts.emplace_back (ends[i].order, (int) (next - i));
            i = next;
        }
        // Sorting by order brings the rings into list order, with a view's source before its
        // destination.
        std::sort (firsts.begin(), firsts.end());
    }

    // Selection is applied on every call, so cached runs stay valid when only the selection
    // changes.
    const auto* selectedView = selected.srcModule >= 0 ? viewOfCable (views, selected) : nullptr;
    std::vector<JackRing> rings;
    rings.reserve (firsts.size());
    for (const auto& [order, cables] : firsts)
        rings.push_back (ringAt (views[(size_t) (order / 2)], order % 2 == 0, cables, selectedView, selected));
    return rings;
}

bool drawnAlike (const JackRing& a, const JackRing& b)
{
    return a.centre == b.centre && a.colour == b.colour && a.opacity == b.opacity && a.isAudio == b.isAudio
           && quantisedRingAmount (a.level) == quantisedRingAmount (b.level)
           && quantisedRingAmount (a.value) == quantisedRingAmount (b.value);
}

namespace
{
void strokeRingArc (MarkTarget& target, const JackRing& ring, float from, float to, float alpha, float width,
                    MarkRaster::Kept* keep = nullptr)
{
    target.strokeArc (ring.centre, ringRadius, from, to, width, ring.colour.withAlpha (alpha), keep);
}
} // namespace

void drawJackRingBackground (juce::Graphics& g, const JackRing& ring)
{
    GraphicsMarks target (g);
    // A faint full circle: the first half runs from 9 o'clock over the top to 3, the second from 3
    // through the bottom back to 9.
    strokeRingArc (target, ring, -0.5f * pi, 0.5f * pi, 0.16f * ring.opacity, 1.4f);
    strokeRingArc (target, ring, 0.5f * pi, 1.5f * pi, 0.16f * ring.opacity, 1.4f);
}

namespace
{
// How much of its half each arc fills, 0..1: the positive arc's from 9 o'clock, the negative's
// from 3 o'clock.
std::pair<float, float> ringArcAmounts (const JackRing& ring)
{
    const auto level = quantisedRingAmount (ring.level), value = quantisedRingAmount (ring.value);
    // Audio fills both halves with its level. Other signals fill the top half for positive values
    // and the bottom half for negative ones: value 0.5 fills from 9 o'clock to 12. Amounts up to
    // 0.001 count as none.
    const auto positive = ring.isAudio ? level : juce::jmax (value, 0.0f);
    const auto negative = ring.isAudio ? level : juce::jmax (-value, 0.0f);
    return { positive > 0.001f ? positive : 0.0f, negative > 0.001f ? negative : 0.0f };
}

} // namespace

void addChangedRingAreas (const JackRing& before, const JackRing& after, ChangedSquares& areas)
{
    if (drawnAlike (before, after))
        return;
    // A change of place, colour, opacity or kind repaints the whole ring grown by a pixel, and its
    // old box too when it moved.
    if (before.centre != after.centre || before.colour != after.colour || before.opacity != after.opacity
        || before.isAudio != after.isAudio)
    {
        areas.add (jackRingArea (after.centre).expanded (1.0f));
        if (before.centre != after.centre)
            areas.add (jackRingArea (before.centre).expanded (1.0f));
        return;
    }
    // An arc that grew or shrank differs only between its old and new ends: the stretch between
    // them, grown by the cut ends' antialiased edges.
    const auto [positiveBefore, negativeBefore] = ringArcAmounts (before);
    const auto [positiveAfter, negativeAfter] = ringArcAmounts (after);
    // The arcs' band (2.6 wide) with its antialiased edges.
    const auto inner = ringRadius - 1.3f - 1.5f, outer = ringRadius + 1.3f + 1.5f;
    const auto addStretch = [&] (float start, float a, float b) {
        // Positive going from 0.25 to 0.5 marks the band between -0.25 pi and 0, from half past
        // ten to 12 o'clock.
        if (a != b)
            areas.add (arcBandBounds (after.centre, inner, outer, start + juce::jmin (a, b) * pi,
                                      start + juce::jmax (a, b) * pi)
                           .expanded (1.5f));
    };
    addStretch (-0.5f * pi, positiveBefore, positiveAfter);
    addStretch (0.5f * pi, negativeBefore, negativeAfter);
}

void drawJackRingArcs (MarkTarget& target, const JackRing& ring, JackRingKept* keep)
{
    const auto [positive, negative] = ringArcAmounts (ring);
    const auto draw = [&] (size_t arc, float start, float amount) {
        if (amount <= 0.0f)
            return;
        MarkRaster::Kept* kept = nullptr;
        if (keep != nullptr)
        {
            // Each arc's slot is keyed by centre and amount. A mismatch resets the slot and draws
            // without it; a later draw with the same values then passes it.
            auto& slot = keep->arcs[arc];
            if (slot.centre == ring.centre && slot.amount == amount)
                kept = &slot.kept;
            else
                slot = { ring.centre, amount, {} };
        }
        // Arcs are 2.6 px wide at 0.95 of the ring's opacity.
        strokeRingArc (target, ring, start, start + amount * pi, 0.95f * ring.opacity, 2.6f, kept);
    };
    draw (0, -0.5f * pi, positive);
    draw (1, 0.5f * pi, negative);
}

void drawJackRingArcs (juce::Graphics& g, const JackRing& ring)
{
    GraphicsMarks target (g);
    // Draws with no kept rasters.
    drawJackRingArcs (target, ring);
}

void drawJackRing (juce::Graphics& g, const JackRing& ring)
{
    // The background goes first so the level arcs lie on top of it.
    drawJackRingBackground (g, ring);
    drawJackRingArcs (g, ring);
}

} // namespace tulvex
