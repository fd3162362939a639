/*
 * Builds the utility bay's panel table and hands it to the TablePanel base, which draws it.
 * makeLayout starts from the module's ports and appends one block of rows per channel through
 * addBay. layout keeps the result in a function-local static, so every panel shares one table. The
 * constructor points the displays at the module's lights only when the context holds a Bulkhead.
 */
#include "panels/BulkheadPanel.h"

#include "modules/Bulkhead.h"

namespace tulvex
{

namespace
{
// Bay n (0..3); its jacks take their kind (CV or audio) from the module's ports.
void addBay (std::vector<PanelRow>& rows, int n)
{
    // Bays are 96 px apart: bay 0 places its controls from y 50 and bay 3 from 338, with each
    // section frame starting 4 px above.
    const auto y = 50 + 96 * n;
    // Parameter keys use the 1-based bay number, so bay 0's knobs are "1.k1" and "1.k2".
    const auto p = juce::String (n + 1);
    // clang-format off
    appendRows (rows, {
        section ("BAY " + p + (n < 2 ? "  CV" : "  AUDIO"),                       { 8, 46 + 96 * n, 284, 92 }),
        modeBox (p + ".type", { "ATTEN", "SLEW", "AR", "VCA", "LFO" },            { 14, y + 6, 76, 20 }),
        knob (p + ".k1", "K1",                                                    { 96, y, 52, 76 }),
        knob (p + ".k2", "K2",                                                    { 152, y, 52, 76 }),
        jackIn (Bulkhead::channelInputs[(size_t) n], "IN",                        210, y),
        jackIn (Bulkhead::channelMods[(size_t) n], "MOD",                         210, y + 42),
        jackOut (Bulkhead::out1 + n, "OUT",                                       248, y),
        led (n,                                                                   { 252, y + 48, 22, 22 }),
    });
    // clang-format on
}

PanelTable makeLayout()
{
    PanelTable table { "UTILITY BAY", "FOUR SWAPPABLE BAYS", false, portsOf<Bulkhead>(), {} };
    for (int n = 0; n < Bulkhead::numChannels; ++n)
        addBay (table.rows, n);
    return table;
}
} // namespace

const PanelTable& BulkheadPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

BulkheadPanel::BulkheadPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // With another module or none in the context, no display source is set.
    if (const auto* m = dynamic_cast<const Bulkhead*> (context.module))
        readDisplaysFrom (displaysOf (m->lights));
}

} // namespace tulvex
