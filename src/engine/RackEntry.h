#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// One module of the rack: its instance key and the first rack space it covers. A module covers
// 1 or 2 consecutive spaces and never crosses a row; a slot at or past the rack size means the
// module is in the patch but outside the rack (shown as unracked).
struct RackEntry
{
    juce::String key;
    int slot = 0;
};

constexpr int rackRowSpaces = 6;

// Whether a module of `width` spaces starting at `slot` (>= 0) stays inside one row.
constexpr bool fitsInRow (int slot, int width)
{
    return slot % rackRowSpaces + width <= rackRowSpaces;
}
constexpr int smallestRackSize = 4;
constexpr int largestRackSize = 24;
constexpr int defaultRackSize = 24;
constexpr const char* defaultRackModules =
    "midi,osc1,osc2,osc3,envA,envB,lpgA,lpgB,fltA,spcA,dlyA,revA,souA,out,seq,kbd,rotA";

} // namespace tulvex
