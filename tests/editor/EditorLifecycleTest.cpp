#include "editor/GuiTestSupport.h"
#include "support/Deadline.h"

#include <gtest/gtest.h>
#include <atomic>
#include <fstream>
#include <malloc.h>
#include <thread>

namespace
{
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Nanoseconds this thread has run on a CPU plus waited in the run queue; the rest of a block's
// wall time it spent asleep (waiting for a lock or other event). Other load on the machine
// lengthens the run-queue wait, not the sleep.
double runningOrRunnableSeconds()
{
    std::ifstream schedstat ("/proc/thread-self/schedstat");
    unsigned long long onCpu = 0, waiting = 0;
    schedstat >> onCpu >> waiting;
    return 1e-9 * (double) (onCpu + waiting);
}

// Renders blocks on its own thread for as long as it lives and keeps the longest time a block
// spent asleep.
struct AudioThread
{
    static constexpr int blockSize = 512;
    static constexpr double sampleRate = 48000.0;

    explicit AudioThread (TulvexProcessor& p) : processor (p)
    {
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            while (! stop.load())
            {
                const auto busyBefore = runningOrRunnableSeconds();
                const auto start = juce::Time::getHighResolutionTicks();
                processor.processBlock (buffer, midi);
                const auto wall =
                    juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start);
                const auto asleep = wall - (runningOrRunnableSeconds() - busyBefore);
                longestSleep.store (std::max (longestSleep.load(), asleep));
                blocks.fetch_add (1);
                std::this_thread::sleep_for (std::chrono::microseconds (500));
            }
        });
    }

    ~AudioThread()
    {
        stop.store (true);
        thread.join();
        processor.releaseResources();
    }

    TulvexProcessor& processor;
    std::atomic<bool> stop { false };
    std::atomic<double> longestSleep { 0.0 };
    std::atomic<int> blocks { 0 };
    std::thread thread;
};
} // namespace

TEST (EditorLifecycle, HundredOpensUnderRunningAudioLeakNothingAndNeverBlockIt)
{
    TulvexProcessor processor;
    processor.parameters.state.setProperty ("zoom", 0.25, nullptr);
    AudioThread audio (processor);

    // Each open paints once, so every racked panel builds its texture (300 x 432 ARGB, 0.5 MB):
    // an editor that outlived its close would leave megabytes behind.
    const auto openPaintClose = [&] {
        auto editor = std::make_unique<TulvexEditor> (processor);
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        EXPECT_TRUE (image.isValid());
        EXPECT_NE (processor.onRackChanged, nullptr);
        editor.reset();
        EXPECT_EQ (processor.onRackChanged, nullptr);
        EXPECT_EQ (processor.onStateChanged, nullptr);
    };

    for (int i = 0; i < 5; ++i)
        openPaintClose();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    const auto heapBefore = heapInUse();
    const auto blocksBefore = audio.blocks.load();

    // A hundred opens, and more until the audio thread has had its turn among them: on a busy
    // core it may get it late.
    const tulvex::test::Deadline deadline;
    for (int i = 0; i < 100 || (audio.blocks.load() == blocksBefore && ! deadline.passed()); ++i)
        openPaintClose();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto heapAfter = heapInUse();
    EXPECT_LT ((double) heapAfter, (double) heapBefore + 1024.0 * 1024.0)
        << "heap grew from " << heapBefore << " to " << heapAfter;
    EXPECT_GT (audio.blocks.load(), blocksBefore) << "the audio thread rendered nothing while editors opened";
    EXPECT_LT (audio.longestSleep.load(), AudioThread::blockSize / AudioThread::sampleRate);
}
