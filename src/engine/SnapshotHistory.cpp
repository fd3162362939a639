#include "engine/SnapshotHistory.h"

namespace tulvex
{

juce::MemoryBlock compressSnapshotBlock (const juce::MemoryBlock& block)
{
    juce::MemoryOutputStream destination;
    {
        juce::GZIPCompressorOutputStream zlib (destination, 1, 0);
        zlib.write (block.getData(), block.getSize());
    }
    return destination.getMemoryBlock();
}

juce::MemoryBlock decompressSnapshotBlock (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream source (block, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryBlock result;
    zlib.readIntoMemoryBlock (result);
    return result;
}

int recordSnapshotChange (SnapshotDeque& history, int cursor, juce::MemoryBlock before, juce::MemoryBlock after,
                          int maxEntries)
{
    if (history.empty())
    {
        history.push_back (std::move (before));
    }
    else
    {
        const auto at = (size_t) juce::jlimit (0, (int) history.size() - 1, cursor);
        history[at] = std::move (before);
        history.erase (history.begin() + (std::ptrdiff_t) at + 1, history.end());
    }

    history.push_back (std::move (after));
    while ((int) history.size() > juce::jmax (1, maxEntries))
        history.pop_front();

    return (int) history.size() - 1;
}

int snapshotStepTarget (const SnapshotDeque& history, int cursor, int direction)
{
    if (direction != -1 && direction != 1)
        return -1;

    const auto target = cursor + direction;
    if (cursor < 0 || target < 0 || target >= (int) history.size())
        return -1;

    return target;
}

} // namespace tulvex
