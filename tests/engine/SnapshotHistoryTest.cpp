/*
 * Checks the undo history helpers for state snapshots: compressing a block to zlib data and back,
 * recording a change into a deque of blocks with a cursor, and stepping that cursor.
 * recordSnapshotChange takes the history, the cursor (-1 for none), the live state at the cursor,
 * the new state and a size limit, and returns the new cursor. snapshotStepTarget returns the index
 * a step moves to, or -1 when the step is refused.
 */
#include "engine/SnapshotHistory.h"

#include <gtest/gtest.h>
#include <cstring>

namespace tulvex
{
namespace
{

// Wraps the string's bytes, without the terminating zero, in a block.
juce::MemoryBlock text (const char* s)
{
    return { s, std::strlen (s) };
}

// Reads each block back as text, so a whole history compares as a list of strings.
std::vector<juce::String> contents (const SnapshotDeque& history)
{
    std::vector<juce::String> result;
    for (const auto& block : history)
        result.push_back (block.toString());
    return result;
}

TEST (SnapshotHistory, CompressionRoundTripsAndRefusesOtherData)
{
    juce::String xml;
    // 2000 tags drawn from a few repeating ids and values make very redundant text, so compression
    // must shrink it below a tenth of its size.
    for (int i = 0; i < 2000; ++i)
        xml << "<PARAM id=\"osc" << i % 24 << ".coarse\" value=\"" << i % 7 << "\"/>";
    const auto block = text (xml.toRawUTF8());

    const auto compressed = compressSnapshotBlock (block);
    EXPECT_EQ ((uint8_t) compressed[0], 0x78); // zlib, not gzip
    EXPECT_LT (compressed.getSize(), block.getSize() / 10);
    EXPECT_EQ (decompressSnapshotBlock (compressed), block);
    // Data that is not zlib comes back as an empty block and is not passed through unchanged.
    EXPECT_TRUE (decompressSnapshotBlock (text ("plain text")).isEmpty());
}

TEST (SnapshotHistory, ChangesReplaceTheCursorEntryAndDropTheRedoTail)
{
    SnapshotDeque history;
    // With no cursor (-1), both the current state and the change are stored, and the cursor moves
    // to the change at index 1.
    auto cursor = recordSnapshotChange (history, -1, text ("A"), text ("B"), 100);
    EXPECT_EQ (contents (history), (std::vector<juce::String> { "A", "B" }));
    EXPECT_EQ (cursor, 1);

    // The live state at the cursor may have moved on outside any transaction: "B2".
    cursor = recordSnapshotChange (history, cursor, text ("B2"), text ("C"), 100);
    EXPECT_EQ (contents (history), (std::vector<juce::String> { "A", "B2", "C" }));
    EXPECT_EQ (cursor, 2);

    // After an undo to B2, a new change forgets C.
    cursor = snapshotStepTarget (history, cursor, -1);
    ASSERT_EQ (cursor, 1);
    // The cursor is at B2, so C after it is discarded before D is appended.
    cursor = recordSnapshotChange (history, cursor, text ("B2"), text ("D"), 100);
    EXPECT_EQ (contents (history), (std::vector<juce::String> { "A", "B2", "D" }));
    EXPECT_EQ (cursor, 2);

    // At most maxEntries: the oldest go.
    cursor = recordSnapshotChange (history, cursor, text ("D"), text ("E"), 3);
    // With a limit of 3, adding E to four entries drops A, and the cursor stays on the newest
    // entry.
    EXPECT_EQ (contents (history), (std::vector<juce::String> { "B2", "D", "E" }));
    EXPECT_EQ (cursor, 2);
}

TEST (SnapshotHistory, StepsStayInsideTheHistory)
{
    SnapshotDeque history { text ("A"), text ("B"), text ("C") };

    struct Case
    {
        int cursor, direction, target;
    };

    // Each case gives a cursor, a direction and the expected target. Only steps of +1 or -1 that
    // stay inside 0..2 give an index. Direction 0 or 2, a negative cursor, or a step past either
    // end gives -1.
    for (const auto& c : { Case { 1, -1, 0 }, Case { 1, 1, 2 }, Case { 0, -1, -1 }, Case { 2, 1, -1 },
                           Case { -1, 1, -1 }, Case { 1, 0, -1 }, Case { 1, 2, -1 } })
    {
        SCOPED_TRACE (juce::String (c.cursor) + " " + juce::String (c.direction));
        EXPECT_EQ (snapshotStepTarget (history, c.cursor, c.direction), c.target);
    }

    // An empty history gives -1 for any step.
    EXPECT_EQ (snapshotStepTarget ({}, -1, -1), -1);
}

} // namespace
} // namespace tulvex
