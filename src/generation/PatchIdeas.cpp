/*
 * Holds the fixed list of patch ideas. Each idea has a name, the module types a patch must get and
 * the types it may get. The table is a function-local static, built on the first call and returned
 * by reference, so a pointer to one of its rows stays valid until exit. The type strings are the
 * same short keys that rack placement and the flow order use.
 */
#include "generation/PatchIdeas.h"

namespace tulvex
{

const std::vector<PatchIdea>& patchIdeas()
{
    // clang-format off
    static const std::vector<PatchIdea> table {
        { "Captured Motion",     { "rot", "osc", "env", "lpg", "loop", "out" },        { "rev", "dly", "mm", "cas", "kbd" } },
        { "Utility Motion",      { "osc", "mm", "env", "lpg", "out" },                 { "seq", "cas", "rot", "atl", "mm", "mix" } },
        { "Morphing Tables",     { "pdx", "env", "lpg", "cas", "out" },                { "rev", "sou", "seq", "atl", "dly" } },
        { "Macro Ensemble",      { "atl", "osc", "env", "lpg", "out" },                { "cas", "rev", "rot", "dly", "atl" } },
        { "Ladder Conversation", { "atl", "pdx", "cas", "out" },                       { "env", "lpg", "seq", "rev", "pen" } },
        { "Sequenced Voice",     { "midi", "seq", "osc", "env", "lpg", "out" },        { "rev", "dly", "flt", "osc", "sou", "shf" } },
        { "Ebber Moor Bloom",    { "midi", "osc", "env", "lpg", "out" },               { "rev", "kbd", "osc", "sou", "flt", "dly" } },
        { "Generative Drone",    { "osc", "osc", "env", "lpg", "sou", "out" },         { "flt", "rev", "shf", "dly", "spc" } },
        { "Pendulum Rhythm",     { "midi", "pen", "seq", "osc", "env", "lpg", "out" }, { "dly", "rev", "osc", "flt", "sou" } },
        { "Rotary Melody",       { "rot", "osc", "env", "lpg", "out" },                { "dly", "rev", "flt", "tws", "sou" } },
        { "Spectral Study",      { "sou", "osc", "spc", "env", "lpg", "out" },         { "rev", "seq", "dly", "flt" } },
        { "Twisted Machine",     { "seq", "tws", "env", "lpg", "out" },                { "shf", "dly", "rev", "flt", "sou", "osc" } },
        { "Quad Spatial",        { "seq", "osc", "osc", "env", "lpg", "rtr", "out" },  { "rev", "sou", "dly" } },
        { "Noise Laboratory",    { "sou", "pen", "flt", "lpg", "env", "out" },         { "rev", "dly", "shf", "osc", "spc" } },
        { "Mixed Ensemble",      { "seq", "osc", "osc", "env", "lpg", "mix", "out" },  { "rev", "dly", "flt", "sou", "tws" } },
    };
    // clang-format on
    return table;
}

} // namespace tulvex
