/*
 * Turns the CABINET "modules" text into items, lays them out in order against a vector of
 * occupied-space flags, and searches outward for a free space for one module. An entry whose slot
 * is at or past the rack size is an unracked module. The occupancy vector is rebuilt on each call,
 * so no state is shared between calls.
 */
#include "engine/RackPlacement.h"

#include "engine/StateInput.h"

namespace tulvex
{

namespace
{
// Rack sizes come from clamped input (4..24); this only keeps a stray internal value from making
// the occupancy flags huge.
constexpr int largestWorkingRackSize = 1024;

// Also turns a negative size into 0.
int workingSize (int size)
{
    return juce::jlimit (0, largestWorkingRackSize, size);
}

// A space outside the vector or already taken fails the test; a width of 0 always passes.
bool spacesFree (const std::vector<char>& occupied, int slot, int width)
{
    for (int s = slot; s < slot + width; ++s)
        if (s < 0 || s >= (int) occupied.size() || occupied[(size_t) s] != 0)
            return false;
    return true;
}

void occupy (std::vector<char>& occupied, int slot, int width)
{
    for (int s = slot; s < slot + width; ++s)
        if (s >= 0 && s < (int) occupied.size())
            occupied[(size_t) s] = 1;
}
} // namespace

std::vector<RackItem> parseRackItems (const juce::String& text)
{
    std::vector<RackItem> items;
    // Commas are the only separator. An item without "@" gets -1; the text after "@" is read with
    // 0 as the fallback.
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        if (item.trim().isEmpty())
            continue;

        const auto at = item.indexOfChar ('@');
        items.push_back ({ (at >= 0 ? item.substring (0, at) : item).trim(),
                           at >= 0 ? readWholeNumber (item.substring (at + 1), 0) : -1 });
    }
    return items;
}

std::vector<RackEntry> layOutRack (const std::vector<RackItem>& items, int rackSize, const ModuleWidthOf& widthOf)
{
    const auto size = workingSize (rackSize);
    // The vector has at least one element, but with a size of 0 the first-fit loop never runs, so
    // every item is placed at `size`.
    std::vector<char> occupied ((size_t) juce::jmax (size, 1), 0);
    std::vector<RackEntry> entries;

    for (const auto& item : items)
    {
        const auto width = widthOf (item.key);
        const auto wanted = item.wantedSpace;

        // A wanted space running past the rack is kept as it stands and occupies nothing: with
        // size 12, "revA@14" stays at 14, unracked.
        if (wanted >= 0 && wanted + width > size)
        {
            entries.push_back ({ item.key, wanted });
            continue;
        }

        // An earlier item already holding the wanted space sends this one to first-fit.
        if (wanted >= 0 && fitsInRow (wanted, width) && spacesFree (occupied, wanted, width))
        {
            occupy (occupied, wanted, width);
            entries.push_back ({ item.key, wanted });
            continue;
        }

        // `size` marks the item unracked when no space fits.
        auto slot = size;
        for (int s = 0; s + width <= size; ++s)
        {
            if (fitsInRow (s, width) && spacesFree (occupied, s, width))
            {
                slot = s;
                occupy (occupied, s, width);
                break;
            }
        }
        entries.push_back ({ item.key, slot });
    }
    return entries;
}

int findFreeSpace (const std::vector<RackEntry>& others, int rackSize, int width, int wantedSpace,
                   const ModuleWidthOf& widthOf)
{
    const auto size = workingSize (rackSize);
    if (size <= 0)
        return -1;

    std::vector<char> occupied ((size_t) size, 0);
    // Entries reaching past the rack occupy nothing.
    for (const auto& entry : others)
        if (entry.slot >= 0 && entry.slot + widthOf (entry.key) <= size)
            occupy (occupied, entry.slot, widthOf (entry.key));

    // Start in the wanted space's row, moved left as far as the module needs to stay in it.
    auto start = wantedSpace < 0 ? 0 : juce::jmin (wantedSpace, juce::jmax (size - width, 0));
    // With size 24, width 2 and wanted space 11, start stays 11, then becomes row 6 plus min(5,
    // 4), which is 10, so the module stays inside its row.
    start = start / rackRowSpaces * rackRowSpaces + juce::jmin (start % rackRowSpaces, rackRowSpaces - width);

    const auto fits = [&] (int s) {
        return s >= 0 && s + width <= size && fitsInRow (s, width) && spacesFree (occupied, s, width);
    };

    // Outward from the start; at equal distance the later space wins.
    for (int d = 0; d < size; ++d)
        for (const auto candidate : { start + d, start - d })
            if (fits (candidate))
                return candidate;

    return -1;
}

} // namespace tulvex
