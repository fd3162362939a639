/*
 * Lays out the clock module's panel as one static table: pendulum, dividers and ratchet sections
 * with their knobs, two mode selectors, a RUN toggle, jacks and four lights. The constructor
 * passes that table to TablePanel, which builds and binds the children. It then points the lights
 * at the module's LED levels when the context holds a Pulsar.
 */
#include "panels/PulsarPanel.h"

#include "modules/Pulsar.h"

namespace tulvex
{

// The table is built on the first call and shared by every Pulsar panel. TablePanel keeps a
// reference to it and pointers to its rows, so it has to outlive each panel, which the static
// storage ensures. The two modeBox item lists fix the order of choices the selectors show for
// .rule and .set.
const PanelTable& PulsarPanel::layout()
{
    using M = Pulsar;
    // Lights follow the module's lamps: 0 tick, 1 DIV A, 2 DIV B, 3 ratchet.
    // clang-format off
    static const PanelTable table { "PULSAR", "CLOCK + RATCHET", false, portsOf<M>(), {
        section ("PENDULUM",                                         { 8, 46, 284, 148 }),
        section ("DIVIDERS",                                         { 8, 200, 284, 100 }),
        section ("RATCHET",                                          { 8, 306, 284, 104 }),
        caption ("RULE",                                             { 14, 314, 94, 9 }, 7.0f),
        caption ("SET",                                              { 134, 214, 62, 9 }, 7.0f),
        knob (".rate", "RATE",                                       { 14, 58, 62, 86 }),
        knob (".swing", "SWING",                                     { 80, 60, 56, 82 }),
        knob (".divA", "DIV A",                                      { 14, 210, 56, 80 }),
        knob (".divB", "DIV B",                                      { 74, 210, 56, 80 }),
        knob (".limit", "LIMIT",                                     { 116, 314, 58, 78 }),
        knob (".density", "DENSITY",                                 { 140, 60, 56, 82 }),
        modeBox (".rule", { "UP", "DOWN", "UP/DOWN", "RANDOM", "DRUNK" }, { 14, 326, 94, 22 }),
        modeBox (".set", { "ALL", "ODD", "EVEN", "PRIME", "TRIPLET", "FIB", "POW2" }, { 134, 226, 62, 20 }),
        toggle (".run", "RUN",                                       { 202, 64, 44, 22 }),
        jackIn (M::clkIn, "CLK",                                     202, 94),
        jackIn (M::ratIn, "RAT IN",                                  182, 320),
        jackOut (M::tickOut, "TICK",                                 240, 94),
        jackOut (M::tockOut, "TOCK",                                 240, 140),
        jackOut (M::divAOut, "DIV A",                                202, 210),
        jackOut (M::divBOut, "DIV B",                                242, 210),
        jackOut (M::ratchetOut, "RATCHET",                           222, 320),
        led (0,                                                      { 206, 146, 22, 22 }),
        led (1,                                                      { 206, 254, 22, 22 }),
        led (2,                                                      { 246, 254, 22, 22 }),
        led (3,                                                      { 258, 326, 22, 22 }),
    } };
    // clang-format on
    return table;
}

PulsarPanel::PulsarPanel (const PanelContext& context) : TablePanel (context, layout())
{
    // displaysOf keeps array order, so led(n) reads ledLevels[n], matching the lamp order noted
    // above. With no Pulsar module nothing is registered, and displayLevel gives 0 for every
    // light.
    if (const auto* m = dynamic_cast<const Pulsar*> (context.module))
        readDisplaysFrom (displaysOf (m->ledLevels));
}

} // namespace tulvex
