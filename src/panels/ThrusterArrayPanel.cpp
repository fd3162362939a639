/*
 * Lays out the four-envelope panel, with one strip per channel 96 px apart, and wires each strip's
 * PULSE button. layout builds the table once through addChannel and keeps it static. The
 * constructor binds the lights to the module's LED levels and, counting the button rows in
 * placement order, gives the nth button a hook that sets channel n's manual gate while it is held.
 */
#include "panels/ThrusterArrayPanel.h"

#include "modules/ThrusterArray.h"
#include "panels/widgets/HoldButton.h"

namespace tulvex
{

namespace
{
// Channel n (0..3): the PULSE button is the strip's only button row.
void addChannel (std::vector<PanelRow>& rows, int n)
{
    using M = ThrusterArray;
    // With 96 px per channel, channel 3's controls start at y 342 and its frame at 334, 92 px
    // tall.
    const auto y = 54 + 96 * n;
    // The 1-based channel number starts each parameter suffix, so channel 0's attack binds key +
    // "1.attack".
    const auto p = juce::String (n + 1);
    // clang-format off
    appendRows (rows, {
        section ("CH " + p,                                                   { 8, 46 + 96 * n, 284, 92 }),
        button ("PULSE",                                                      { 16, y + 2, 46, 20 }),
        jackIn (M::trig1 + n, "TRIG",                                         14, y + 30),
        led (n,                                                               { 49, y + 42, 12, 12 }),
        knob (p + ".attack", "ATTACK",                                        { 64, y, 56, 80 }),
        knob (p + ".decay", "DECAY",                                          { 122, y, 56, 80 }),
        modeBox (p + ".mode", { "TRANSIENT", "SUSTAINED", "CYCLIC" },         { 182, y + 4, 102, 20 }),
        jackIn (M::attack1 + n, "ATK",                                        180, y + 37),
        jackIn (M::decay1 + n, "DEC",                                         218, y + 37),
        jackOut (M::env1 + n, "OUT",                                          256, y + 37),
    });
    // clang-format on
}

PanelTable makeLayout()
{
    PanelTable table { "THRUSTER ARRAY", "FOUR INDEPENDENT ENVELOPES", false, portsOf<ThrusterArray>(), {} };
    for (int n = 0; n < ThrusterArray::numChannels; ++n)
        addChannel (table.rows, n);
    return table;
}
} // namespace

const PanelTable& ThrusterArrayPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

ThrusterArrayPanel::ThrusterArrayPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // The cast is non-const because the button hooks write the module's manual-gate flags.
    auto* envelopes = dynamic_cast<ThrusterArray*> (context.module);
    // Without a ThrusterArray, the lights read 0 and the PULSE buttons get no hook.
    if (envelopes == nullptr)
        return;
    readDisplaysFrom (displaysOf (envelopes->ledLevels));
    // Each strip adds exactly one button row, in channel order, so counting buttons in placement
    // order gives the channel.
    int channel = 0;
    for (const auto& p : placedChildren())
        if (p.row->kind == PanelChild::button)
        {
            auto& pulse = static_cast<HoldButton&> (*p.component);
            // The channel is captured by value, so each button keeps its own index after the loop
            // moves on.
            pulse.onHoldChanged = [envelopes, channel] (bool held) { setManualGate (*envelopes, channel, held); };
            ++channel;
        }
}

void ThrusterArrayPanel::setManualGate (ThrusterArray& envelopes, int channel, bool held)
{
    // A channel outside 0..3 is ignored. The flag is stored relaxed, as a lone boolean with no
    // other data ordered by it.
    if (juce::isPositiveAndBelow (channel, ThrusterArray::numChannels))
        envelopes.manualGate[(size_t) channel].store (held, std::memory_order_relaxed);
}

} // namespace tulvex
