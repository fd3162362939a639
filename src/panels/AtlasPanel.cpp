/*
 * Builds the macro oscillator's faceplate as one table of rows (a section, the model selector,
 * tuning and tone knobs, a transpose stepper, five inputs and the output along the bottom, the
 * trigger jack above them) and hands it to TablePanel. The table is made once, on the first call
 * to layout(), and every AtlasPanel then shares it. Ports come from Atlas's port list, so the jack
 * rows must name Atlas's port constants.
 */
#include "panels/AtlasPanel.h"

#include "modules/Atlas.h"
#include "modules/ChoiceLists.h"

namespace tulvex
{

namespace
{
constexpr int jackSize = 36;

// Every input jack gets the same 36 by 36 size that the output row passes explicitly, so the patch
// row lines up at x steps of 42.
PanelRow in (int port, const char* label, int x, int y)
{
    return jackIn (port, label, x, y, jackSize, jackSize);
}
} // namespace

// The function-local static is built on the first call and lives for the whole program, so the
// returned reference never dangles. The trigger jack sits at y 340, above the patch row at 387,
// sharing its column with OUT.
const PanelTable& AtlasPanel::layout()
{
    // clang-format off
    static const PanelTable table { "ATLAS", "MACRO OSCILLATOR", false, portsOf<Atlas>(), {
        section ("47 SYNTHESIS MODELS",                { 8, 46, 284, 380 }),
        modeBox (".model", atlasModelNames(),          { 18, 70, 264, 22 }, "MODEL"),
        caption ("MODEL",                              { 18, 59, 264, 9 }),
        knob (".coarse", "FREQUENCY",                  { 18, 105, 100, 98 }),
        knob (".fine", "FINE",                         { 124, 116, 64, 78 }),
        knob (".level", "LEVEL",                       { 214, 116, 64, 78 }),
        stepper (".transpose",                         { 100, 204, 100, 22 }),
        knob (".timbre", "TIMBRE",                     { 18, 235, 84, 90 }),
        knob (".colour", "COLOUR",                     { 198, 235, 84, 90 }),
        knob (".timbreCv", "TIM CV",                   { 115, 232, 68, 67 }),
        knob (".colourCv", "COL CV",                   { 115, 304, 68, 67 }),
        knob (".fm", "FM",                             { 15, 329, 64, 54 }),
        in (Atlas::pitchIn, "PITCH",                   18, 387),
        in (Atlas::timbreIn, "TIMBRE",                 60, 387),
        in (Atlas::colourIn, "COLOUR",                 102, 387),
        in (Atlas::fmIn, "FM",                         144, 387),
        in (Atlas::modelIn, "MODEL",                   186, 387),
        in (Atlas::triggerIn, "TRIG",                  230, 340),
        jackOut (Atlas::out, "OUT",                    230, 387, jackSize, jackSize),
    } };
    // clang-format on
    return table;
}

// The panel keeps no layout of its own.
AtlasPanel::AtlasPanel (const PanelContext& context) : TablePanel (context, layout()) {}

} // namespace tulvex
