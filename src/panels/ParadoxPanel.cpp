/*
 * Describes the Paradox panel as one static table of sections, knobs, a stepper, mode boxes each
 * paired with a caption, and a patch bay of jacks, and hands that table to TablePanel when a panel
 * is built. The table is made once, on the first call to layout(), and every panel instance shares
 * it. Each box reads as left, top, width and height, the same order the jack helpers pass to
 * jackIn and jackOut.
 */
#include "panels/ParadoxPanel.h"

#include "modules/ChoiceLists.h"
#include "modules/Paradox.h"

namespace tulvex
{

namespace
{
// Width and height of every patch-bay jack; at bayIn's 47-unit pitch this leaves 11 units between
// neighbouring inputs.
constexpr int jackSize = 36;

// The patch bay's inputs sit in one row, 47 px apart.
PanelRow bayIn (int port, const char* label)
{
    // The port number alone sets the column, so inputs stay evenly spaced only while their numbers
    // run without gaps: port 0 sits at x 16, port 7 at 345 and ends at 381, short of the first
    // output at 438.
    return jackIn (port, label, 16 + 47 * port, 387, jackSize, jackSize);
}

// Outputs take an explicit x instead, on the same row, so their spacing does not depend on their
// port numbers.
PanelRow bayOut (int port, const char* label, int x)
{
    return jackOut (port, label, x, 387, jackSize, jackSize);
}
} // namespace

// A function-local static: built once on first use, and the reference stays valid for the
// program's life, so the constructor can hand it to TablePanel. Each caption sits 11 units above
// its mode box with the same x and width, e.g. RANGE's box at y 190, its caption at 179, 9 high.
const PanelTable& ParadoxPanel::layout()
{
    // clang-format off
    static const PanelTable table { "PARADOX", "TWISTED DUAL OSCILLATOR", false, portsOf<Paradox>(), {
        section ("PRINCIPAL / TWO WAVESHAPE TABLES",             { 8, 46, 286, 324 }),
        section ("MODULATION OSCILLATOR",                        { 304, 46, 288, 324 }),
        section ("PATCH BAY",                                    { 8, 378, 584, 50 }),
        knob (".coarse", "FREQUENCY",                            { 16, 60, 108, 108 }),
        knob (".fine", "FINE",                                   { 135, 76, 64, 78 }),
        knob (".level", "LEVEL",                                 { 218, 76, 64, 78 }),
        stepper (".transpose",                                   { 92, 171, 110, 22 }),
        modeBox (".tableA", paradoxTableNames(),                 { 18, 212, 124, 22 }, "TABLE A"),
        caption ("TABLE A",                                      { 18, 201, 124, 9 }),
        modeBox (".tableB", paradoxTableNames(),                 { 155, 212, 124, 22 }, "TABLE B"),
        caption ("TABLE B",                                      { 155, 201, 124, 9 }),
        knob (".warp", "WARP",                                   { 18, 247, 88, 92 }),
        knob (".morph", "MORPH",                                 { 107, 247, 88, 92 }),
        knob (".fm", "FM / SCAN A",                              { 213, 257, 70, 80 }),
        knob (".modfreq", "FREQUENCY",                           { 314, 59, 112, 110 }),
        knob (".index", "INDEX",                                 { 434, 67, 82, 94 }),
        knob (".modfm", "FM / SCAN B",                           { 517, 76, 66, 84 }),
        modeBox (".range", { "AUDIO", "LOW" },                   { 316, 190, 76, 22 }, "RANGE"),
        caption ("RANGE",                                        { 316, 179, 76, 9 }),
        modeBox (".modwave", { "SINE", "TRIANGLE", "SQUARE" },   { 400, 190, 86, 22 }, "WAVE"),
        caption ("WAVE",                                         { 400, 179, 86, 9 }),
        modeBox (".track", { "FREE", "TRACK" },                  { 496, 190, 86, 22 }, "PITCH"),
        caption ("PITCH",                                        { 496, 179, 86, 9 }),
        modeBox (".sync", { "OFF", "HARD", "SOFT" },             { 316, 240, 132, 22 }, "SYNC TO PRINCIPAL"),
        caption ("SYNC TO PRINCIPAL",                            { 316, 229, 132, 9 }),
        modeBox (".pitchMod", { "OFF", "ON" },                   { 316, 307, 80, 22 }, "TO PITCH"),
        caption ("TO PITCH",                                     { 316, 296, 80, 9 }),
        modeBox (".warpMod", { "OFF", "ON" },                    { 409, 307, 80, 22 }, "TO WARP"),
        caption ("TO WARP",                                      { 409, 296, 80, 9 }),
        modeBox (".morphMod", { "OFF", "ON" },                   { 502, 307, 80, 22 }, "TO MORPH"),
        caption ("TO MORPH",                                     { 502, 296, 80, 9 }),
        bayIn (Paradox::pitchIn, "PITCH"),
        bayIn (Paradox::warpIn, "WARP"),
        bayIn (Paradox::morphIn, "MORPH"),
        bayIn (Paradox::modPitchIn, "MOD CV"),
        bayIn (Paradox::indexIn, "INDEX"),
        bayIn (Paradox::fmIn, "FM A"),
        bayIn (Paradox::modFmIn, "FM B"),
        bayIn (Paradox::syncIn, "SYNC"),
        bayOut (Paradox::modulatorOut, "MOD",                    438),
        bayOut (Paradox::sineOut, "SINE",                        487),
        bayOut (Paradox::finalOut, "FINAL",                      545),
    } };
    // clang-format on
    return table;
}

// Every instance passes the one shared table; nothing of the layout is built per panel.
ParadoxPanel::ParadoxPanel (const PanelContext& context) : TablePanel (context, layout()) {}

} // namespace tulvex
