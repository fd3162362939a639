#pragma once

#include "engine/RackEntry.h"

#include <functional>
#include <vector>

namespace tulvex
{

// Placement arithmetic of the rack: rows of rackRowSpaces spaces, a module of width 1 or 2 never
// crossing a row. Pure functions; the widths come from the caller. Any thread.
using ModuleWidthOf = std::function<int (const juce::String& key)>;

// One item of CABINET "modules": a key, and the space after "@" (-1 when there is none).
struct RackItem
{
    juce::String key;
    int wantedSpace = -1;
};

// The items of a "modules" text ("key@space,key,..."); empty items are skipped.
std::vector<RackItem> parseRackItems (const juce::String& text);

// Places items in order in a rack of `size` spaces. An item keeps its wanted space when it fits
// there (inside the row, spaces free); one whose wanted space runs past the rack keeps it as an
// unracked entry; every other one takes the first free fitting space, or `size` (unracked) when
// there is none.
std::vector<RackEntry> layOutRack (const std::vector<RackItem>& items, int size, const ModuleWidthOf& widthOf);

// The space for a module of `width` among `others` in a rack of `size`: searched outward from
// the wanted space's row position (moved left as far as the module needs to stay in its row);
// at equal distance the later space wins. -1 when nothing fits.
int findFreeSpace (const std::vector<RackEntry>& others, int size, int width, int wantedSpace,
                   const ModuleWidthOf& widthOf);

} // namespace tulvex
