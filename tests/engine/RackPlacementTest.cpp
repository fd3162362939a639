#include "engine/RackPlacement.h"

#include <gtest/gtest.h>

namespace tulvex
{
namespace
{

// Keys starting with "w" are two spaces wide, every other one is one space wide.
int widthOf (const juce::String& key)
{
    return key.startsWith ("w") ? 2 : 1;
}

juce::String placed (const std::vector<RackEntry>& entries)
{
    juce::StringArray items;
    for (const auto& e : entries)
        items.add (e.key + "@" + juce::String (e.slot));
    return items.joinIntoString (",");
}

TEST (RackPlacement, ParsesItemsWithAndWithoutSpaces)
{
    const auto items = parseRackItems (" a@3, b ,,c@x,d@-2,e@7z");
    ASSERT_EQ (items.size(), 5u);

    const std::vector<std::pair<juce::String, int>> expected {
        { "a", 3 }, { "b", -1 }, { "c", 0 }, { "d", -2 }, { "e", 7 }
    };
    for (size_t i = 0; i < items.size(); ++i)
    {
        EXPECT_EQ (items[i].key, expected[i].first) << i;
        EXPECT_EQ (items[i].wantedSpace, expected[i].second) << i;
    }
}

TEST (RackPlacement, LaysOutWantedSpacesThenFirstFitInRows)
{
    struct Case
    {
        const char* modules;
        int size;
        const char* expected;
    };

    const std::vector<Case> cases {
        // A wide module never crosses a row: wB wanted at 5 goes to the first free pair (1, 2).
        { "a@0,wB@5,c@0,d@11,e@12", 12, "a@0,wB@1,c@3,d@11,e@12" },
        // Without spaces: first fit in order; a wide one skips the last space of a row.
        { "a,b,c,d,e,wF,g", 12, "a@0,b@1,c@2,d@3,e@4,wF@6,g@5" },
        // A full rack leaves the rest unracked, at the rack size.
        { "a,b,c,d,e", 4, "a@0,b@1,c@2,d@3,e@4" },
        // Two items wanting one space: the later one moves to the first free.
        { "a@2,b@2", 6, "a@2,b@0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modules);
        EXPECT_EQ (placed (layOutRack (parseRackItems (c.modules), c.size, widthOf)), c.expected);
    }
}

TEST (RackPlacement, FindsTheNearestFreeSpaceInTheWantedRow)
{
    const auto others = layOutRack (parseRackItems ("a@0,b@3,c@8"), 12, widthOf);

    struct Case
    {
        int width, wanted, expected;
    };

    const std::vector<Case> cases {
        { 2, 5, 4 },   // moved left to stay in row 0: 4 and 5
        { 1, 3, 4 },   // 3 taken; 4 and 2 are as near, the later wins
        { 2, 2, 1 },   // 2..3 blocked by b; 1..2 is free
        { 1, -1, 1 },  // no wish: from space 0 outward
        { 2, 30, 10 }, // past the rack: from its last pair
        { 1, 8, 9 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " at " + juce::String (c.wanted));
        EXPECT_EQ (findFreeSpace (others, 12, c.width, c.wanted, widthOf), c.expected);
    }

    const auto full = layOutRack (parseRackItems ("a,b,c,d"), 4, widthOf);
    EXPECT_EQ (findFreeSpace (full, 4, 1, 0, widthOf), -1);
    EXPECT_EQ (findFreeSpace ({}, 0, 1, 0, widthOf), -1);
}

} // namespace
} // namespace tulvex
