// The cable inspector: meter copies, the selected-cable readout and the list's texts.

#include "editor/CableOverlay.h"
#include "panels/LookColours.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{
// Hysteresis for a CV trace: a span above 0.35 V makes it count as moving, and it stays moving
// until the span falls below 0.15 V. A span of 0.25 V keeps whichever state it had.
constexpr float movingOn = 0.35f, movingOff = 0.15f;

bool spanMoving (const CableView::Points& points, bool wasMoving)
{
    // Four running extremes over the points (all finite): four short chains of comparisons where
    // one long chain made each wait for the one before.
    constexpr size_t lanes = 4;
    // The point count must be a multiple of four, so i + k never runs past the end.
    static_assert (std::tuple_size_v<CableView::Points> % lanes == 0);
    std::array<float, lanes> low {}, high {};
    for (size_t k = 0; k < lanes; ++k)
        low[k] = high[k] = points[k];
    for (size_t i = lanes; i < points.size(); i += lanes)
        for (size_t k = 0; k < lanes; ++k)
        {
            low[k] = points[i + k] < low[k] ? points[i + k] : low[k];
            high[k] = points[i + k] > high[k] ? points[i + k] : high[k];
        }
    // The lanes' extremes are combined into one span from the lowest to the highest point.
    const auto span = *std::max_element (high.begin(), high.end()) - *std::min_element (low.begin(), low.end());
    return wasMoving ? span >= movingOff : span > movingOn;
}

// The meter's snapshot points, a point that is not a number read as 0.
void copySnapshot (CableView::Points& to, const std::array<std::atomic<float>, CableMeter::snapshotPoints>& from)
{
    // Each point is loaded on its own with relaxed order, so a snapshot may mix points from
    // different meter writes.
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = from[i].load (std::memory_order_relaxed);
    // Apart from the loads, so the check runs in vector lanes.
    for (auto& p : to)
        p = std::isfinite (p) ? p : 0.0f;
}

void pushTrend (CableView::Points& trend, float value)
{
    // Shifts every value one place left, dropping the oldest at the front, and puts the new value
    // at the back.
    std::rotate (trend.begin(), trend.begin() + 1, trend.end());
    trend.back() = value;
}
} // namespace

void copyMeter (CableView& view, const CableMeter& meter)
{
    // Non-finite meter values read as 0, the same as the snapshot points.
    const auto load = [] (const std::atomic<float>& v) {
        const auto x = v.load (std::memory_order_relaxed);
        return std::isfinite (x) ? x : 0.0f;
    };
    view.sourceValue = load (meter.sourceLast);
    // The source peak is held, falling by 16 % a tick.
    view.sourcePeak = std::max (view.sourcePeak * 0.84f, load (meter.sourcePeak));
    view.inputValue = load (meter.destLast);
    // The input peak is taken as read, not held.
    view.inputPeak = load (meter.destPeak);
    copySnapshot (view.sourceSnapshot, meter.sourceSnapshot);
    copySnapshot (view.inputSnapshot, meter.destSnapshot);
    pushTrend (view.sourceTrend, view.sourceValue);
    pushTrend (view.inputTrend, view.inputValue);
    // Only CV sources (neither audio nor gate) can count as moving, while the input side can for
    // gates too. The previous flag feeds the hysteresis.
    view.sourceMoving = ! view.isAudio && ! view.isGate && spanMoving (view.sourceSnapshot, view.sourceMoving);
    view.inputMoving = ! view.isAudio && spanMoving (view.inputSnapshot, view.inputMoving);
}

juce::String readoutLine (const CableView& view)
{
    if (view.isAudio)
        return "AUDIO  |  block peak " + juce::String (view.sourcePeak, 2) + " V";
    if (view.isGate)
        return juce::String ("GATE  |  ") + (view.sourceValue >= 5.0f ? "HIGH" : "LOW");
    return "CV  |  " + juce::String (view.sourceValue, 2) + " V  |  "
           + (view.sourceMoving ? "block snapshot" : "recent trend");
}

juce::String detailLine (const CableView& view)
{
    // The same choice of trace as sourceTraceValues: the block snapshot for audio or a moving
    // signal, the trend otherwise.
    const auto snapshot = view.isAudio || view.sourceMoving;
    return (view.isAudio ? "Audio peak: " + juce::String (view.sourcePeak, 2)
                         : "CV: " + juce::String (view.sourceValue, 2))
           + " V | " + (snapshot ? "block snapshot" : "recent trend");
}

juce::String combinedInputLine (const CableView& view)
{
    return juce::String::fromUTF8 ("Combined input \xc2\xb7 ") + juce::String (view.inputValue, 2) + " V";
}

const TraceValues& sourceTraceValues (const CableView& view)
{
    return view.isAudio || view.sourceMoving ? view.sourceSnapshot : view.sourceTrend;
}

const TraceValues& inputTraceValues (const CableView& view)
{
    return view.isAudio || view.inputMoving ? view.inputSnapshot : view.inputTrend;
}

float traceFullScale (const CableView& view)
{
    // Audio traces are scaled to ±5 V, everything else to ±10 V.
    return view.isAudio ? 5.0f : 10.0f;
}

//==============================================================================================
namespace
{
float fullScaleOf (const CableView* view)
{
    // With no view, the ±10 V scale is used.
    return view != nullptr ? traceFullScale (*view) : 10.0f;
}
} // namespace

TraceFrame CableOverlay::readoutScope() const
{
    const auto box = readoutRect();
    // Example: a readout 152 px high leaves 152 - 86 - 28 = 38 px, so the scope centres 76 + 19 =
    // 95 px below the box's top, with 19 as the fourth value.
    const auto height = juce::jmax (0.0f, juce::jmax (box.getHeight() - 86.0f, 0.0f) - 28.0f);
    return { box.getX() + 10.0f, box.getWidth() - 20.0f, box.getY() + 76.0f + height / 2.0f, height * 0.5f,
             fullScaleOf (viewOf (selected)) };
}

TraceFrame CableOverlay::rowTrace (int k) const
{
    const auto box = listRect();
    const auto rowWidth = box.getWidth() - 12.0f;
    const auto m = juce::jmin (rowWidth, 86.0f);
    // k counts rows on the current page; the page offset turns it into an index into rows.
    const auto index = (size_t) (k + rowsPerPage() * page);
    // A row past the end gets no view and so the ±10 V scale.
    const auto* view = index < rows.size() ? viewOf (rows[index]) : nullptr;
    // Rows are 38 px apart from 34 px below the list's top. Each trace sits 16 px into its row, at
    // most 86 px wide and aligned to the row's right edge.
    return { box.getX() + 9.0f + rowWidth - m, m - 6.0f, box.getY() + 34.0f + 38.0f * (float) k + 16.0f, 12.0f,
             fullScaleOf (view) };
}

TraceFrame CableOverlay::combinedTrace() const
{
    const auto box = listRect();
    // The combined-input text starts just below the last row shown on this page.
    const auto textTop = box.getY() + 35.0f + 38.0f * (float) rowsOnPage();
    return { box.getX() + 10.0f, box.getWidth() - 20.0f, textTop + 18.0f + 17.0f, 14.0f,
             fullScaleOf (rows.empty() ? nullptr : viewOf (rows.front())) };
}

juce::Rectangle<float> CableOverlay::detailBlock() const
{
    // A detail height of at least 1 px means a usable height of at least 185 px.
    const auto detail = listBlocks().detail;
    // With no rows, or no room left for the detail block, the result is empty, and
    // paintListSignals stops there.
    if (rows.empty() || detail <= 0.0f)
        return {};
    const auto box = listRect();
    // The detail block ends 52 px above the list's bottom edge.
    return { box.getX(), box.getBottom() - detail - 52.0f, box.getWidth(), detail };
}

namespace
{
float detailStripHeight (float detail)
{
    // Example: a 20 px block gets a 12 px strip, while 40 px or more gets the full 22 px.
    return juce::jmax (0.0f, juce::jmin (detail - 8.0f, 22.0f));
}
} // namespace

TraceFrame CableOverlay::detailScope() const
{
    const auto block = detailBlock();
    const auto strip = detailStripHeight (block.getHeight());
    // What remains after 8 px above the strip and 8 px below it. The scope uses 0.45 of it,
    // leaving a small margin around the trace.
    const auto height = juce::jmax (0.0f, block.getHeight() - 8.0f - strip - 8.0f);
    return { block.getX() + 12.0f, block.getWidth() - 24.0f, block.getY() + strip + 8.0f + height / 2.0f,
             0.45f * height, fullScaleOf (viewOf (selected)) };
}

//==============================================================================================
juce::Rectangle<float> CableOverlay::readoutRect() const
{
    const auto* view = viewOf (selected);
    // The readout opens at the cable's destination or source end. With nothing selected, it opens
    // at the overlay's origin.
    const auto anchor = view == nullptr ? juce::Point<float>() : (readoutAtDestination ? view->end : view->start);
    return placePopup (anchor, 370.0f, 152.0f);
}

juce::String CableOverlay::listTitle() const
{
    if (chooserMode)
        return "Choose cable to move";
    return listAtSource ? "Source signal - select a cable" : "Combined input - select a cable";
}

juce::String CableOverlay::footerText() const
{
    if (chooserMode)
        return "Then click a destination jack";
    if (cycling)
        return "Stop cycling";
    // Any flowMode other than 0 offers cycling.
    return flowMode != 0 ? "Cycle signals (2 seconds each)" : "Flow is off";
}

//==============================================================================================
void CableOverlay::paintReadout (juce::Graphics& g)
{
    const auto* view = viewOf (selected);
    // With no selected view, no readout is drawn.
    if (view == nullptr)
        return;
    const auto box = readoutRect();
    g.setColour (lookColours.faceMiddle.withAlpha (0.96f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (view->colour);
    g.drawRoundedRectangle (box, 6.0f, 1.5f);
    paintEndHeader (g, box);
    g.setColour (lookColours.ink);
    g.setFont (12.0f);
    g.drawFittedText (view->label, box.toNearestInt().getX() + 8, (int) box.getY() + 30, (int) box.getWidth() - 16, 20,
                      juce::Justification::centredLeft, 1);
    g.drawText (readoutLine (*view), (int) (box.getX() + 8.0f), (int) (box.getY() + 50.0f),
                (int) (box.getWidth() - 16.0f), 18, juce::Justification::centredLeft);
    const auto scope = readoutScope();
    drawMidline (g, scope, lookColours.ink.withAlpha (0.2f));
    drawTrace (g, sourceTraceValues (*view), scope, view->colour.brighter (0.6f), 1.5f);
    paintSwatches (g, box, false);
}

void CableOverlay::paintListSignals (juce::Graphics& g, juce::Rectangle<float> box)
{
    // Signals appear in the list only in flowMode 2 and not while choosing a cable to move.
    if (flowMode != 2 || chooserMode)
        return;
    g.setFont (juce::Font (12.0f));
    const auto* first = viewOf (rows.front());
    // The combined input is drawn only when listBlocks leaves room for it.
    if (listBlocks().combined > 0.0f && first != nullptr)
    {
        const auto top = box.getY() + 35.0f + 38.0f * (float) rowsOnPage();
        g.setColour (juce::Colours::white);
        g.drawText (combinedInputLine (*first),
                    juce::Rectangle<float> (box.getX() + 10.0f, top, box.getWidth() - 20.0f, 18.0f),
                    juce::Justification::centredLeft, true);
        // The combined trace shows the first row's input side.
        drawTrace (g, inputTraceValues (*first), combinedTrace(), juce::Colours::white, 1.5f);
    }

    const auto block = detailBlock();
    if (block.isEmpty())
        return;
    g.setColour (lookColours.ink);
    const auto* view = viewOf (selected);
    // With nothing selected, the detail block shows a prompt instead of a trace.
    if (view == nullptr)
    {
        g.drawText ("Select a cable to see its detailed signal", block, juce::Justification::centred, true);
        return;
    }
    // The detail text fills the strip at the top of the block, and the scope sits below it.
    g.drawText (detailLine (*view),
                juce::Rectangle<float> (box.getX() + 10.0f, block.getY(), box.getWidth() - 20.0f,
                                        detailStripHeight (block.getHeight())),
                juce::Justification::centredLeft, true);
    const auto scope = detailScope();
    drawMidline (g, scope, lookColours.ink.withAlpha (0.2f));
    drawTrace (g, sourceTraceValues (*view), scope, view->colour.brighter (0.4f), 1.8f);
}

} // namespace tulvex
