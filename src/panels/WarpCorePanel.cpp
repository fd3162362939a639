/*
 * Lays out the wavefolding oscillator's panel: a primary section with frequency, fine, a transpose
 * stepper and the twist and crush knobs; a mod section with its own frequency and index and a
 * four-way destination box; and an outputs strip. Captions sit just above the stepper and above
 * the pitch and twist CV jacks, labelling controls that carry no label of their own. One static
 * table serves every panel. The constructor reads the light from the module's modLevel when the
 * module is a WarpCore.
 */
#include "panels/WarpCorePanel.h"

#include "modules/WarpCore.h"

namespace tulvex
{

// The first call builds the static table and later calls return it unchanged.
const PanelTable& WarpCorePanel::layout()
{
    using M = WarpCore;
    // clang-format off
    static const PanelTable table { "WARP CORE", "WAVEFOLDING OSCILLATOR", false, portsOf<M>(), {
        section ("PRIMARY OSCILLATOR",                                     { 8, 46, 284, 226 }),
        section ("MOD OSCILLATOR",                                         { 8, 282, 284, 98 }),
        section ("OUTPUTS",                                                { 180, 380, 104, 48 }),
        caption ("TRANSPOSE",                                              { 188, 66, 96, 9 }),
        caption ("CV IN",                                                  { 194, 164, 80, 9 }),
        knob (".coarse", "FREQUENCY",                                      { 14, 58, 92, 102 }),
        knob (".fine", "FINE",                                             { 112, 66, 60, 86 }),
        stepper (".transpose",                                             { 188, 78, 96, 20 }),
        knob (".twist", "TWIST",                                           { 14, 172, 78, 94 }),
        knob (".crush", "CRUSH",                                           { 100, 176, 66, 88 }),
        knob (".modfreq", "FREQUENCY",                                     { 14, 294, 66, 80 }),
        knob (".modindex", "INDEX",                                        { 84, 296, 60, 78 }),
        modeBox (".moddest", { "OFF", "> PITCH", "> TWIST", "> CRUSH" },   { 152, 300, 130, 22 }),
        led (0,                                                            { 258, 336, 24, 24 }),
        jackIn (M::pitchIn, "1.2V/OCT",                                    190, 176),
        jackIn (M::twistIn, "TWIST",                                       230, 176),
        jackOut (M::finalOut, "OUT",                                       238, 386),
        jackOut (M::modoscOut, "MOD",                                      190, 386),
    } };
    // clang-format on
    return table;
}

// The base class creates the knobs, box and jacks from layout() before the light is hooked up
// here.
WarpCorePanel::WarpCorePanel (const PanelContext& context) : TablePanel (context, layout())
{
    // A null or foreign module leaves the light unconnected.
    if (const auto* m = dynamic_cast<const WarpCore*> (context.module))
        readDisplaysFrom ({ &m->modLevel });
}

} // namespace tulvex
