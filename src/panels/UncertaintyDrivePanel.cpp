/*
 * Lays out the random source's panel and connects its two lights. Four sections hold the noise,
 * smooth, stepped and held randoms. Each section holds its knobs, and each CV or pulse input sits
 * just left of the output it drives. The table is a local static built on the first call to
 * layout(), and every panel shares it. The constructor reads the lights from the module's
 * fluctLeds, but only when the context's module really is an UncertaintyDrive.
 */
#include "panels/UncertaintyDrivePanel.h"

#include "modules/UncertaintyDrive.h"

namespace tulvex
{

const PanelTable& UncertaintyDrivePanel::layout()
{
    using M = UncertaintyDrive;
    // clang-format off
    static const PanelTable table { "UNCERTAINTY DRIVE", "NOISE + RANDOM VOLTAGES", false, portsOf<M>(), {
        section ("NOISE",                    { 8, 46, 284, 64 }),
        section ("SMOOTH RANDOM",            { 8, 116, 284, 140 }),
        section ("STEPPED RANDOM",           { 8, 262, 284, 80 }),
        section ("HELD RANDOM",              { 8, 348, 284, 80 }),
        caption ("2^N STATES",               { 158, 296, 66, 9 }), // 6 px right, clear of the OUT jack
        knob (".rate1", "RATE 1",            { 12, 124, 56, 62 }),
        knob (".rate2", "RATE 2",            { 12, 188, 56, 62 }),
        knob (".n", "N",                     { 12, 270, 56, 64 }),
        knob (".skew", "SKEW",               { 12, 356, 56, 64 }),
        jackOut (M::whiteOut, "WHITE",       24, 58),
        jackOut (M::pinkOut, "PINK",         72, 58),
        jackOut (M::redOut, "RED",           120, 58),
        jackIn (M::rateCv1In, "CV",          76, 132),
        jackOut (M::fluct1Out, "OUT",        114, 132),
        jackIn (M::rateCv2In, "CV",          76, 196),
        jackOut (M::fluct2Out, "OUT",        114, 196),
        jackIn (M::qrvPulseIn, "PULSE",      80, 276),
        jackOut (M::qrvOut, "OUT",           124, 276),
        jackIn (M::srvPulse1In, "IN 1",      76, 354),
        jackOut (M::srv1Out, "OUT 1",        112, 354),
        jackIn (M::srvPulse2In, "IN 2",      150, 354),
        jackOut (M::srv2Out, "OUT 2",        186, 354),
        led (0,                              { 156, 128, 24, 24 }),
        led (1,                              { 156, 192, 24, 24 }),
    } };
    // clang-format on
    return table;
}

// The base constructor takes the shared table, so layout() must already build without a live
// module.
UncertaintyDrivePanel::UncertaintyDrivePanel (const PanelContext& context) : TablePanel (context, layout())
{
    // A null module or one of another type skips the light hookup, and the panel is still built.
    if (const auto* m = dynamic_cast<const UncertaintyDrive*> (context.module))
        readDisplaysFrom (displaysOf (m->fluctLeds));
}

} // namespace tulvex
