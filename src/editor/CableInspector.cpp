// The cable inspector: meter copies, the selected-cable readout and the list's texts.

#include "editor/CableOverlay.h"
#include "panels/LookColours.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{
namespace
{
constexpr float movingOn = 0.35f, movingOff = 0.15f;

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
    // The source peak is held, falling by 16 % a tick.
    view.sourcePeak = std::max (view.sourcePeak * 0.84f, load (meter.sourcePeak));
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
juce::Rectangle<float> CableOverlay::readoutRect() const
{
    const auto* view = viewOf (selected);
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
    return flowMode != 0 ? "Cycle signals (2 seconds each)" : "Flow is off";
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
    paintEndHeader (g, box);
    g.setColour (lookColours.ink);
    g.setFont (12.0f);
    g.drawFittedText (view->label, box.toNearestInt().getX() + 8, (int) box.getY() + 30, (int) box.getWidth() - 16, 20,
                      juce::Justification::centredLeft, 1);
    g.drawText (readoutLine (*view), box.getX() + 8.0f, box.getY() + 50.0f, box.getWidth() - 16.0f, 18.0f,
                juce::Justification::centredLeft);
    paintSwatches (g, box, false);
}

} // namespace tulvex
