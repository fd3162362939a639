/*
 * Puts the filter back to its start state; coefficients are computed later, not here.
 */
#include "modules/atlas/AtlasSvf.h"

#include "modules/atlas/AtlasMath.h"

namespace tulvex
{

void AtlasSvf::reset() noexcept
{
    // Leaves f and damp stale until processAs or readyPlain sees this flag.
    dirty = true;
    frequency = 4224;
    resonance = 16384;
    punch = 0;
    lp = bp = 0;
    mode = bandPass;
}

} // namespace tulvex
