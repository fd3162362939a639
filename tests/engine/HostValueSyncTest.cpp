// A restore made off the message thread supersedes values the plug-in announced from it; a host
// that still keeps copies of those (JUCE's host does, for changes announced from a thread other
// than its own) sends them back afterwards. The copies must not undo the restore, and the message
// thread then tells the host the restored values; sets that are not such copies are left alone.

#include "engine/TulvexProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
using tulvex::test::runPostedMessages;

// The values announced on the message thread, per parameter index, while it is attached: what a
// host hears from a plug-in's VST3 wrapper.
struct AnnouncedOnMessageThread : juce::AudioProcessorListener
{
    explicit AnnouncedOnMessageThread (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~AnnouncedOnMessageThread() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            values[index] = value;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
    std::map<int, float> values;
};

juce::MemoryBlock saveState (TulvexProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}

std::vector<float> valuesOf (TulvexProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// The parameters whose values differ, by name.
std::vector<std::string> differences (TulvexProcessor& processor, const std::vector<float>& expected)
{
    std::vector<std::string> names;
    const auto now = valuesOf (processor);
    for (size_t i = 0; i < now.size(); ++i)
        if (std::abs (now[i] - expected[i]) > 1.0e-6f)
            names.push_back (processor.getParameters()[(int) i]->getName (64).toStdString());
    return names;
}

// Each announced value sent back to the plug-in from a host thread, as JUCE's host sends the
// copies it kept.
void sendBackFromAHostThread (TulvexProcessor& processor, const std::map<int, float>& copies)
{
    std::thread ([&] {
        for (const auto& [index, value] : copies)
            processor.getParameters()[index]->setValueNotifyingHost (value);
    }).join();
}

// What a program load on the message thread announces.
std::map<int, float> announcedByAProgramLoad (TulvexProcessor& processor)
{
    AnnouncedOnMessageThread heard (processor);
    processor.setCurrentProgram (40);
    return heard.values;
}

// The copies that differ from what the plug-in holds now.
std::map<int, float> differingFromNow (TulvexProcessor& processor, const std::map<int, float>& announced)
{
    std::map<int, float> differing;
    for (const auto& [index, value] : announced)
        if (processor.getParameters()[index]->getValue() != value)
            differing.emplace (index, value);
    return differing;
}
} // namespace

TEST (HostValueSync, CopiesSentBackAfterARestoreFromAHostThreadAreUndoneAndTheRestoredValuesAnnounced)
{
    TulvexProcessor processor;
    const auto saved = saveState (processor);
    const auto savedValues = valuesOf (processor);

    const auto loadAnnounced = announcedByAProgramLoad (processor);
    ASSERT_GT (loadAnnounced.size(), 100u) << "the program load announced too few values to test";

    std::thread ([&] { processor.setStateInformation (saved.getData(), (int) saved.getSize()); }).join();
    ASSERT_TRUE (differences (processor, savedValues).empty()) << "the restore itself";
    const auto copies = differingFromNow (processor, loadAnnounced);
    ASSERT_FALSE (copies.empty());

    sendBackFromAHostThread (processor, copies);
    const auto overwritten = differences (processor, savedValues);
    EXPECT_TRUE (overwritten.empty()) << overwritten.size() << " copies sent back after the restore overwrote it, "
                                      << "the first: " << (overwritten.empty() ? "" : overwritten.front());

    AnnouncedOnMessageThread heard (processor);
    ASSERT_TRUE (runPostedMessages()) << "the message loop did not come round";
    for (const auto& [index, value] : copies)
        EXPECT_NEAR (heard.values.count (index) == 1 ? heard.values[index] : -1.0f, savedValues[(size_t) index],
                     1.0e-6f)
            << processor.getParameters()[index]->getName (64) << ": the restored value was not announced";

    // Once announced, the host keeps no older copy: a later set of the same value is the host's own.
    sendBackFromAHostThread (processor, copies);
    for (const auto& [index, value] : copies)
        EXPECT_NEAR (processor.getParameters()[index]->getValue(), value, 1.0e-6f)
            << processor.getParameters()[index]->getName (64) << ": a host's own set was undone";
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
