/*
 * Lays out the dual folding oscillator's panel. It follows the WarpCore arrangement of primary and
 * mod sections, and adds an ORDER box, a symmetry knob and jack, a modulation waveform box, and a
 * MOD CV strip whose two inputs drive the mod oscillator's frequency and index. Three outputs sit
 * in the bottom strip: the mod oscillator, a sine and the final signal. The table is a local
 * static shared by every panel. The constructor reads the light from modLevel when the context's
 * module is a WaveformReactor.
 */
#include "panels/WaveformReactorPanel.h"

#include "modules/WaveformReactor.h"

namespace tulvex
{

// The static is built on the first call and the same reference is returned on every later call.
const PanelTable& WaveformReactorPanel::layout()
{
    using M = WaveformReactor;
    // clang-format off
    static const PanelTable table { "WAVEFORM REACTOR", "DUAL FOLDING OSCILLATOR", false, portsOf<M>(), {
        section ("PRIMARY OSCILLATOR",                                     { 8, 46, 284, 226 }),
        section ("MOD OSCILLATOR",                                         { 8, 282, 284, 98 }),
        section ("OUTPUTS",                                                { 136, 386, 148, 44 }),
        section ("MOD CV",                                                 { 8, 386, 116, 44 }),
        caption ("ORDER",                                                  { 188, 74, 96, 9 }),
        caption ("TRANSPOSE",                                              { 188, 140, 96, 9 }),
        caption ("CV IN",                                                  { 192, 156, 80, 9 }),
        knob (".coarse", "FREQUENCY",                                      { 14, 58, 92, 102 }),
        knob (".fine", "FINE",                                             { 112, 66, 60, 86 }),
        modeBox (".order", { "FIRST", "HIGHER" },                          { 188, 86, 96, 20 }),
        stepper (".transpose",                                             { 188, 118, 96, 20 }),
        knob (".timbre", "TIMBRE",                                         { 14, 168, 76, 94 }),
        knob (".sym", "SYMMETRY",                                          { 96, 172, 64, 88 }),
        knob (".modfreq", "FREQUENCY",                                     { 14, 294, 66, 80 }),
        knob (".modindex", "INDEX",                                        { 84, 296, 60, 78 }),
        modeBox (".modwave", { "SINE", "TRIANGLE", "SAW", "SQUARE" },      { 152, 296, 130, 20 }),
        modeBox (".moddest", { "OFF", "> PITCH", "> TIMBRE", "> AMP" },    { 152, 320, 130, 20 }),
        led (0,                                                            { 261, 341, 24, 24 }),
        jackIn (M::pitchIn, "PITCH",                                       186, 168),
        jackIn (M::timbreIn, "TIMBRE",                                     226, 168),
        jackOut (M::modoscOut, "MOD",                                      142, 390),
        jackOut (M::sineOut, "SINE",                                       188, 390),
        jackOut (M::finalOut, "OUT",                                       234, 390),
        jackIn (M::symmetryIn, "SYM",                                      206, 216),
        jackIn (M::modfreqIn, "FREQ",                                      24, 390),
        jackIn (M::modindexIn, "INDEX",                                    78, 390),
    } };
    // clang-format on
    return table;
}

// The table is passed to TablePanel before the body runs, so the controls exist before the light
// is connected.
WaveformReactorPanel::WaveformReactorPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // dynamic_cast gives null for a missing module or one of another type, and then no display is
    // read.
    if (const auto* m = dynamic_cast<const WaveformReactor*> (context.module))
        readDisplaysFrom ({ &m->modLevel });
}

} // namespace tulvex
