/*
 * Tests the processor's undo history, read as three numbers: how many states are stored, which one
 * the cursor is on, and a revision counter. Each test makes edits through performUndoable, either
 * directly or through turnKnob, and moves with stepUndoHistory, which returns whether the cursor
 * moved. The cases cover edits that change nothing, nested and unbalanced transactions, the entry
 * cap, and parameter gestures on and off the message thread. They also check that host loads and
 * program changes are not steps, that snapshot compression round-trips, and how change
 * notifications reach the message thread.
 */
#include "engine/RackTestSupport.h"
#include "support/MessageLoop.h"

#include <thread>

namespace tulvex::test
{
namespace
{

// Holds the three history values together, so that one EXPECT_EQ compares them all at once.
struct HistoryPosition
{
    int count;
    int cursor;
    int64_t revision;

    bool operator== (const HistoryPosition& other) const
    {
        return count == other.count && cursor == other.cursor && revision == other.revision;
    }
};

// gtest uses this operator to print a HistoryPosition when a comparison fails.
std::ostream& operator<< (std::ostream& out, const HistoryPosition& p)
{
    return out << "{count " << p.count << ", cursor " << p.cursor << ", revision " << p.revision << "}";
}

HistoryPosition positionOf (const TulvexProcessor& processor)
{
    return { processor.getUndoEntryCount(), processor.getUndoCursor(), processor.getUndoRevision() };
}

// One undoable edit: a knob moved to a value of its own.
void turnKnob (TulvexProcessor& processor, float value)
{
    processor.performUndoable ([&] { setPlainValue (processor, "osc1.coarse", value); });
}

TEST (UndoHistory, CountCursorAndRevisionFollowEditsUndoAndRedo)
{
    TulvexProcessor processor;
    // A fresh processor stores nothing and sits at cursor -1, so a step in either direction is
    // refused.
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 0, -1, 0 }));
    EXPECT_FALSE (processor.stepUndoHistory (-1));
    EXPECT_FALSE (processor.stepUndoHistory (1));

    const auto& p = processor;
    const auto cable = cableByKeys (p, "osc2", 0, "out", 1, 2);
    const auto before = engineCables (processor);

    processor.performUndoable ([&] { processor.addCable (cable); });
    // One edit stores two states, the one before and the one after, and leaves the cursor on the
    // newest (index 1).
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 1, 1 }));
    const auto after = engineCables (processor);
    ASSERT_NE (after, before);

    // Callbacks are counted from here, so the counts cover only the undo below. They are checked
    // with GE because one step may fire more than one callback.
    CallbackCounter callbacks (processor);
    EXPECT_TRUE (processor.stepUndoHistory (-1));
    // The revision goes up on every move, undo included, so here it reaches 2 while the cursor
    // goes back to 0.
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 0, 2 }));
    EXPECT_EQ (engineCables (processor), before);
    EXPECT_GE (callbacks.stateChanges, 1);
    EXPECT_GE (callbacks.rackChanges, 1);
    EXPECT_FALSE (processor.stepUndoHistory (-1));

    EXPECT_TRUE (processor.stepUndoHistory (1));
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 1, 3 }));
    EXPECT_EQ (engineCables (processor), after);
    EXPECT_FALSE (processor.stepUndoHistory (1));

    // Only -1 and 1 count as steps. Zero, larger magnitudes and out-of-range values are all
    // refused and leave the position as it was.
    for (const auto direction : { 0, 2, -2, 100 })
        EXPECT_FALSE (processor.stepUndoHistory (direction)) << direction;
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 1, 3 }));

    // A new edit after an undo drops the redo step.
    turnKnob (processor, 300.0f);
    turnKnob (processor, 400.0f);
    EXPECT_EQ (positionOf (processor).count, 4);
    EXPECT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_TRUE (processor.stepUndoHistory (-1));
    // Worked case: from count 4, cursor 3, two undos leave cursor 1. The next edit drops entries 2
    // and 3 and appends one, giving count 3 (cursor + 2) and cursor 2.
    const auto cursor = processor.getUndoCursor();
    turnKnob (processor, 500.0f);
    EXPECT_EQ (processor.getUndoEntryCount(), cursor + 2);
    EXPECT_EQ (processor.getUndoCursor(), cursor + 1);
    EXPECT_FALSE (processor.stepUndoHistory (1));
}

TEST (UndoHistory, TransactionsThatChangeNothingStoreNothing)
{
    TulvexProcessor processor;
    turnKnob (processor, 300.0f);
    const auto position = positionOf (processor);

    struct Case
    {
        const char* name;
        std::function<void()> action;
    };

    // Each action runs in its own transaction. The expected position stays the one after the 300
    // turn, so not even the revision may change.
    const Case cases[] {
        { "empty action", [] {} },
        { "the knob set to its own value", [&] { setPlainValue (processor, "osc1.coarse", 300.0f); } },
        { "a refused cable", [&] { processor.addCable (cableByKeys (processor, "osc1", 0, "lpgA", 4)); } },
        { "a change taken back inside",
          [&] {
              // The knob ends where it started, so the state after the transaction equals the
              // state before it.
              setPlainValue (processor, "osc1.coarse", 900.0f);
              setPlainValue (processor, "osc1.coarse", 300.0f);
          } },
        { "an empty function object", nullptr },
    };

    for (const auto& c : cases)
    {
        processor.performUndoable (c.action);
        EXPECT_EQ (positionOf (processor), position) << c.name;
    }
}

TEST (UndoHistory, NestedTransactionsMakeOneStep)
{
    TulvexProcessor processor;
    processor.performUndoable ([&] {
        turnKnob (processor, 200.0f);
        processor.performUndoable ([&] {
            processor.addCable (cableByKeys (processor, "osc2", 0, "out", 1));
            turnKnob (processor, 250.0f);
        });
        processor.removeModule ("osc3");
    });
    // Everything inside the outer transaction, the inner one included, collapses into a single
    // step: count 2, cursor 1, revision 1.
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 1, 1 }));

    // Unbalanced closes change nothing.
    processor.endUndoTransaction();
    processor.endUndoTransaction();
    turnKnob (processor, 300.0f);
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 3, 2, 2 }));
}

TEST (UndoHistory, HistoryKeepsAtMostOneHundredEntries)
{
    TulvexProcessor processor;
    std::vector<float> values;
    for (int i = 0; i < 150; ++i)
    {
        values.push_back (100.0f + (float) i);
        turnKnob (processor, values.back());
    }
    EXPECT_EQ (processor.getUndoEntryCount(), TulvexProcessor::maxUndoEntries);
    // After 150 edits the count stops at the cap, and the cursor is on the last of the 100
    // entries.
    EXPECT_EQ (processor.getUndoCursor(), 99);

    // Exactly 99 undos take the cursor from 99 to 0; a hundredth undo is refused.
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE (processor.stepUndoHistory (-1)) << i;
    EXPECT_FALSE (processor.stepUndoHistory (-1));

    // 151 states were stored (before the first edit, then after each); the oldest kept is the
    // one after edit 51.
    EXPECT_NEAR (plainValue (processor, "osc1.coarse"), values[50], 1.0e-3f);
    EXPECT_EQ (processor.getUndoCursor(), 0);
}

TEST (UndoHistory, OpenGestureRefusesUndo)
{
    TulvexProcessor processor;
    turnKnob (processor, 300.0f);
    const auto position = positionOf (processor);

    auto* knob = processor.parameters.getParameter ("osc1.coarse");
    knob->beginChangeGesture();
    knob->setValueNotifyingHost (knob->convertTo0to1 (600.0f));
    // While a gesture is open the pending change is not yet stored, so undo is refused and the
    // position stays unchanged.
    EXPECT_FALSE (processor.stepUndoHistory (-1));
    EXPECT_EQ (positionOf (processor), position);
    knob->endChangeGesture();

    // The knob turn became one step and can be undone.
    EXPECT_EQ (processor.getUndoEntryCount(), position.count + 1);
    EXPECT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_NEAR (plainValue (processor, "osc1.coarse"), 300.0f, 1.0e-3f);
}

TEST (UndoHistory, GesturesOffTheMessageThreadAreIgnored)
{
    TulvexProcessor processor;
    auto* knob = processor.parameters.getParameter ("osc1.coarse");

    // The gesture is begun on another thread and never ended there.
    std::thread automation ([&] {
        knob->beginChangeGesture();
        knob->setValueNotifyingHost (0.8f);
    });
    automation.join();

    // No transaction is open: stepping is allowed (there is simply nothing to step to yet) and a
    // message-thread edit makes its own step.
    turnKnob (processor, 300.0f);
    // This position is the same as a fresh processor's first edit, so the worker's begin opened no
    // transaction.
    EXPECT_EQ (positionOf (processor), (HistoryPosition { 2, 1, 1 }));
    EXPECT_TRUE (processor.stepUndoHistory (-1));

    // Ending the gesture off the message thread is ignored as well, so the redo step survives.
    std::thread release ([&] { knob->endChangeGesture(); });
    release.join();
    EXPECT_TRUE (processor.stepUndoHistory (1));
}

TEST (UndoHistory, HostLoadsAndProgramChangesAreNotSteps)
{
    TulvexProcessor other;
    other.addCable (cableByKeys (other, "osc2", 0, "out", 1));
    const auto otherState = stateBlock (other);

    TulvexProcessor processor;
    turnKnob (processor, 300.0f);
    const auto position = positionOf (processor);

    // Loading another processor's state replaces the cables but does not add a history step.
    processor.setStateInformation (otherState.getData(), (int) otherState.getSize());
    EXPECT_EQ (positionOf (processor), position);
    EXPECT_EQ (engineCables (processor), engineCables (other));
    processor.setCurrentProgram (3);
    EXPECT_EQ (positionOf (processor), position);
    const auto afterProgramChange = engineCables (processor);

    // Host automation between two edits belongs to the next step's "before" state: undoing that
    // step does not undo it.
    setPlainValue (processor, "osc2.coarse", 700.0f);
    turnKnob (processor, 800.0f);
    EXPECT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_NEAR (plainValue (processor, "osc2.coarse"), 700.0f, 1.0e-3f);
    EXPECT_EQ (engineCables (processor), afterProgramChange);
}

TEST (UndoHistory, SnapshotsAreZlibStreams)
{
    TulvexProcessor processor;
    const auto block = stateBlock (processor);
    const auto compressed = TulvexProcessor::compressSnapshot (block);

    ASSERT_GT (compressed.getSize(), 2u);
    EXPECT_EQ ((uint8_t) compressed[0], 0x78); // zlib header, not gzip (0x1f 0x8b)
    // The default state must compress to under a quarter of its raw size.
    EXPECT_LT (compressed.getSize(), block.getSize() / 4);
    EXPECT_EQ (TulvexProcessor::decompressSnapshot (compressed), block);
    // Input that is not a zlib stream decompresses to an empty block rather than to partial data.
    EXPECT_TRUE (TulvexProcessor::decompressSnapshot (juce::MemoryBlock ("not zlib", 8)).isEmpty());
}

TEST (UndoHistory, NotificationsFromOtherThreadsArriveOnTheMessageThread)
{
    TulvexProcessor processor;
    CallbackCounter callbacks (processor);

    std::thread worker ([&] {
        processor.notifyStateChanged();
        processor.notifyRackChanged();
        processor.notifyStateChanged();
    });
    worker.join();
    // Notifications raised on another thread do not call back at once; they wait for the message
    // loop.
    EXPECT_EQ (callbacks.stateChanges + callbacks.rackChanges, 0);

    // Several triggers coalesce into one update that runs both callbacks.
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_EQ (callbacks.stateChanges, 1);
    EXPECT_EQ (callbacks.rackChanges, 1);

    // On the message thread this notification calls its callback at once, and only the state one.
    processor.notifyStateChanged();
    EXPECT_EQ (callbacks.stateChanges, 2);
    EXPECT_EQ (callbacks.rackChanges, 1);
}

} // namespace
} // namespace tulvex::test
