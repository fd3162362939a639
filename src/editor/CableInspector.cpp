// The cable inspector: meter copies, the selected-cable readout and the list of cables stacked
// on one jack, with its pages and cycling.

#include "editor/CableOverlay.h"
#include "panels/LookColours.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{
constexpr float movingOn = 0.35f, movingOff = 0.15f;
constexpr float rowHeight = 38.0f;

bool spanMoving (const CableView::Points& points, bool wasMoving)
{
    const auto [low, high] = std::minmax_element (points.begin(), points.end());
    const auto span = *high - *low;
    return wasMoving ? span >= movingOff : span > movingOn;
}

void pushTrend (CableView::Points& trend, float value)
{
    std::rotate (trend.begin(), trend.begin() + 1, trend.end());
    trend.back() = value;
}
} // namespace

void copyMeter (CableView& view, const CableMeter& meter)
{
    const auto load = [] (const std::atomic<float>& v) {
        const auto x = v.load (std::memory_order_relaxed);
        return std::isfinite (x) ? x : 0.0f;
    };
    view.sourceValue = load (meter.sourceLast);
    view.sourcePeak = load (meter.sourcePeak);
    view.inputValue = load (meter.destLast);
    view.inputPeak = load (meter.destPeak);
    for (size_t i = 0; i < view.sourceSnapshot.size(); ++i)
    {
        view.sourceSnapshot[i] = load (meter.sourceSnapshot[i]);
        view.inputSnapshot[i] = load (meter.destSnapshot[i]);
    }
    pushTrend (view.sourceTrend, view.sourceValue);
    pushTrend (view.inputTrend, view.inputValue);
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

//==============================================================================================
const CableView* CableOverlay::viewOf (const Cable& cable) const
{
    for (const auto& view : views)
        if (view.cable.sameEnds (cable))
            return &view;
    return nullptr;
}

juce::Rectangle<float> CableOverlay::usableArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto visible = visibleArea != nullptr ? visibleArea() : bounds;
    return visible.getIntersection (bounds).reduced (8.0f);
}

juce::Rectangle<float> CableOverlay::placePopup (juce::Point<float> anchor, float w, float h) const
{
    const auto area = usableArea();
    w = std::min (w, area.getWidth());
    h = std::min (h, area.getHeight());
    auto x = anchor.x + 16.0f + w <= area.getRight() ? anchor.x + 16.0f : anchor.x - w - 16.0f;
    auto y = anchor.y + 16.0f;
    x = juce::jlimit (area.getX(), area.getRight() - w, x);
    y = juce::jlimit (area.getY(), area.getBottom() - h, y);
    return { x, y, w, h };
}

juce::Rectangle<float> CableOverlay::readoutRect() const
{
    const auto* view = viewOf (selected);
    const auto anchor = view == nullptr ? juce::Point<float>() : (readoutAtDestination ? view->end : view->start);
    return placePopup (anchor, 370.0f, 152.0f);
}

namespace
{
struct ListBlocks
{
    float detail, combined, footer;
};

ListBlocks listBlocks (const CableOverlay& o)
{
    const auto usableHeight = o.usableArea().getHeight();
    const bool detailed = o.flowMode == 2 && ! o.chooserMode;
    return { detailed ? juce::jlimit (0.0f, 110.0f, usableHeight - 184.0f) : 0.0f,
             detailed && ! o.listAtSource ? 58.0f : 0.0f, o.chooserMode ? 0.0f : 28.0f };
}
} // namespace

int CableOverlay::rowsPerPage() const
{
    const auto b = listBlocks (*this);
    const auto room = usableArea().getHeight() - b.combined - b.detail - b.footer - 60.0f;
    return juce::jlimit (1, 6, (int) std::floor (room / rowHeight));
}

int CableOverlay::rowsOnPage() const
{
    return std::min ((int) rows.size() - rowsPerPage() * page, rowsPerPage());
}

int CableOverlay::pageCount() const
{
    return rows.empty() ? 0 : ((int) rows.size() - 1) / rowsPerPage() + 1;
}

juce::Rectangle<float> CableOverlay::listRect() const
{
    const auto b = listBlocks (*this);
    return placePopup (listAnchor, 430.0f, 60.0f + b.combined + rowHeight * (float) rowsOnPage() + b.footer + b.detail);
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
    return flowMode != 0 ? "Cycle signals (2 seconds each)" : "Flow is off";
}

void CableOverlay::openCableList (const std::vector<int>& viewIndices, juce::Point<float> anchor, bool chooser)
{
    clearSelection();
    closeCableList();
    rows.clear();
    for (const auto index : viewIndices)
        if (juce::isPositiveAndBelow (index, (int) views.size()))
        {
            rows.push_back (views[(size_t) index].cable);
            listAtSource = anchor.getDistanceFrom (views[(size_t) index].start)
                           <= anchor.getDistanceFrom (views[(size_t) index].end);
        }
    listAnchor = anchor;
    chooserMode = chooser;
    page = 0;
    repaint();
}

void CableOverlay::closeCableList()
{
    rows.clear();
    cycling = false;
    chooserMode = false;
    cycleTime = 0.0;
    repaint();
}

void CableOverlay::selectRow (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;
    const auto cable = rows[(size_t) index];
    if (viewOf (cable) == nullptr)
    {
        clearSelection();
        return;
    }

    if (chooserMode)
    {
        selected = cable;
        const auto* view = viewOf (cable);
        const bool atSource = listAnchor.getDistanceFrom (view->start) <= listAnchor.getDistanceFrom (view->end);
        closeCableList();
        if (onSelectionChanged != nullptr)
            onSelectionChanged (selected);
        if (onPlugDragStart != nullptr)
            onPlugDragStart (cable, atSource);
        repaint();
        return;
    }

    if (! selected.sameEnds (cable))
    {
        cycling = false;
        readoutAtDestination = false;
        selected = cable;
    }
    else if (cycling)
        cycling = false;
    else
        readoutAtDestination = false;

    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

void CableOverlay::advanceInspector (double seconds)
{
    if (flowMode == 0)
        cycling = false;

    const bool selectionGone = hasSelection() && viewOf (selected) == nullptr;
    const bool rowGone =
        std::any_of (rows.begin(), rows.end(), [this] (const Cable& c) { return viewOf (c) == nullptr; });
    if (selectionGone || rowGone)
    {
        clearSelection();
        closeCableList();
        return;
    }

    if (rows.empty())
        return;
    page = juce::jlimit (0, ((int) rows.size() - 1) / rowsPerPage(), page);

    if (! cycling)
        return;
    cycleTime += seconds;
    if (cycleTime < 2.0)
        return;
    cycleTime = std::fmod (cycleTime, 2.0);
    int current = -1;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].sameEnds (selected))
            current = i;
    const int next = current < 0 ? 0 : (current + 1) % (int) rows.size();
    selected = rows[(size_t) next];
    page = next / rowsPerPage();
    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

void CableOverlay::pressInList (juce::Point<float> point)
{
    const auto box = listRect();
    if (! box.contains (point))
    {
        closeCableList();
        clearSelection();
        return;
    }

    const auto fromTop = point.y - box.getY();
    if (point.y >= box.getBottom() - 28.0f && ! chooserMode)
    {
        if (pageCount() > 1 && point.x >= box.getRight() - 70.0f)
            page = (page + 1) % pageCount();
        else if (flowMode != 0)
        {
            cycling = ! cycling;
            cycleTime = 0.0;
            if (cycling && ! hasSelection())
                selectCable (rows.front());
        }
        repaint();
        return;
    }

    if (fromTop >= 32.0f)
    {
        const int row = (int) ((fromTop - 32.0f) / rowHeight);
        if (row < rowsOnPage())
            selectRow (row + rowsPerPage() * page);
    }
}

//==============================================================================================
void CableOverlay::paintReadout (juce::Graphics& g)
{
    const auto* view = viewOf (selected);
    if (view == nullptr)
        return;
    const auto box = readoutRect();
    g.setColour (lookColours.faceMiddle.withAlpha (0.96f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (view->colour);
    g.drawRoundedRectangle (box, 6.0f, 1.5f);
    g.setColour (lookColours.ink);
    g.setFont (12.0f);
    g.drawFittedText (view->label, box.toNearestInt().getX() + 8, (int) box.getY() + 30, (int) box.getWidth() - 16, 20,
                      juce::Justification::centredLeft, 1);
    g.drawText (readoutLine (*view), box.getX() + 8.0f, box.getY() + 50.0f, box.getWidth() - 16.0f, 18.0f,
                juce::Justification::centredLeft);
}

void CableOverlay::paintCableList (juce::Graphics& g)
{
    const auto box = listRect();
    g.setColour (lookColours.faceMiddle.withAlpha (0.98f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (lookColours.ink);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setFont (12.0f);
    g.drawText (listTitle(), box.getX() + 8.0f, box.getY() + 8.0f, box.getWidth() - 16.0f, 20.0f,
                juce::Justification::centredLeft);

    const int first = rowsPerPage() * page;
    for (int k = 0; k < rowsOnPage(); ++k)
    {
        const auto& cable = rows[(size_t) (first + k)];
        const auto* view = viewOf (cable);
        if (view == nullptr)
            continue;
        const auto top = box.getY() + 34.0f + rowHeight * (float) k;
        const bool isSelected = cable.sameEnds (selected);
        if (isSelected)
        {
            g.setColour (view->colour.withAlpha (0.25f));
            g.fillRoundedRectangle (box.getX() + 6.0f, top, box.getWidth() - 12.0f, 32.0f, 3.0f);
        }
        g.setColour (view->colour);
        g.fillEllipse (box.getX() + 8.0f, top + 10.0f, 10.0f, 10.0f);
        g.setColour (lookColours.ink);
        g.drawFittedText (
            view->label
                + (isSelected ? juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 click again to find source")) : ""),
            (int) box.getX() + 26, (int) top, (int) box.getWidth() - 12 - 116, 32, juce::Justification::centredLeft, 2);
    }

    if (! chooserMode)
    {
        const juce::Rectangle<float> footer (box.getX() + 8.0f, box.getBottom() - 26.0f, box.getWidth() - 16.0f, 24.0f);
        g.drawText (footerText(), footer, juce::Justification::centredLeft);
        if (showsNext())
            g.drawText ("Next >", footer, juce::Justification::centredRight);
    }
}

} // namespace tulvex
