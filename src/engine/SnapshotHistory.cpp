/*
 * Compresses whole-state snapshots with zlib, reads them back, and keeps the undo deque's cursor
 * arithmetic. Compression reuses one deflate stream and one scratch buffer per thread, and falls
 * back to JUCE's compressor stream at level 1 whenever that path fails. Decompression reads zlib
 * format, so both paths must yield it. Recording and stepping only move entries and cursors in the
 * caller's deque.
 */
#include "engine/SnapshotHistory.h"

#include <limits>
#include <vector>
#include <zlib.h>

namespace tulvex
{

namespace
{
juce::MemoryBlock compressThroughJuce (const juce::MemoryBlock& block)
{
    juce::MemoryOutputStream destination;
    {
        // The inner scope destroys the compressor before the memory block is taken, so its final
        // bytes are flushed into destination.
        juce::GZIPCompressorOutputStream zlib (destination, 1, 0);
        zlib.write (block.getData(), block.getSize());
    }
    return destination.getMemoryBlock();
}

// One zlib stream per thread, reset between snapshots: setting a stream up costs a good part of a
// whole compression.
struct SnapshotStream
{
    // ready records whether deflateInit succeeded, and the destructor ends only a stream that was
    // set up.
    SnapshotStream() { ready = deflateInit (&stream, 1) == Z_OK; }
    ~SnapshotStream()
    {
        if (ready)
            deflateEnd (&stream);
    }
    SnapshotStream (const SnapshotStream&) = delete;
    SnapshotStream& operator= (const SnapshotStream&) = delete;

    z_stream stream {};
    bool ready = false;
};
} // namespace

juce::MemoryBlock compressSnapshotBlock (const juce::MemoryBlock& block)
{
    thread_local SnapshotStream zlib;
    auto& stream = zlib.stream;
    // The size limit keeps the input length and its deflate bound inside the stream's uInt
    // counters. A failed setup or reset also takes the fallback.
    if (! zlib.ready || block.getSize() > std::numeric_limits<uInt>::max() / 2 || deflateReset (&stream) != Z_OK)
        return compressThroughJuce (block);

    // The worst-case output lives on in the thread's scratch buffer, whose pages stay mapped;
    // only the compressed bytes are copied out.
    thread_local std::vector<Bytef> scratch;
    // deflateBound is the largest output this input can give, so a single Z_FINISH call must end
    // the stream; anything else falls back.
    scratch.resize ((size_t) deflateBound (&stream, (uLong) block.getSize()));
    stream.next_in = static_cast<Bytef*> (const_cast<void*> (block.getData()));
    stream.avail_in = (uInt) block.getSize();
    stream.next_out = scratch.data();
    stream.avail_out = (uInt) scratch.size();

    if (deflate (&stream, Z_FINISH) != Z_STREAM_END)
        return compressThroughJuce (block);

    // total_out counts from the last reset, so it is exactly this snapshot's compressed length.
    return juce::MemoryBlock (scratch.data(), (size_t) stream.total_out);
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
        // A cursor out of range is clamped, e.g. five entries with cursor 7 replace entry 4;
        // everything after it, the redo tail, is erased.
        const auto at = (size_t) juce::jlimit (0, (int) history.size() - 1, cursor);
        history[at] = std::move (before);
        history.erase (history.begin() + (std::ptrdiff_t) at + 1, history.end());
    }

    history.push_back (std::move (after));
    // jmax keeps at least one entry even when maxEntries is zero or negative.
    while ((int) history.size() > juce::jmax (1, maxEntries))
        history.pop_front();

    return (int) history.size() - 1;
}

int snapshotStepTarget (const SnapshotDeque& history, int cursor, int direction)
{
    if (direction != -1 && direction != 1)
        return -1;

    // E.g. three entries with cursor 2 and direction +1 give target 3, which is out of range, so
    // -1.
    const auto target = cursor + direction;
    if (cursor < 0 || target < 0 || target >= (int) history.size())
        return -1;

    return target;
}

} // namespace tulvex
