// A restore made off the message thread supersedes values the plug-in announced from it; a host
// that still keeps copies of those (JUCE's host does, for changes announced from a thread other
// than its own) sends them back afterwards, through its flush or its next block. Whenever a copy
// arrives relative to the message thread's own announcements, the restored values stay, and the
// host and the plug-in's controller end up reading them; sets that are not such copies stay.

#include "engine/TulvexProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tulvex::test::pumpUntil;
using tulvex::test::runPostedMessages;

// One thread of the host's own (its UI thread) that runs what it is given, in order, and returns
// once it has run.
class HostThread
{
public:
    HostThread() : worker ([this] { serve(); }) {}

    ~HostThread()
    {
        post ({});
        worker.join();
    }

    void run (const std::function<void()>& work)
    {
        std::promise<void> done;
        post ([&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

private:
    void post (std::function<void()> work)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        queue.push_back (std::move (work));
        wake.notify_one();
    }

    void serve()
    {
        for (;;)
        {
            std::function<void()> work;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return ! queue.empty(); });
                work = std::move (queue.front());
                queue.pop_front();
            }
            if (! work)
                return;
            work();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::thread worker;
};

// JUCE 7's VST3 wrapper and host around the processor, as far as parameter values go, while the
// plug-in's message thread runs apart from the host's (no view attached). Per parameter it keeps
// the wrapper's controller value, the value the host reads, the copy the host's dispatcher queued
// for its next flush and whether the host's next block sends its value. An announcement reaches
// the controller and the host only from the plug-in's message thread, and not while the host is
// inside the plug-in's restore; a copy the flush sends goes through the controller, which passes
// it on only when it differs from its own value.
class JuceHostModel : private juce::AudioProcessorListener
{
public:
    explicit JuceHostModel (TulvexProcessor& p) :
        processor (p), controller (valuesOf (p)), hostValue (controller), sentByBlock (controller.size(), false)
    {
        processor.addListener (this);
    }

    ~JuceHostModel() override { processor.removeListener (this); }

    static std::vector<float> valuesOf (TulvexProcessor& processor)
    {
        std::vector<float> values;
        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());
        return values;
    }

    // The copies the host's flush takes, as it reads them (they are sent later, by `send`).
    std::map<int, float> takeQueued()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (queued, {});
    }

    // Host thread: sends copies through the controller, as the flush does.
    void send (const std::map<int, float>& copies)
    {
        for (const auto& [index, value] : copies)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (controller[(size_t) index] == value)
                    continue;
                controller[(size_t) index] = value;
            }
            auto* parameter = processor.getParameters()[index];
            if (parameter->getValue() != value)
                parameter->setValueNotifyingHost (value);
        }
    }

    void flush() { send (takeQueued()); }

    // Audio thread: the host's block sends its own value of each parameter it changed since.
    void block()
    {
        for (size_t i = 0; i < hostValue.size(); ++i)
        {
            float value = 0.0f;
            {
                const std::lock_guard<std::mutex> lock (mutex);
                if (! sentByBlock[i])
                    continue;
                sentByBlock[i] = false;
                value = hostValue[i];
            }
            auto* parameter = processor.getParameters()[(int) i];
            if (parameter->getValue() != value)
                parameter->setValueNotifyingHost (value);
        }
    }

    // Host thread: the host's restore. It flushes first (`beginRestore`; a program change the
    // flush sends starts a load that announces after it), then has the plug-in restore, sets the
    // controller from the plug-in's values and reads them back (`finishRestore`); `insideRestore`
    // runs while the host is still inside the plug-in's restore.
    void beginRestore() { flush(); }

    void finishRestore (const juce::MemoryBlock& state, const std::function<void()>& insideRestore = {})
    {
        inSetState = true;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        if (insideRestore)
            insideRestore();
        inSetState = false;

        const auto now = valuesOf (processor);
        const std::lock_guard<std::mutex> lock (mutex);
        controller = now;
        hostValue = now;
    }

    void restore (const juce::MemoryBlock& state)
    {
        beginRestore();
        finishRestore (state);
    }

    bool hasQueued()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return ! queued.empty();
    }

    // Host thread: the host's save, which flushes first.
    juce::MemoryBlock save()
    {
        flush();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // The parameters whose controller or host value differs from the plug-in's, with the values.
    std::vector<std::string> disagreeing()
    {
        const auto now = valuesOf (processor);
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::string> names;
        for (size_t i = 0; i < now.size(); ++i)
            if (controller[i] != now[i] || hostValue[i] != now[i])
                names.push_back ((processor.getParameters()[(int) i]->getName (64) + ": controller "
                                  + juce::String (controller[i], 9) + ", host " + juce::String (hostValue[i], 9)
                                  + ", plug-in " + juce::String (now[i], 9))
                                     .toStdString());
        return names;
    }

    // Message thread: runs right after the wrapper passed an announcement on to the host.
    std::function<void (int index)> afterAnnouncement;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (! juce::MessageManager::existsAndIsCurrentThread() || inSetState)
            return;
        {
            const std::lock_guard<std::mutex> lock (mutex);
            controller[(size_t) index] = value;
            hostValue[(size_t) index] = value;
            queued[index] = value;
            sentByBlock[(size_t) index] = true;
        }
        if (afterAnnouncement)
            afterAnnouncement (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    TulvexProcessor& processor;
    std::mutex mutex;
    std::vector<float> controller, hostValue;
    std::map<int, float> queued;
    std::vector<bool> sentByBlock;
    std::atomic<bool> inSetState { false };
};

juce::MemoryBlock saveState (TulvexProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The parameters whose values differ, by name.
std::vector<std::string> differences (TulvexProcessor& processor, const std::vector<float>& expected)
{
    std::vector<std::string> names;
    const auto now = JuceHostModel::valuesOf (processor);
    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - expected[i]) > 1.0e-6f)
            names.push_back (processor.getParameters()[(int) i]->getName (64).toStdString());
    return names;
}

std::string firstOf (const std::vector<std::string>& names)
{
    return names.empty() ? std::string() : ", the first: " + names.front();
}

// Each value sent to the plug-in from a host thread, as JUCE's host sends the copies it kept.
void sendBackFromAHostThread (TulvexProcessor& processor, const std::map<int, float>& copies)
{
    std::thread ([&] {
        for (const auto& [index, value] : copies)
            processor.getParameters()[index]->setValueNotifyingHost (value);
    }).join();
}

// The values a program load on the message thread announces.
std::map<int, float> announcedByAProgramLoad (TulvexProcessor& processor)
{
    std::map<int, float> announced;
    struct Heard : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            (*values)[index] = value;
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float>* values;
    } heard;
    heard.values = &announced;
    processor.addListener (&heard);
    processor.setCurrentProgram (40);
    processor.removeListener (&heard);
    return announced;
}

// The values that differ from what the plug-in holds now.
std::map<int, float> differingFromNow (TulvexProcessor& processor, const std::map<int, float>& values)
{
    std::map<int, float> differing;
    for (const auto& [index, value] : values)
        if (processor.getParameters()[index]->getValue() != value)
            differing.emplace (index, value);
    return differing;
}

// A saved state; then the host's restore of it from its own thread, into which a program load
// the host's flush started announces on the message thread, leaving the host copies to send.
struct RestoreRig
{
    TulvexProcessor processor;
    JuceHostModel host { processor };
    HostThread hostThread;
    juce::MemoryBlock saved = saveState (processor);
    std::vector<float> savedValues = JuceHostModel::valuesOf (processor);

    // Up to the plug-in's restore: the host's flush, then the load.
    void beginRestoreWithALoad()
    {
        hostThread.run ([this] { host.beginRestore(); });
        processor.setCurrentProgram (40);
        if (! host.hasQueued())
            ADD_FAILURE() << "the program load left the host no copies to test with";
    }

    void restoreAfterALoad (const std::function<void()>& insideRestore = {})
    {
        beginRestoreWithALoad();
        hostThread.run ([&] { host.finishRestore (saved, insideRestore); });
    }

    // The restore, then the host's flush reads the copies it keeps (to send them later).
    std::map<int, float> restoreAndReadTheCopies()
    {
        restoreAfterALoad();
        std::map<int, float> copies;
        hostThread.run ([&] { copies = host.takeQueued(); });
        return copies;
    }

    std::vector<std::string> notRestored() { return differences (processor, savedValues); }
};

struct Interleaving
{
    const char* name;
    // Runs the restore and delivers the host's copies in one order; checks along the way.
    std::function<void (RestoreRig&)> run;
};
} // namespace

// Every order in which the host's late copies can meet the message thread's announcement of the
// restored values: before it, after it while it goes on announcing others, after it is done, while the
// message thread announces inside the host's restore (the wrapper passes nothing on then), and
// through a host block inside the restore. Afterwards the host's next flush and block send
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
          [] (RestoreRig& rig) {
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
          } },
        { "a host block inside the restore",
          [] (RestoreRig& rig) {
              rig.restoreAfterALoad ([&] { std::thread ([&] { rig.host.block(); }).join(); });
              EXPECT_EQ (rig.notRestored(), std::vector<std::string>()) << "right after the block";
              ASSERT_TRUE (runPostedMessages());
          } },
    };

    for (const auto& interleaving : interleavings)
    {
        SCOPED_TRACE (interleaving.name);
        RestoreRig rig;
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
