// Undo history of whole-state snapshots and the editor notifications. The history records
// compressed host-state blocks, one per position; undo and redo load a neighbour back through
// the state restore. Transactions nest; only the outermost one takes and compares snapshots.
// Message thread.

#include "engine/TulvexProcessor.h"

namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

//==============================================================================================
void TulvexProcessor::beginUndoTransaction()
{
    if (undoDepth++ > 0)
        return;

    stopPreview();
    cancelMorph();
    undoSnapshot.reset();
    getStateInformation (undoSnapshot);
}

void TulvexProcessor::endUndoTransaction()
{
    if (undoDepth <= 0)
        return;
    if (--undoDepth > 0)
        return;

    juce::MemoryBlock current;
    getStateInformation (current);

    if (current != undoSnapshot)
    {
        // The step starts from the true pre-change state, which includes changes made outside any
        // transaction (host automation, a host state load); the redo tail goes.
        if (undoHistory.empty())
        {
            undoHistory.push_back (compressSnapshot (undoSnapshot));
        }
        else
        {
            const auto cursor = (size_t) juce::jlimit (0, (int) undoHistory.size() - 1, undoCursor);
            undoHistory[cursor] = compressSnapshot (undoSnapshot);
            undoHistory.erase (undoHistory.begin() + (std::ptrdiff_t) cursor + 1, undoHistory.end());
        }

        ++undoRevision;
        undoHistory.push_back (compressSnapshot (current));
        if ((int) undoHistory.size() > maxUndoEntries)
            undoHistory.pop_front();
        undoCursor = (int) undoHistory.size() - 1;
    }

    undoSnapshot.reset();
}

void TulvexProcessor::performUndoable (const std::function<void()>& action)
{
    beginUndoTransaction();
    if (action)
        action();
    cancelMorph();
    endUndoTransaction();
}

bool TulvexProcessor::stepUndoHistory (int direction)
{
    if (undoDepth != 0 || (direction != -1 && direction != 1))
        return false;

    const auto target = undoCursor + direction;
    if (undoCursor < 0 || target < 0 || target >= (int) undoHistory.size())
        return false;

    // The position being left keeps exactly the live state, for the way back.
    juce::MemoryBlock live;
    getStateInformation (live);
    undoHistory[(size_t) undoCursor] = compressSnapshot (live);

    const auto block = decompressSnapshot (undoHistory[(size_t) target]);
    if (block.isEmpty())
        return false;

    undoCursor = target;
    ++undoRevision;

    cancelMorph();
    setStateInformation (block.getData(), (int) block.getSize());
    cancelMorph();
    return true;
}

// zlib stream (not gzip) at level 1: cheap enough for two snapshots per edit.
juce::MemoryBlock TulvexProcessor::compressSnapshot (const juce::MemoryBlock& block)
{
    juce::MemoryOutputStream destination;
    {
        juce::GZIPCompressorOutputStream zlib (destination, 1, 0);
        zlib.write (block.getData(), block.getSize());
    }
    return destination.getMemoryBlock();
}

juce::MemoryBlock TulvexProcessor::decompressSnapshot (const juce::MemoryBlock& block)
{
    juce::MemoryInputStream source (block, false);
    juce::GZIPDecompressorInputStream zlib (&source, false, juce::GZIPDecompressorInputStream::zlibFormat);

    juce::MemoryBlock result;
    zlib.readIntoMemoryBlock (result);
    return result;
}

//==============================================================================================
void TulvexProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    if (onMessageThread())
        beginUndoTransaction();
}

void TulvexProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int)
{
    if (onMessageThread())
        endUndoTransaction();
}

//==============================================================================================
void TulvexProcessor::notifyStateChanged()
{
    if (! onMessageThread())
        triggerAsyncUpdate();
    else if (onStateChanged)
        onStateChanged();
}

void TulvexProcessor::notifyRackChanged()
{
    if (! onMessageThread())
        triggerAsyncUpdate();
    else if (onRackChanged)
        onRackChanged();
}

void TulvexProcessor::handleAsyncUpdate()
{
    if (onStateChanged)
        onStateChanged();
    if (onRackChanged)
        onRackChanged();
}
