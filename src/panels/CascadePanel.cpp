/*
 * Builds the dual filter's panel table from the module's ports and two identical filter blocks,
 * then hands it to the TablePanel base. addFilterBlock places block n 189 px below block 0. It
 * picks that block's jacks by adding n to filter A's port ids, since the two filters' ports
 * interleave. The table lives in a function-local static shared by every panel, and the
 * constructor adds nothing to it.
 */
#include "panels/CascadePanel.h"

#include "modules/Cascade.h"

namespace tulvex
{

namespace
{
// Every jack is drawn at this square size, so a block's five jacks fit side by side in one row.
constexpr int jackSize = 36;

// Filter n (0 for A, 1 for B): its parameters carry the filter number after the key
// ("casA1.cutoff"); the ports of the two filters interleave.
void addFilterBlock (std::vector<PanelRow>& rows, int n)
{
    // Filter A's frame starts at y 48 and filter B's at 237; every control in the block is placed
    // relative to it.
    const auto y = 48 + 189 * n;
    // Keys carry the 1-based filter number, so filter B's cutoff is "2.cutoff".
    const auto p = juce::String (n + 1);
    // clang-format off
    appendRows (rows, {
        section (n == 0 ? "FILTER A / INDEPENDENT" : "FILTER B / INDEPENDENT", { 8, y, 284, 182 }),
        knob (p + ".cutoff", "CUTOFF",                        { 16, y + 14, 86, 75 }),
        knob (p + ".resonance", "RESONANCE",                  { 106, y + 14, 78, 75 }),
        knob (p + ".drive", "DRIVE",                          { 196, y + 14, 78, 75 }),
        modeBox (p + ".mode", { "LP", "BP", "HP", "NOTCH" },  { 18, y + 111, 100, 22 }, "FILTER TYPE"),
        caption ("FILTER TYPE",                               { 18, y + 100, 100, 9 }),
        knob (p + ".cv", "CV AMOUNT",                         { 127, y + 91, 64, 54 }),
        knob (p + ".level", "LEVEL",                          { 208, y + 91, 64, 54 }),
        jackIn (Cascade::inA + n, "IN",                       16, y + 145, jackSize, jackSize),
        jackIn (Cascade::cutoffA + n, "CUT",              70, y + 145, jackSize, jackSize),
        jackIn (Cascade::resonanceA + n, "RES",           124, y + 145, jackSize, jackSize),
        jackIn (Cascade::driveA + n, "DRIVE",             178, y + 145, jackSize, jackSize),
        jackOut (Cascade::outA + n, "OUT",                    244, y + 145, jackSize, jackSize),
    });
    // clang-format on
}

PanelTable makeLayout()
{
    // Rows start empty and the blocks append in order, A's rows first.
    PanelTable table { "CASCADE", "DUAL LADDER FILTER", false, portsOf<Cascade>(), {} };
    addFilterBlock (table.rows, 0);
    addFilterBlock (table.rows, 1);
    return table;
}
} // namespace

const PanelTable& CascadePanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

CascadePanel::CascadePanel (const PanelContext& context) : TablePanel (context, layout()) {}

} // namespace tulvex
