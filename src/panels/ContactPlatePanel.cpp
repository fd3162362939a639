/*
 * Lays out the touch keyboard's controls and jacks, plays its pads from mouse gestures and draws
 * the pads over the table. A press below the header goes to touchAt, which turns the point into a
 * pad and a pressure and stores them in the module's atomics. Drags take the same path without
 * forcing a retrigger, and mouse-up calls release. Header presses, and drags or releases while
 * `moving` is set, go to PanelBase instead. currentPad is shared by the touch path and paintPanel,
 * which highlights the pad it names.
 */
#include "panels/ContactPlatePanel.h"

#include "modules/ContactPlate.h"
#include "modules/SharedTables.h"
#include "panels/LookColours.h"

#include <cmath>

namespace tulvex
{

namespace
{
// The plate: x 20..590, y 150..320, ends included; pad k is the column from 20 + 38 k, 38 wide.
constexpr float plateLeft = 20.0f, plateRight = 590.0f, plateTop = 150.0f, plateBottom = 320.0f, padWidth = 38.0f;
} // namespace

const PanelTable& ContactPlatePanel::layout()
{
    using M = ContactPlate;
    // clang-format off
    static const PanelTable table { "CONTACT PLATE", "CAPACITIVE TOUCH KEYS", false, portsOf<M>(), {
        section ("CONTROLS",                          { 8, 46, 284, 88 }),
        section ("TOUCH PADS",                        { 8, 140, 584, 190 }),
        caption ("TRANSPOSE",                         { 24, 54, 96, 9 }),
        caption ("PRESSURE = VERTICAL POSITION",      { 24, 316, 300, 9 }),
        stepper (".transpose",                        { 24, 66, 96, 20 }),
        knob (".glide", "GLIDE",                      { 140, 48, 64, 88 }),
        jackOut (M::pitchOut, "PITCH",                440, 58),
        jackOut (M::pulseOut, "PULSE",                480, 58),
        jackOut (M::pressureOut, "PRESS",             520, 58),
        led (0,                                       { 404, 56, 24, 24 }),
    } };
    // clang-format on
    return table;
}

// keyboard is null when the context holds another module; every store below checks it, so the
// panel still draws and tracks currentPad without one.
ContactPlatePanel::ContactPlatePanel (const PanelContext& context) :
    TablePanel (context, layout()), keyboard (dynamic_cast<ContactPlate*> (context.module))
{
    if (keyboard != nullptr)
        readDisplaysFrom ({ &keyboard->gateLed });
}

void ContactPlatePanel::touchAt (juce::Point<float> point, bool retrigger)
{
    if (point.y < plateTop || point.y > plateBottom || point.x < plateLeft || point.x > plateRight)
        return;
    // The pad comes from the column: x 96 gives (96 - 20) / 38 = 2; the right edge x 590 gives 15,
    // clamped to numPads - 1.
    const auto pad = juce::jlimit (0, ContactPlate::numPads - 1, (int) ((point.x - plateLeft) / padWidth));
    // Pressure falls from 1 at the plate's top to 0 at its bottom, floored at 0.1: y 235 gives 1 -
    // 85 / 170 = 0.5.
    const auto pressure = juce::jlimit (0.1f, 1.0f, 1.0f - (point.y - plateTop) / (plateBottom - plateTop));

    // A drag that stays on the same pad changes only the pressure; the key, gate and retrigger
    // flag are left alone.
    if (! retrigger && pad == currentPad)
    {
        if (keyboard != nullptr)
            keyboard->touchPressure.store (pressure, std::memory_order_relaxed);
        return;
    }
    if (keyboard != nullptr)
    {
        keyboard->touchKey.store (pad, std::memory_order_relaxed);
        keyboard->touchPressure.store (pressure, std::memory_order_relaxed);
        keyboard->touching.store (true, std::memory_order_relaxed);
        // Stored last with release order, so a reader that loads retrigger with acquire and sees
        // it set also sees the key, pressure and touching stored above.
        keyboard->retrigger.store (true, std::memory_order_release);
    }
    currentPad = pad;
    // Only the pads area is repainted, which is enough to move the highlight.
    repaint (padsArea);
}

void ContactPlatePanel::release()
{
    if (keyboard != nullptr)
    {
        keyboard->touching.store (false, std::memory_order_relaxed);
        keyboard->touchPressure.store (0.0f, std::memory_order_relaxed);
    }
    currentPad = -1;
    repaint (padsArea);
}

void ContactPlatePanel::mouseDown (const juce::MouseEvent& event)
{
    // Drag and up follow `moving` rather than the position, so a gesture stays with the base while
    // that flag is set.
    if (event.getPosition().y < headerHeight)
        PanelBase::mouseDown (event);
    else
        touchAt (event.position, true);
}

void ContactPlatePanel::mouseDrag (const juce::MouseEvent& event)
{
    if (moving)
        PanelBase::mouseDrag (event);
    else
        touchAt (event.position, false);
}

void ContactPlatePanel::mouseUp (const juce::MouseEvent& event)
{
    if (moving)
        PanelBase::mouseUp (event);
    else
        release();
}

void ContactPlatePanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    const auto names = rootNames();
    g.setFont (juce::Font (7.5f));
    for (int k = 0; k < ContactPlate::numPads; ++k)
    {
        // Centres step 38 px from x 39, the middle of each pad column (20 + 19).
        const auto cx = 39.0f + 38.0f * (float) k, cy = 232.0f;
        juce::Path hexagon;
        for (int j = 0; j < 6; ++j)
        {
            // Corners start 30 degrees from straight up and step 60 degrees, giving a hexagon of
            // radius 18 with a flat top and bottom.
            const auto a = juce::MathConstants<float>::pi / 6.0f + (float) j * juce::MathConstants<float>::pi / 3.0f;
            const juce::Point<float> corner { cx + 18.0f * std::sin (a), cy - 18.0f * std::cos (a) };
            if (j == 0)
                hexagon.startNewSubPath (corner);
            else
                hexagon.lineTo (corner);
        }
        hexagon.closeSubPath();
        // The pad in currentPad is filled almost solid and the others faintly; with currentPad at
        // -1, none is lit.
        g.setColour (lookColours.accent.withAlpha (k == currentPad ? 0.9f : 0.15f));
        g.fillPath (hexagon);
        g.setColour (lookColours.accent);
        g.strokePath (hexagon, juce::PathStrokeType (1.6f));
        g.setColour (lookColours.ink);
        // Labels repeat every 12 pads, so pad 12 shows pad 0's name.
        g.drawText (names[k % 12], juce::Rectangle<int> ((int) cx - 12, 258, 24, 9), juce::Justification::centred);
    }
}

} // namespace tulvex
