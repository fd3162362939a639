/*
 * Lays out the output module's panel: fixed output rows, then one input row per channel, built
 * once and shared by every BridgePanel, whose constructor also hooks up the two level meters.
 */
#include "panels/BridgePanel.h"

#include "modules/Bridge.h"

namespace tulvex
{

namespace
{
// Input c (0..3): the channel number ends the parameter ID ("out.lev2"); the level and pan
// inputs of channel c are ports 4 + c and 8 + c.
void addInputRow (std::vector<PanelRow>& rows, int c)
{
    // Rows are 72 pixels apart from y 70; channel 3 sits at y 286, inside the inputs section that
    // ends at 350.
    const auto y = 70 + 72 * c;
    // Labels and parameter suffixes run from "1" to "4", one above the zero-based c.
    const auto n = juce::String (c + 1);
    // clang-format off
    appendRows (rows, {
        jackIn (Bridge::in1 + c, n,                           14, y),
        knob (".lev" + n, "LEVEL",                            { 56, y - 10, 60, 68 }),
        knob (".pan" + n, "PAN",                              { 122, y - 6, 54, 62 }),
        jackIn (Bridge::level1 + c, "LEVEL",                  190, y),
        jackIn (Bridge::pan1 + c, "PAN",                      244, y),
    });
    // clang-format on
}

// The fixed rows come first; the input rows are appended after, one per Bridge::numChannels.
PanelTable makeLayout()
{
    // clang-format off
    PanelTable table { "THE BRIDGE", "OUTPUT + MASTER", false, portsOf<Bridge>(), {
        section ("INPUTS",                                    { 8, 46, 284, 304 }),
        section ("OUTPUT",                                    { 8, 358, 284, 70 }),
        caption ("L",                                         { 22, 390, 14, 9 }, 7.5f, juce::Justification::centred),
        caption ("R",                                         { 46, 390, 14, 9 }, 7.5f, juce::Justification::centred),
        led (0,                                               { 17, 369, 24, 24 }),
        led (1,                                               { 41, 369, 24, 24 }),
        knob (".master", "MASTER",                            { 106, 364, 68, 62 }),
    } };
    // clang-format on
    for (int c = 0; c < Bridge::numChannels; ++c)
        addInputRow (table.rows, c);
    return table;
}
} // namespace

const PanelTable& BridgePanel::layout()
{
    // Built on the first call and then reused for the program's life.
    static const PanelTable table = makeLayout();
    return table;
}

BridgePanel::BridgePanel (const PanelContext& context) : TablePanel (context, layout())
{
    // The meters are read only when the module really is a Bridge, left then right; otherwise the
    // displays get no source.
    if (const auto* m = dynamic_cast<const Bridge*> (context.module))
        readDisplaysFrom ({ &m->meterLeft, &m->meterRight });
}

} // namespace tulvex
