#include "panels/IrisGatePanel.h"

#include "modules/IrisGate.h"

namespace tulvex
{

namespace
{
// Channel c (0..3): its parameters carry the channel number after the key ("lpgA3.level").
void addChannelStrip (std::vector<PanelRow>& rows, int c)
{
    const auto y = 82 + 96 * c;
    const auto p = juce::String (c + 1);
    // clang-format off
    appendRows (rows, {
        section ("CH " + p,                                   { 8, 46 + 96 * c, 284, 92 }),
        jackIn (IrisGate::in1 + c, "IN",                      14, y),
        jackIn (IrisGate::cv1 + c, "CV",                      52, y),
        knob (p + ".level", "LEVEL",                          { 96, y - 30, 64, 84 }),
        modeBox (p + ".mode", { "GATE", "COMBO", "FILTER" },  { 166, y + 4, 76, 20 }),
        led (c,                                               { 261, y - 31, 24, 24 }),
        jackOut (IrisGate::out1 + c, "OUT",                   248, y),
    });
    // clang-format on
}

PanelTable makeLayout()
{
    // The gates keep the maker line, drawn over the last channel's frame.
    PanelTable table { "IRIS GATE", "FOUR OPTOCOUPLER GATES", true, portsOf<IrisGate>(), {} };
    for (int c = 0; c < IrisGate::numChannels; ++c)
        addChannelStrip (table.rows, c);
    return table;
}
} // namespace

const PanelTable& IrisGatePanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

IrisGatePanel::IrisGatePanel (const PanelContext& context) : TablePanel (context, layout())
{
    if (const auto* m = dynamic_cast<const IrisGate*> (context.module))
        readDisplaysFrom ({ &m->openness[0], &m->openness[1], &m->openness[2], &m->openness[3] });
}

} // namespace tulvex
