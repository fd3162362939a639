// The processor's cross-thread paths under ThreadSanitizer: a host thread preparing while the
// message thread clears the rack, a host thread restoring states while the message thread runs
// the Morpher's and Animator's timers and the audio thread renders, factory loads and rack
// entries on the message thread during audio. Built with the whole core and JUCE instrumented
// (build-tsan).

#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"
#include "modules/FlightComputer.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <thread>

namespace
{

// Keeps the message loop turning (timers, async updates) until `done` is set.
void runMessageLoopUntil (const std::atomic<bool>& done)
{
    while (! done.load())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Renders blocks on its own thread until destroyed.
struct AudioThread
{
    explicit AudioThread (TulvexProcessor& p, int block = 256) :
        thread ([this, &p, block] {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            while (running.load())
            {
                midi.clear();
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + blocks % 24, (juce::uint8) 100), 0);
                p.processBlock (buffer, midi);
                ++blocks;
            }
        })
    {
    }

    ~AudioThread()
    {
        running.store (false);
        thread.join();
    }

    std::atomic<bool> running { true };
    int blocks = 0;
    std::thread thread;
};

TEST (ProcessorTsan, PrepareWhileTheMessageThreadClearsTheRack)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    std::atomic<bool> done { false };
    std::thread host ([&] {
        for (int i = 0; i < 6; ++i)
            processor.prepareToPlay (i % 2 == 0 ? 44100.0 : 96000.0, 64 << (i % 4));
        done.store (true);
    });

    for (int i = 0; ! done.load(); ++i)
    {
        processor.setStarterRack (i % 7);
        processor.initStarterCables (i % 7);
        processor.clearRack();
    }
    host.join();
    runMessageLoopUntil (done);

    EXPECT_TRUE (processor.graph.getCables().empty());
}

// Two states whose first Flight Computer steps through factory program slots four times a
// second with animation on, so the Morpher loads slots while states are restored.
juce::MemoryBlock steppingState (int firstProgram)
{
    TulvexProcessor source;
    source.parameters.getParameter ("prgA.run")->setValueNotifyingHost (1.0f);
    auto* rate = source.parameters.getParameter ("prgA.rate");
    rate->setValueNotifyingHost (rate->convertTo0to1 (4.0f));
    for (int slot = 0; slot < 8; ++slot)
        source.parameters.state.setProperty ("prgSlot" + juce::String (slot), "f:" + juce::String (firstProgram + slot),
                                             nullptr);
    source.parameters.state.setProperty ("animOn", true, nullptr);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

// Runs `hostRound` (given its round number) on a host thread again and again while the audio
// thread renders and the message thread turns, until the host has done `wantedRounds` rounds and
// the Morpher has loaded `wantedLoads` program slots. Neither side stops before both are done, so
// loads happen while the host works and the other way round, however the threads are scheduled.
// Returns what was still missing when the patience ran out; empty when both were done.
juce::String runBesideTheMorpher (TulvexProcessor& processor, int wantedRounds, const juce::String& roundName,
                                  int wantedLoads, const std::function<void (int)>& hostRound)
{
    std::atomic<int> rounds { 0 };
    std::atomic<bool> loadsDone { false }, giveUp { false }, hostDone { false };
    int loads = 0;
    {
        AudioThread audio (processor);
        std::thread host ([&] {
            while (! giveUp.load() && (rounds.load() < wantedRounds || ! loadsDone.load()))
            {
                hostRound (rounds.load());
                ++rounds;
            }
            hostDone.store (true);
        });

        // Each load publishes the slot it loaded. The computer steps forward, so each new slot
        // published is at least one more load.
        const auto& loadedSlot = processor.modulePointers.prg[0]->loadedSlot;
        auto seenSlot = loadedSlot.load();
        const tulvex::test::Deadline deadline;
        while (! hostDone.load())
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            if (const auto slot = loadedSlot.load(); slot != seenSlot)
            {
                seenSlot = slot;
                loadsDone.store (++loads >= wantedLoads);
            }
            if (deadline.passed())
                giveUp.store (true);
        }
        host.join();
    }

    if (! giveUp.load())
        return {};
    return "after " + juce::String (tulvex::test::patience.count()) + " ms: " + juce::String (rounds.load()) + " of "
           + juce::String (wantedRounds) + " " + roundName + ", " + juce::String (loads) + " of "
           + juce::String (wantedLoads) + " slot loads";
}

TEST (ProcessorTsan, HostThreadRestoresWhileTimersAndAudioRun)
{
    const juce::MemoryBlock states[] { steppingState (0), steppingState (40) };

    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setStateInformation (states[0].getData(), (int) states[0].getSize());
    processor.setAnimating (true);

    // The Flight Computer steps, so the Morpher has slots to load between the restores.
    const auto missing = runBesideTheMorpher (processor, 6, "restores", 5, [&] (int round) {
        const auto& state = states[round % 2];
        processor.setStateInformation (state.getData(), (int) state.getSize());

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    });
    EXPECT_EQ (missing, "");
}

// A host saving its project again and again while the Morpher loads program slots on the message
// thread: each save copies the tree the load is writing.
TEST (ProcessorTsan, HostThreadSavesWhileTheMorpherLoadsSlots)
{
    const auto state = steppingState (0);
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    const auto missing = runBesideTheMorpher (processor, 20, "saves", 5, [&] (int) {
        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
    });
    EXPECT_EQ (missing, "");
}

TEST (ProcessorTsan, FactoryLoadsDuringAudio)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    {
        AudioThread audio (processor, 128);
        for (int program = 0; program < processor.getNumPrograms(); program += 7)
        {
            processor.setCurrentProgram (program);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
    }
    EXPECT_EQ (processor.getCurrentProgram(), (processor.getNumPrograms() - 1) / 7 * 7);
}

// Delays and reverbs entering and leaving the rack while audio runs: their lines are sized and
// freed on this thread while the audio thread processes the rest of the rack.
TEST (ProcessorTsan, RackEntriesSizeAndFreeLinesDuringAudio)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 128);
    const char* keys[] { "dlyB", "revB", "dlyC", "revC" };
    {
        AudioThread audio (processor, 128);
        for (int round = 0; round < 40; ++round)
        {
            for (auto* key : keys)
            {
                processor.placeModule (key, 0);
                processor.addCable (
                    { processor.moduleIndexForKey ("osc1"), 0, processor.moduleIndexForKey (key), 0, -1 });
            }
            for (auto* key : keys)
                processor.removeModule (key);
        }
        // A module the full rack had no room for still runs on its cable until the rack is cleared.
        processor.clearRack();
    }

    for (auto* key : keys)
    {
        const auto* module = processor.graph.getModule (processor.moduleIndexForKey (key));
        EXPECT_FALSE (module->holdsRateBuffers()) << key;
        EXPECT_LT (module->rateBufferSamples(), 100u) << key;
    }
}

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
