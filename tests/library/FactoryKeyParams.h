/*
 * Maps a factory row index to the knob ids that tell that row's group apart, as a fixed list per
 * band of rows. The bands are 16 rows wide, except 64 to 71 and 72 to 79, which are 8.
 */
#pragma once

#include <vector>

namespace tulvex::test
{

// The knobs each group's rows are told apart by: the per-row inputs of the group.
inline std::vector<const char*> keyParamIds (int row)
{
    if (row < 16)
        return { "osc1.transpose", "osc1.timbre", "envA1.mode", "envA1.decay", "revA.decay" };
    if (row < 32)
        return { "atlA.model",   "seqA.root",   "seqA.scale",   "seqA.steps", "seqA.rate",
                 "envA1.attack", "envA1.decay", "casA1.cutoff", "atlB.model", "out.master" };
    if (row < 48)
        return { "seqA.root",  "seqA.scale", "seqA.steps", "seqA.rate",   "rotA.root",
                 "rotA.scale", "rotA.steps", "rotA.rate",  "osc1.timbre", "envA1.decay" };
    if (row < 64)
        return { "atlA.model", "atlB.model", "atlC.model", "atlA.coarse",
                 "penA.divA",  "penA.divB",  "penA.rate",  "out.master" };
    if (row < 72)
        return { "atlA.model", "atlB.model", "atlC.model", "atlA.coarse", "atlB.coarse", "atlC.coarse", "revA.decay" };
    if (row < 80)
        return { "osc1.coarse", "osc2.coarse", "envA1.attack", "revA.decay" };
    if (row < 96)
        return { "dlyA.fb", "dlyA.timeA", "envA2.attack", "revA.decay" };
    if (row < 112)
        return { "envA1.mode", "spcA.response", "spcA.q", "spcA.tilt", "revA.decay" };
    // Rows 112 and up fall through to this list, and so does any index past the last row. A
    // negative index takes the first branch, because it is below 16.
    return { "atlA.model", "atlB.model", "pdxA.tableA", "osc1.coarse", "seqA.steps",
             "seqB.steps", "penA.rate",  "out.master",  "revA.decay" };
}

} // namespace tulvex::test
