/*
 * Builds the frequency shifter's panel table in a function-local static shared by all its panels,
 * and hands it to TablePanel. The constructor connects display 0, the table's one light, to the
 * module's light when the context holds a Doppler.
 */
#include "panels/DopplerPanel.h"

#include "modules/Doppler.h"

namespace tulvex
{

const PanelTable& DopplerPanel::layout()
{
    // clang-format off
    static const PanelTable table { "DOPPLER", "FREQUENCY SHIFTER", false, portsOf<Doppler>(), {
        section ("SHIFT  (HZ, ALL PARTIALS)", { 8, 46, 284, 232 }),
        section ("SIGNAL",                    { 8, 286, 284, 142 }),
        caption ("SSB OUT",                   { 124, 360, 130, 9 }),
        knob (".shift", "SHIFT",              { 50, 70, 200, 190 }),
        knob (".mix", "MIX",                  { 24, 292, 70, 90 }),
        jackIn (Doppler::in, "IN",            120, 300),
        jackIn (Doppler::cv, "CV",            160, 300),
        jackOut (Doppler::up, "UP",           120, 372),
        jackOut (Doppler::down, "DOWN",       164, 372),
        jackOut (Doppler::ring, "RING",       208, 372),
        led (0,                               { 250, 306, 24, 24 }),
    } };
    // clang-format on
    return table;
}

DopplerPanel::DopplerPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // With another module or none, no display source is set.
    if (const auto* m = dynamic_cast<const Doppler*> (context.module))
        readDisplaysFrom ({ &m->light });
}

} // namespace tulvex
