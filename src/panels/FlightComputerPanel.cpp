/*
 * Builds the program computer's panel from a control table and then draws eight slot buttons on
 * top of it. slotSquare places each button, slotAt maps a mouse point back to a slot, and litSlot
 * reads the module's loaded slot to choose which button is lit. refreshDisplays polls that slot
 * and repaints only when it differs from shownSlot. A press on a slot goes to onSlotClicked when
 * it is set; any other press goes on to the base panel.
 */
#include "panels/FlightComputerPanel.h"

#include "modules/FlightComputer.h"
#include "panels/LookColours.h"
#include "panels/PanelDrawing.h"

namespace tulvex
{

// The table is built once, on the first call, and returned by reference, so every instance and the
// constructor share it.
const PanelTable& FlightComputerPanel::layout()
{
    using M = FlightComputer;
    // The morph knob is the one knob of the rack with the warm cap.
    // clang-format off
    static const PanelTable table { "FLIGHT COMPUTER", "8-SLOT PRESET COMPUTER", false, portsOf<M>(), {
        knob (".rate", "RATE",                                       { 20, 56, 74, 84 }),
        knob (".slots", "SLOTS",                                     { 104, 56, 74, 84 }),
        knob (".morph", "MORPH",                                     { 188, 56, 74, 84 }, 1),
        modeBox (".order", { "FORWARD", "PING-PONG", "RANDOM" },     { 20, 158, 152, 22 }),
        toggle (".run", "RUN",                                       { 188, 158, 74, 22 }),
        jackIn (M::advIn, "ADV",                                     24, 372, 34, 46),
        jackOut (M::chg, "CHG",                                      232, 372, 34, 46),
    } };
    // clang-format on
    return table;
}

// computer is null when the context's module is not a FlightComputer; litSlot and refreshDisplays
// check for that.
FlightComputerPanel::FlightComputerPanel (const PanelContext& context) :
    TablePanel (context, layout()), computer (dynamic_cast<const FlightComputer*> (context.module))
{
}

juce::Rectangle<int> FlightComputerPanel::slotSquare (int slot)
{
    // Slots 0..3 fill the top row and 4..7 the row below, 62 px apart: slot 5 gives x 26 + 62 * 1
    // = 88, y 226 + 62 = 288, as a 26 px square.
    return { 26 + 62 * (slot % 4), 226 + 62 * (slot / 4), 26, 26 };
}

int FlightComputerPanel::slotAt (juce::Point<int> point)
{
    // The squares do not overlap, so the first hit is the only one; a point in a gap between
    // squares gives -1.
    for (int slot = 0; slot < FlightComputer::numSlots; ++slot)
        if (slotSquare (slot).contains (point))
            return slot;
    return -1;
}

int FlightComputerPanel::litSlot() const
{
    if (computer == nullptr)
        return 0;
    // The clamp keeps a stored value outside the slot range on a real button: with eight slots, 9
    // lights slot 7.
    return juce::jlimit (0, FlightComputer::numSlots - 1, (int) computer->loadedSlot.load (std::memory_order_relaxed));
}

void FlightComputerPanel::mouseDown (const juce::MouseEvent& event)
{
    // A slot press is consumed only when a handler is set; without one, or off the slots, the
    // press reaches PanelBase.
    if (onSlotClicked != nullptr)
        if (const auto slot = slotAt (event.getPosition()); slot >= 0)
        {
            onSlotClicked (slot);
            return;
        }
    PanelBase::mouseDown (event);
}

void FlightComputerPanel::refreshDisplays()
{
    TablePanel::refreshDisplays();
    if (computer == nullptr)
        return;
    // The raw stored slot is compared, not the clamped one, so any change to the stored value
    // causes one full repaint; shownSlot starts at -1 so the first poll normally repaints.
    const auto slot = (int) computer->loadedSlot.load (std::memory_order_relaxed);
    if (slot != shownSlot)
    {
        shownSlot = slot;
        repaint();
    }
}

void FlightComputerPanel::paintPanel (juce::Graphics& g)
{
    // The table's controls are drawn first, then the section frames, footnotes and slot buttons
    // over them.
    TablePanel::paintPanel (g);
    const auto w = getWidth();
    drawPanelSection (g, { 8, 40, w - 16, 150 }, "PROGRAM");
    drawPanelSection (g, { 8, 200, w - 16, 156 }, "SLOTS");
    drawPanelSection (g, { 8, 358, w - 16, 66 }, "CONTROL");

    // One spaced 7 pt font serves both footnote lines.
    auto spaced = juce::Font (7.0f);
    spaced.setExtraKerningFactor (0.08f);
    g.setColour (lookColours.dimInk);
    g.setFont (spaced);
    g.drawText ("MIDI PROGRAM CHANGE PICKS A SLOT", juce::Rectangle<int> (8, 426, w - 16, 10),
                juce::Justification::centred);

    // Read once, so all eight buttons agree on which slot is lit during this paint.
    const auto lit = litSlot();
    g.setFont (juce::Font (11.0f, juce::Font::bold));
    for (int slot = 0; slot < FlightComputer::numSlots; ++slot)
    {
        const auto square = slotSquare (slot);
        const auto circle = square.toFloat();
        // The lit slot is filled with the accent colour and gets black numbering; the others get a
        // faint line fill and dim numbers.
        g.setColour (slot == lit ? lookColours.accent : lookColours.line.withAlpha (0.45f));
        g.fillEllipse (circle);
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.drawEllipse (circle, 1.2f);
        g.setColour (slot == lit ? juce::Colours::black : lookColours.dimInk);
        g.drawText (juce::String (slot + 1), square, juce::Justification::centred);
    }

    g.setColour (lookColours.dimInk);
    g.setFont (spaced);
    g.drawText ("CLICK A SLOT TO CHOOSE ITS PATCH", juce::Rectangle<int> (8, 336, w - 16, 10),
                juce::Justification::centred);
}

} // namespace tulvex
