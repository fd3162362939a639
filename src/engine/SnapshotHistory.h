#pragma once

#include <juce_core/juce_core.h>
#include <deque>

namespace tulvex
{

// The undo history's arithmetic: whole-state snapshots, compressed, one per position, and a
// cursor at the position that matches the live state (-1 while the history is empty). Pure
// functions over the caller's deque. Any thread, on data the caller owns.
using SnapshotDeque = std::deque<juce::MemoryBlock>;

// zlib stream (not gzip) at level 1: cheap enough for two snapshots per edit. Any thread.
juce::MemoryBlock compressSnapshotBlock (const juce::MemoryBlock& block);

// The block compressSnapshotBlock was given; empty when `block` is not a zlib stream.
juce::MemoryBlock decompressSnapshotBlock (const juce::MemoryBlock& block);

// Records one change: `before` replaces the entry at the cursor (or becomes the first entry),
// the redo tail after the cursor goes, `after` is appended, and the oldest entries are dropped
// beyond maxEntries. Returns the new cursor (the last entry).
int recordSnapshotChange (SnapshotDeque& history, int cursor, juce::MemoryBlock before, juce::MemoryBlock after,
                          int maxEntries);

// The position a step of `direction` (-1 undo, +1 redo) moves to, or -1 when there is none.
int snapshotStepTarget (const SnapshotDeque& history, int cursor, int direction);

} // namespace tulvex
