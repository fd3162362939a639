/*
 * Builds the triple filter's layout once and gives each Prism panel its three lights. makeLayout
 * lays out one strip per filter channel through addFilterStrip. layout keeps the result in a
 * function-local static, so every panel shares one table that outlives it. The constructor hands
 * that table to TablePanel and then, if the context carries a Prism, points the lights at the
 * module's values.
 */
#include "panels/PrismPanel.h"

#include "modules/Prism.h"

namespace tulvex
{

namespace
{
// Filter c (0..2): its parameters carry the filter number after the key ("fltA2.freq").
void addFilterStrip (std::vector<PanelRow>& rows, int c)
{
    // Channels step 124 px apart, with controls at y and the frame top 10 px above them: channel 0
    // starts at 56/46 and channel 2 at 304/294. Each frame is 120 tall, which leaves 4 px between
    // strips.
    const auto y = 56 + 124 * c;
    const auto t = 46 + 124 * c; // frame top
    // The 1-based channel number starts every parameter suffix, so channel 0's cutoff binds key +
    // "1.freq".
    const auto p = juce::String (c + 1);
    // clang-format off
    appendRows (rows, {
        section ("CH " + p,                                   { 8, t, 284, 120 }),
        caption ("LP - BP - HP",                              { 190, t + 88, 60, 8 }, 7.0f, juce::Justification::centred),
        knob (p + ".freq", "FREQ",                            { 12, y - 4, 62, 84 }),
        knob (p + ".q", "Q",                                  { 78, y, 52, 76 }),
        knob (p + ".lev", "LEVEL",                            { 134, y, 52, 76 }),
        knob (p + ".morph", "MORPH",                          { 190, y, 52, 76 }),
        led (c,                                               { 226, y + 80, 22, 22 }),
        jackIn (Prism::in1 + c, "IN",                         252, y - 8),
        jackIn (Prism::cv1 + c, "CV",                         252, y + 32),
        jackOut (Prism::out1 + c, "OUT",                      252, y + 72),
    });
    // clang-format on
}

PanelTable makeLayout()
{
    PanelTable table { "PRISM", "TRIPLE MORPHING FILTER", false, portsOf<Prism>(), {} };
    for (int c = 0; c < Prism::numChannels; ++c)
        addFilterStrip (table.rows, c);
    return table;
}
} // namespace

const PanelTable& PrismPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

PrismPanel::PrismPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // Without a Prism (null or another module), no displays are registered and the lights read 0;
    // led(c) takes lights[c] in this order.
    if (const auto* m = dynamic_cast<const Prism*> (context.module))
        readDisplaysFrom ({ &m->lights[0], &m->lights[1], &m->lights[2] });
}

} // namespace tulvex
