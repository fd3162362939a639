// Undo transactions and the editor notifications. The history (SnapshotHistory) records
// compressed host-state blocks, one per position; undo and redo load a neighbour back through
// the state restore. Transactions nest; only the outermost one takes and compares snapshots.
// Message thread.

#include "engine/SnapshotHistory.h"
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
    // The snapshot blocks are reused: fresh 300 kB blocks cost their page faults at every edit.
    undoSnapshot.swapWith (undoSpareBlocks[0]);
    getStateInformation (undoSnapshot);
}

void TulvexProcessor::endUndoTransaction()
{
    if (undoDepth <= 0)
        return;
    if (--undoDepth > 0)
        return;

    auto& current = undoSpareBlocks[1];
    getStateInformation (current);

    if (current != undoSnapshot)
    {
        // The step starts from the true pre-change state, which includes changes made outside any
        // transaction (host automation, a host state load); the redo tail goes.
        auto before = undoSnapshot == lastRecordedState ? lastRecordedCompressed : compressSnapshot (undoSnapshot);
        auto after = compressSnapshot (current);
        lastRecordedCompressed = after;
        lastRecordedState.swapWith (current);

        undoCursor = tulvex::recordSnapshotChange (undoHistory, undoCursor, std::move (before), std::move (after),
                                                   maxUndoEntries);
        ++undoRevision;
    }

    undoSpareBlocks[0].swapWith (undoSnapshot);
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
    const auto target = tulvex::snapshotStepTarget (undoHistory, undoCursor, direction);
    if (undoDepth != 0 || target < 0)
        return false;

    // The position being left keeps exactly the live state, for the way back.
    auto& live = undoSpareBlocks[1];
    getStateInformation (live);
    undoHistory[(size_t) undoCursor] = compressSnapshot (live);

    const auto block = decompressSnapshot (undoHistory[(size_t) target]);
    if (block.isEmpty())
        return false;

    undoCursor = target;
    ++undoRevision;
    lastRecordedState.reset();
    lastRecordedCompressed.reset();

    cancelMorph();
    setStateInformation (block.getData(), (int) block.getSize());
    cancelMorph();
    return true;
}

juce::MemoryBlock TulvexProcessor::compressSnapshot (const juce::MemoryBlock& block)
{
    return tulvex::compressSnapshotBlock (block);
}

juce::MemoryBlock TulvexProcessor::decompressSnapshot (const juce::MemoryBlock& block)
{
    return tulvex::decompressSnapshotBlock (block);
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
