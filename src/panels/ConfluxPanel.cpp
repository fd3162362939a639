#include "panels/ConfluxPanel.h"

#include "modules/Conflux.h"

namespace tulvex
{

namespace
{
PanelTable makeLayout()
{
    using M = Conflux;
    // clang-format off
    PanelTable table { "CONFLUX", "MIXER + PREAMP", false, portsOf<M>(), {
        section ("INPUTS",                   { 8, 40, 284, 324 }),
        section ("MAIN OUT",                 { 8, 372, 284, 56 }),
        caption ("PAN CV 1-2",               { 186, 44, 80, 8 }, 7.0f),
        caption ("CH 1 GAIN",                { 232, 110, 60, 8 }, 7.0f, juce::Justification::centred),
    } };
    for (int n = 0; n < M::numChannels; ++n)
    {
        // Input lights are displays 0..5, the output lights 6 and 7. The level knobs are 4 px
        // taller than the row pitch: each sits n px below its row so its top scale number clears
        // the caption of the knob above.
        const auto y = 46 + 52 * n;
        const auto p = juce::String (n + 1);
        appendRows (table.rows, {
            jackIn (M::in1 + n, p,           12, y + 8),
            knob (p + ".level", "LEVEL",     { 52, y + n, 52, 56 }),
            knob (p + ".pan", "PAN",         { 108, y + 2, 48, 52 }),
            led (n,                          { 162, y + 10, 20, 20 }),
        });
    }
    appendRows (table.rows, {
        jackIn (M::panCv1, "PAN 1",          190, 54),
        jackIn (M::panCv2, "PAN 2",          190, 100),
        knob (".gain", "PREAMP",             { 232, 48, 52, 60 }),
        jackOut (M::env, "ENV",              238, 118),
        knob (".master", "MASTER",           { 190, 367, 56, 60 }), // 3 px up: its scale clears the frame
        jackOut (M::outL, "L",               20, 384),
        jackOut (M::outR, "R",               60, 384),
        led (M::numChannels,                 { 104, 388, 20, 20 }),
        led (M::numChannels + 1,             { 128, 388, 20, 20 }),
    });
    // clang-format on
    return table;
}
} // namespace

const PanelTable& ConfluxPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

ConfluxPanel::ConfluxPanel (const PanelContext& context) : TablePanel (context, layout())
{
    if (const auto* m = dynamic_cast<const Conflux*> (context.module))
    {
        auto values = displaysOf (m->channelLights);
        values.push_back (&m->leftLight);
        values.push_back (&m->rightLight);
        readDisplaysFrom (std::move (values));
    }
}

} // namespace tulvex
