#pragma once

// A model of JUCE 7's VST3 wrapper and host around a real processor, as far as parameter values
// go, for the tests of what a host reads and the plug-in keeps around a state restore.

#include "engine/TulvexProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <atomic>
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

namespace tulvex::test
{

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
            setInThePlugin (index, value);
        }
    }

    void flush() { send (takeQueued()); }

    // Host thread: the host's own sets (its automation, its controls). The host reads them at once
    // and its next block sends them; they also go straight to the controller, which passes them on
    // to the plug-in unless the host is playing (then only the block does).
    void setByTheHost (const std::map<int, float>& sets, bool playing)
    {
        for (const auto& [index, value] : sets)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                hostValue[(size_t) index] = value;
                sentByBlock[(size_t) index] = true;
                if (controller[(size_t) index] == value)
                    continue;
                controller[(size_t) index] = value;
            }
            if (! playing)
                setInThePlugin (index, value);
        }
    }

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
            setInThePlugin ((int) i, value);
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

    // The copies the host's next flush would send, left for it.
    std::map<int, float> queuedCopies()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return queued;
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

    // The parameters whose controller or host value differs from the plug-in's by more than
    // `tolerance`, with the values.
    std::vector<std::string> disagreeing (float tolerance = 0.0f)
    {
        const auto now = valuesOf (processor);
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::string> names;
        for (size_t i = 0; i < now.size(); ++i)
            if (std::abs (controller[i] - now[i]) > tolerance || std::abs (hostValue[i] - now[i]) > tolerance)
                names.push_back ((processor.getParameters()[(int) i]->getName (64) + ": controller "
                                  + juce::String (controller[i], 9) + ", host " + juce::String (hostValue[i], 9)
                                  + ", plug-in " + juce::String (now[i], 9))
                                     .toStdString());
        return names;
    }

    // How many announcements have reached the host so far.
    int announcementsHeard() const { return heard.load(); }

    // Message thread: runs right after the wrapper passed an announcement on to the host.
    std::function<void (int index)> afterAnnouncement;

private:
    // The wrapper's way in: a set that notifies, only when the value differs.
    void setInThePlugin (int index, float value)
    {
        auto* parameter = processor.getParameters()[index];
        if (parameter->getValue() != value)
            parameter->setValueNotifyingHost (value);
    }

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
        ++heard;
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
    std::atomic<int> heard { 0 };
};

inline juce::MemoryBlock saveState (TulvexProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

// The parameters whose values differ, by name.
inline std::vector<std::string> differences (TulvexProcessor& processor, const std::vector<float>& expected)
{
    std::vector<std::string> names;
    const auto now = JuceHostModel::valuesOf (processor);
    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - expected[i]) > 1.0e-6f)
            names.push_back (processor.getParameters()[(int) i]->getName (64).toStdString());
    return names;
}

// The parameters not holding the given values, by name.
inline std::vector<std::string> notHolding (TulvexProcessor& processor, const std::map<int, float>& values)
{
    std::vector<std::string> names;
    for (const auto& [index, value] : values)
        if (auto* parameter = processor.getParameters()[index]; std::abs (parameter->getValue() - value) > 1.0e-6f)
            names.push_back (parameter->getName (64).toStdString());
    return names;
}

inline std::string firstOf (const std::vector<std::string>& names)
{
    return names.empty() ? std::string() : ", the first: " + names.front();
}

// Each value sent to the plug-in from a host thread, as JUCE's host sends the copies it kept.
inline void sendBackFromAHostThread (TulvexProcessor& processor, const std::map<int, float>& copies)
{
    std::thread ([&] {
        for (const auto& [index, value] : copies)
            processor.getParameters()[index]->setValueNotifyingHost (value);
    }).join();
}

// The values a program load on the message thread announces.
inline std::map<int, float> announcedByAProgramLoad (TulvexProcessor& processor, int program = 40)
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
    processor.setCurrentProgram (program);
    processor.removeListener (&heard);
    return announced;
}

// The values that differ from what the plug-in holds now.
inline std::map<int, float> differingFromNow (TulvexProcessor& processor, const std::map<int, float>& values)
{
    std::map<int, float> differing;
    for (const auto& [index, value] : values)
        if (processor.getParameters()[index]->getValue() != value)
            differing.emplace (index, value);
    return differing;
}

// A saved state; then the host's restore of it from its own thread, into which a program load
// the host's flush started announces on the message thread, leaving the host copies to send. The
// plug-in's clock is the rig's, which moves only when a test says.
struct RestoreRig
{
    RestoreRig()
    {
        processor.hostValueSync.clockMs = [this] { return nowMs.load(); };
    }

    // An earlier restore from the host's thread, of the state a load of `program` left, into which
    // a load of `itsLoad` announced; the message thread has made its first pass since. Its marks
    // end in the next restore, after the host's flush (see endTheEarlierMarks).
    void restoreEarlier (int program, int itsLoad)
    {
        announcedByAProgramLoad (processor, program);
        const auto earlier = saveState (processor);
        hostThread.run ([this] { host.beginRestore(); });
        announcedByAProgramLoad (processor, itsLoad);
        hostThread.run ([&] { host.finishRestore (earlier); });
        if (! runPostedMessages())
            ADD_FAILURE() << "the earlier restore's work was never run";
        earlierMarksStand = true;
    }

    // Up to the plug-in's restore: the host's flush, then the load.
    void beginRestoreWithALoad()
    {
        hostThread.run ([this] { host.beginRestore(); });
        std::map<int, float> toldAgain;
        if (std::exchange (earlierMarksStand, false))
            toldAgain = endTheEarlierMarks();
        loadAnnounced = announcedByAProgramLoad (processor, loadProgram);
        if (! host.hasQueued())
            ADD_FAILURE() << "the program load left the host no copies to test with";

        copiesKept = toldAgain;
        for (const auto& [index, value] : loadAnnounced)
            copiesKept[index] = value;
        if (! toldAgain.empty() && ! supersedesSomeToldAgainOnly (toldAgain))
            ADD_FAILURE() << "the restore supersedes no value that was last told again after the earlier restore";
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

    void passTime (double milliseconds) { nowMs.store (nowMs.load() + milliseconds); }

    // Message thread: turns the message loop until the plug-in has told the host something more.
    bool waitForAnAnnouncement()
    {
        const auto before = host.announcementsHeard();
        return pumpUntil ([&] { return host.announcementsHeard() > before; });
    }

    std::atomic<double> nowMs { 0.0 };
    TulvexProcessor processor;
    JuceHostModel host { processor };
    HostThread hostThread;
    juce::MemoryBlock saved = saveState (processor);
    std::vector<float> savedValues = JuceHostModel::valuesOf (processor);
    // The program whose load announces before the restore.
    int loadProgram = 40;
    // What the last load announced; what the host kept to send when the last restore began (told
    // again after an earlier restore, then that load's).
    std::map<int, float> loadAnnounced, copiesKept;

private:
    // Well after the earlier restore, and after the host's flush (so the host keeps copies of
    // them), the message thread tells its values again; its marks end a quarter second later.
    std::map<int, float> endTheEarlierMarks()
    {
        passTime (1000.0);
        if (! waitForAnAnnouncement())
            ADD_FAILURE() << "the earlier restore's values were not told again once it was over";
        auto toldAgain = host.queuedCopies();
        passTime (1000.0);
        return toldAgain;
    }

    // Whether the restore changes some value that was last told again after the earlier restore
    // (no load announced it since), so only that telling can have marked it.
    bool supersedesSomeToldAgainOnly (const std::map<int, float>& toldAgain) const
    {
        for (const auto& [index, value] : toldAgain)
            if (loadAnnounced.count (index) == 0 && value != savedValues[(size_t) index])
                return true;
        return false;
    }

    bool earlierMarksStand = false;
};

} // namespace tulvex::test
