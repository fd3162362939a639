/*
 * Lays out the reverb's panel in three stacked sections: space, colour and signal. DECAY is the
 * largest knob. The light sits in the COLOR section's corner. The stereo inputs and outputs share
 * a row with MIX. The table is a local static built on the first layout() call, so every panel
 * shares one table. The constructor reads the light from the module's light value when the
 * context's module is a VoidChamber.
 */
#include "panels/VoidChamberPanel.h"

#include "modules/VoidChamber.h"

namespace tulvex
{

const PanelTable& VoidChamberPanel::layout()
{
    using M = VoidChamber;
    // clang-format off
    static const PanelTable table { "VOID CHAMBER", "REVERB", true, portsOf<M>(), {
        section ("SPACE",                            { 8, 46, 284, 160 }),
        section ("COLOR",                            { 8, 214, 284, 102 }),
        section ("SIGNAL",                           { 8, 326, 284, 100 }),
        knob (".decay", "DECAY",                     { 14, 58, 96, 104 }),
        knob (".size", "SIZE",                       { 118, 62, 76, 96 }),
        knob (".pre", "PRE-DLY",                     { 200, 62, 76, 96 }),
        knob (".damp", "DAMP",                       { 14, 224, 70, 82 }),
        knob (".diff", "DIFFUSE",                    { 88, 224, 70, 82 }),
        knob (".mod", "MOD",                         { 162, 224, 64, 82 }),
        led (0,                                      { 263, 217, 24, 24 }),
        knob (".mix", "MIX",                         { 14, 336, 56, 78 }),
        jackIn (M::inL, "IN L",                      96, 344),
        jackIn (M::inR, "IN R",                      134, 344),
        jackOut (M::outL, "OUT L",                   206, 344),
        jackOut (M::outR, "OUT R",                   244, 344),
    } };
    // clang-format on
    return table;
}

// TablePanel builds the controls from the shared table before this body runs.
VoidChamberPanel::VoidChamberPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // When the cast fails, because there is no module or it has another type, no display is read.
    if (const auto* m = dynamic_cast<const VoidChamber*> (context.module))
        readDisplaysFrom ({ &m->light });
}

} // namespace tulvex
