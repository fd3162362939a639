// A restore made off the message thread supersedes values the plug-in announced from it; a host
// that still keeps copies of those (JUCE's host does, for changes announced from a thread other
// than its own) sends them back afterwards, through its flush or its next block. Whenever a copy
// arrives relative to the message thread's own announcements, the restored values stay, and the
// host and the plug-in's controller end up reading them; sets that are not such copies stay, and
// so does every set once no late copy can come any more.

#include "engine/HeldValueNotification.h"
#include "engine/HostValueSyncRig.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace tulvex::test;

struct Interleaving
{
    const char* name;
    // Runs the restore and delivers the host's copies in one order; checks along the way.
    std::function<void (RestoreRig&)> run;
};

// The restore, during which the message thread announces the restored values while the host is
// still inside it (the wrapper passes nothing on then).
void announceWhileTheHostIsInsideItsRestore (RestoreRig& rig)
{
    std::promise<void> reached, announced;
    rig.beginRestoreWithALoad();
    std::thread restoring ([&] {
        rig.hostThread.run ([&] {
            rig.host.finishRestore (rig.saved, [&] {
                reached.set_value();
                announced.get_future().wait();
            });
        });
    });
    reached.get_future().wait();
    const auto ran = runPostedMessages();
    announced.set_value();
    restoring.join();
    ASSERT_TRUE (ran);
}

// An earlier restore in the same instance, of another program's state, whose marks end by the
// clock before the restore under test; the message thread tells its values again in between, so
// the restore under test supersedes values told again as well as its load's. The programs are
// picked so that a dozen of the values told again are not announced again by that load. No host
// block runs meanwhile, so a block inside the restore under test still sends, under the flags
// the loads before the earlier restore left, the values the host read back at its end.
void restoreEarlier (RestoreRig& rig)
{
    rig.restoreEarlier (17, 5);
    rig.loadProgram = 41;
}
} // namespace

// Every order in which the host's late copies can meet the message thread's announcement of the
// restored values: before it, after it while it goes on announcing others, after it is done, while the
// message thread announces inside the host's restore (the wrapper passes nothing on then), and
// through a host block inside the restore; for the instance's first restore, and for one after an
// earlier restore whose marks have ended. Afterwards the host's next flush and block send
// whatever they still keep. The plug-in holds the restored values at every step, and the
// controller and the host end up reading them.
TEST (HostValueSync, RestoredValuesStayWheneverTheHostsCopiesArrive)
{
    const Interleaving interleavings[] = {
        { "copies sent before the message thread announces",
          [] (RestoreRig& rig) {
              rig.restoreAfterALoad();
              rig.hostThread.run ([&] { rig.host.flush(); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the copies";
              ASSERT_TRUE (runPostedMessages());
          } },
        { "copies read before the announcement, each sent while the message thread announces the next value",
          [] (RestoreRig& rig) {
              auto copies = rig.restoreAndReadTheCopies();
              // The message thread announces in index order: the copies of what it announced
              // before this value arrive now, from the host's thread.
              rig.host.afterAnnouncement = [&] (int index) {
                  std::map<int, float> due;
                  while (! copies.empty() && copies.begin()->first < index)
                      due.insert (copies.extract (copies.begin()));
                  if (! due.empty())
                      rig.hostThread.run ([&] { rig.host.send (due); });
              };
              ASSERT_TRUE (runPostedMessages());
              rig.host.afterAnnouncement = nullptr;
              rig.hostThread.run ([&] { rig.host.send (copies); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the copies";
          } },
        { "copies read before the announcement, sent once the message thread is done",
          [] (RestoreRig& rig) {
              auto copies = rig.restoreAndReadTheCopies();
              ASSERT_TRUE (runPostedMessages());
              rig.hostThread.run ([&] { rig.host.send (copies); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the copies";
          } },
        { "the message thread announces while the host is still inside its restore",
          [] (RestoreRig& rig) { announceWhileTheHostIsInsideItsRestore (rig); } },
        { "a host block inside the restore",
          [] (RestoreRig& rig) {
              rig.restoreAfterALoad ([&] { std::thread ([&] { rig.host.block(); }).join(); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the block";
              ASSERT_TRUE (runPostedMessages());
          } },
        // Time counts from the announcement, not from the restore.
        { "copies read before the announcement, which comes a second late, and sent right after it",
          [] (RestoreRig& rig) {
              auto copies = rig.restoreAndReadTheCopies();
              rig.passTime (1000.0);
              ASSERT_TRUE (runPostedMessages());
              rig.hostThread.run ([&] { rig.host.send (copies); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the copies";
          } },
        // Announcements the wrapper dropped leave the host's copies queued: they count for nothing.
        { "the message thread announces while the host is still inside its restore; its flush comes a second later",
          [] (RestoreRig& rig) {
              announceWhileTheHostIsInsideItsRestore (rig);
              rig.passTime (1000.0);
          } },
    };

    for (const auto afterAnEarlierRestore : { false, true })
        for (const auto& interleaving : interleavings)
        {
            SCOPED_TRACE (interleaving.name);
            SCOPED_TRACE (afterAnEarlierRestore ? "after an earlier restore whose marks ended" : "the first restore");
            RestoreRig rig;
            if (afterAnEarlierRestore)
                restoreEarlier (rig);
            interleaving.run (rig);
            if (::testing::Test::HasFatalFailure())
                return;

            rig.hostThread.run ([&] { rig.host.flush(); });
            const auto notRestored = rig.notRestored();
            EXPECT_TRUE (notRestored.empty())
                << notRestored.size() << " restored values lost to the host's next flush" << firstOf (notRestored);
            std::thread ([&] { rig.host.block(); }).join();
            EXPECT_TRUE (rig.notRestored().empty()) << "after the host's next block";
            EXPECT_TRUE (pumpUntil ([&] { return rig.host.disagreeing().empty(); }))
                << rig.host.disagreeing().size() << " controller or host values differ from the plug-in's"
                << firstOf (rig.host.disagreeing());
            EXPECT_TRUE (rig.notRestored().empty()) << "once the message thread has told the host";
        }
}

struct OwnSetCase
{
    const char* name;
    bool marksEnded, throughABlock, supersededValues;
    // The restore follows an earlier one whose marks ended; the host's late copies, read before
    // the restored values were told, arrive after its sets.
    bool afterAnEarlierRestore, lateCopiesAfterTheSets;
};

// The host's own sets after a restore made off the message thread: its automation or its controls
// set parameters the restore changed, to the values they had before it (the very values a late
// copy brings) or to others, from its UI thread or, while it plays, through its next block. Once
// the restore's marks have ended, every set stays and the host and the controller read it, after a
// second restore too; before that, only a set of a superseded value is taken for a late copy and
// undone: a set of another value stays, even when late copies arrive after it.
TEST (HostValueSync, AHostsOwnSetsStayOnceTheRestoresMarksEnd)
{
    const OwnSetCase cases[] = {
        { "superseded values set on the host's UI thread before the marks end", false, false, true, false, false },
        { "superseded values set through a block before the marks end", false, true, true, false, false },
        { "superseded values set on the host's UI thread once the marks ended", true, false, true, false, false },
        { "superseded values set through a block once the marks ended", true, true, true, false, false },
        { "other values set on the host's UI thread before the marks end", false, false, false, false, false },
        { "superseded values set on the host's UI thread once a second restore's marks ended", true, false, true, true,
          false },
        { "superseded values set through a block once a second restore's marks ended", true, true, true, true, false },
        { "other values set on the host's UI thread before the marks end, then late copies", false, false, false, false,
          true },
        { "other values set through a block before the marks end, then late copies", false, true, false, false, true },
    };
    TulvexProcessor reference;
    const auto otherProgram = announcedByAProgramLoad (reference, 90);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RestoreRig rig;
        if (c.afterAnEarlierRestore)
            restoreEarlier (rig);
        std::map<int, float> lateCopies;
        if (c.lateCopiesAfterTheSets)
            lateCopies = rig.restoreAndReadTheCopies();
        else
            rig.restoreAfterALoad();
        ASSERT_TRUE (runPostedMessages());
        rig.hostThread.run ([&] { rig.host.flush(); });
        // Well after the restore the plug-in tells the host the restored values again; its marks
        // end a fraction of a second after that.
        rig.passTime (1000.0);
        EXPECT_TRUE (rig.waitForAnAnnouncement())
            << "the restored values were not told again once the restore was over";
        if (c.marksEnded)
            rig.passTime (1000.0);

        const auto superseded = differingFromNow (rig.processor, rig.copiesKept);
        std::map<int, float> sets;
        for (const auto& [index, value] : superseded)
        {
            if (c.supersededValues)
                sets.emplace (index, value);
            else if (const auto other = otherProgram.find (index); other != otherProgram.end() && other->second != value
                                                                   && other->second != rig.savedValues[(size_t) index])
                sets.emplace (index, other->second);
        }
        ASSERT_FALSE (sets.empty());

        rig.hostThread.run ([&] { rig.host.setByTheHost (sets, c.throughABlock); });
        if (c.throughABlock)
            std::thread ([&] { rig.host.block(); }).join();
        if (c.lateCopiesAfterTheSets)
        {
            for (const auto& [index, value] : sets)
                ASSERT_EQ (lateCopies.count (index), 1u) << "the host kept no copy to send after a set";
            rig.hostThread.run ([&] { rig.host.send (lateCopies); });
        }

        const auto setsStay = c.marksEnded || ! c.supersededValues;
        const auto check = [&] (const char* when) {
            if (setsStay)
            {
                const auto undone = notHolding (rig.processor, sets);
                EXPECT_TRUE (undone.empty()) << when << ": " << undone.size() << " of " << sets.size()
                                             << " of the host's own sets were undone" << firstOf (undone);
            }
            else
            {
                const auto lost = rig.notRestored();
                EXPECT_TRUE (lost.empty()) << when << ": " << lost.size() << " restored values lost" << firstOf (lost);
            }
        };
        check ("right after the sets");
        // A skewed parameter may hold a value a float step from the one the host set.
        const auto step = 1.0e-6f;
        EXPECT_TRUE (pumpUntil ([&] { return rig.host.disagreeing (step).empty(); }))
            << rig.host.disagreeing (step).size() << " controller or host values differ from the plug-in's"
            << firstOf (rig.host.disagreeing (step));
        check ("once the host and the controller have been told");
    }
}

// Once the host has saved, it has sent every copy it kept (its save flushes them first): a later
// set of the same value is the host's own and stays.
TEST (HostValueSync, SetsAfterTheHostsNextSaveStay)
{
    RestoreRig rig;
    rig.hostThread.run ([&] { rig.host.restore (rig.saved); });
    ASSERT_TRUE (runPostedMessages());
    rig.hostThread.run ([&] { rig.host.save(); });

    auto copies = announcedByAProgramLoad (rig.processor);
    rig.hostThread.run ([&] { rig.host.restore (rig.saved); });
    copies = differingFromNow (rig.processor, copies);
    ASSERT_FALSE (copies.empty());
    rig.hostThread.run ([&] { rig.host.save(); });

    rig.hostThread.run ([&] { sendBackFromAHostThread (rig.processor, copies); });
    for (const auto& [index, value] : copies)
        EXPECT_NEAR (rig.processor.getParameters()[index]->getValue(), value, 1.0e-6f)
            << rig.processor.getParameters()[index]->getName (64) << ": a host's own set was undone";
}

// A restore after which no copy the host kept can still arrive: a set of an old value afterwards
// is the host's own and stays.
TEST (HostValueSync, SetsAfterARestoreThatLeftNoCopiesStay)
{
    struct Case
    {
        const char* name;
        std::function<void (TulvexProcessor&, const juce::MemoryBlock&)> restore;
    };
    const auto restoreHere = [] (TulvexProcessor& processor, const juce::MemoryBlock& state) {
        processor.setStateInformation (state.getData(), (int) state.getSize());
    };
    const auto restoreFromAHostThread = [restoreHere] (TulvexProcessor& processor, const juce::MemoryBlock& state) {
        std::thread ([&] { restoreHere (processor, state); }).join();
    };
    const Case cases[] = {
        // A host on the plug-in's message thread was told every value at once.
        { "a restore on the message thread", restoreHere },
        // A host sends everything it kept before it restores again.
        { "a second restore from a host thread",
          [restoreFromAHostThread] (TulvexProcessor& processor, const juce::MemoryBlock& state) {
              restoreFromAHostThread (processor, state);
              restoreFromAHostThread (processor, state);
          } },
    };

    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        const auto saved = saveState (processor);
        const auto loadAnnounced = announcedByAProgramLoad (processor);
        c.restore (processor, saved);
        const auto sets = differingFromNow (processor, loadAnnounced);
        ASSERT_FALSE (sets.empty()) << c.name;

        sendBackFromAHostThread (processor, sets);
        for (const auto& [index, value] : sets)
            EXPECT_NEAR (processor.getParameters()[index]->getValue(), value, 1.0e-6f)
                << c.name << ", " << processor.getParameters()[index]->getName (64) << ": a host's own set was undone";
    }
}

// A host whose UI thread is the plug-in's message thread (a view is attached) sets parameters
// there: it keeps no copies of its own sets, so after a restore from another host thread the
// same sets sent again (its automation, its next block) are its own and stay.
TEST (HostValueSync, AHostsOwnSetsOnTheMessageThreadLeaveNoCopies)
{
    TulvexProcessor reference;
    const auto hostSets = announcedByAProgramLoad (reference);

    TulvexProcessor processor;
    const auto saved = saveState (processor);
    // The wrapper passes a host's set on as a plain set that notifies.
    for (const auto& [index, value] : hostSets)
        processor.getParameters()[index]->setValueNotifyingHost (value);
    std::thread ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); }).join();
    const auto sets = differingFromNow (processor, hostSets);
    ASSERT_FALSE (sets.empty());

    sendBackFromAHostThread (processor, sets);
    for (const auto& [index, value] : sets)
        EXPECT_NEAR (processor.getParameters()[index]->getValue(), value, 1.0e-6f)
            << processor.getParameters()[index]->getName (64) << ": a host's own set was undone";
}

namespace
{
// One parameter whose changes reach a HostValueSync, as the plug-in's do, on a clock the test
// moves; it counts what the message thread tells the host.
struct SyncedParameter : private juce::AudioProcessorListener
{
    SyncedParameter()
    {
        bare.processor.addListener (this);
        sync.clockMs = [this] { return nowMs.load(); };
    }

    ~SyncedParameter() override { bare.processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        sync.parameterChanged (index, value);
        if (juce::MessageManager::existsAndIsCurrentThread())
            ++told;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    // From a thread of the host's own.
    void setFromAHostThread (float value)
    {
        std::thread ([&] { level.setValueNotifyingHost (value); }).join();
    }

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout parameters;
        parameters.add (
            std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "Level", 0.0f, 1.0f, 0.5f));
        return parameters;
    }

    BareState bare { layout() };
    juce::AudioProcessorParameter& level = *bare.processor.getParameters()[0];
    std::atomic<double> nowMs { 0.0 };
    std::atomic<int> told { 0 };
    tulvex::HostValueSync sync { bare.processor };
};
} // namespace

// What the message thread tells the host while a restore is still under way never reaches it (a
// VST3 wrapper drops it), so it starts no time: a late copy arriving long after is still set
// back. Told once the restore is over, the marks end a while later, and the same value set then
// is the host's own.
TEST (HostValueSync, WhatIsToldWhileARestoreIsUnderWayCountsForNothing)
{
    SyncedParameter fixture;
    tulvex::setHeldValueNotifyingHost (fixture.level, 0.8f);
    const auto copy = fixture.level.getValue();

    std::promise<void> restoredThere, finish;
    std::thread restoring ([&] {
        const tulvex::HostValueSync::Restoring restore (fixture.sync);
        fixture.level.setValue (0.2f);
        fixture.sync.restored();
        restoredThere.set_value();
        finish.get_future().wait();
    });
    restoredThere.get_future().wait();
    const auto toldThen = fixture.told.load();
    const auto ran = runPostedMessages();
    EXPECT_GT (fixture.told.load(), toldThen) << "nothing was told while the restore was under way";
    fixture.nowMs = 1000.0;
    finish.set_value();
    restoring.join();
    ASSERT_TRUE (ran);

    fixture.nowMs = 5000.0;
    fixture.setFromAHostThread (copy);
    EXPECT_FLOAT_EQ (fixture.level.getValue(), 0.2f) << "a late copy overwrote the restored value";

    const auto toldBefore = fixture.told.load();
    ASSERT_TRUE (pumpUntil ([&] { return fixture.told.load() > toldBefore; }))
        << "the restored value was never told again";
    fixture.nowMs = 10000.0;
    fixture.setFromAHostThread (copy);
    EXPECT_FLOAT_EQ (fixture.level.getValue(), copy) << "the host's own set was undone once the marks had ended";
}
