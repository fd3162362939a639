#include "editor/GuiTestSupport.h"
#include "support/Deadline.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <atomic>
#include <malloc.h>
#include <sys/resource.h>
#include <thread>

namespace
{
size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// How often the calling thread has gone to sleep of its own accord: to wait for a lock, an event
// or a timer. Preemption by other load on the machine is counted apart (ru_nivcsw), so this does
// not depend on how busy the machine is. It is the voluntary_ctxt_switches of
// /proc/thread-self/status, read in one system call that never sleeps, where opening and reading
// that file might.
long voluntarySwitches()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Renders blocks on its own thread for as long as it lives. While `measuring`, it counts the
// blocks and the times the audio thread went to sleep inside processBlock, which a real-time-safe
// callback never does.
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
                const auto measured = measuring.load();
                // Read right before and after the call: neither reading falls inside it.
                const auto before = voluntarySwitches();
                processor.processBlock (buffer, midi);
                const auto after = voluntarySwitches();
                if (measured)
                {
                    sleepsInside.fetch_add (after - before);
                    measuredBlocks.fetch_add (1);
                }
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
    std::atomic<bool> stop { false }, measuring { false };
    std::atomic<long> sleepsInside { 0 };
    std::atomic<int> measuredBlocks { 0 };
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
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    const auto heapBefore = heapInUse();
    audio.measuring.store (true);

    // A hundred opens, and more until the audio thread has had its turn among them: on a busy
    // core it may get it late.
    const tulvex::test::Deadline deadline;
    for (int i = 0; i < 100 || (audio.measuredBlocks.load() == 0 && ! deadline.passed()); ++i)
        openPaintClose();
    audio.measuring.store (false);
    ASSERT_TRUE (tulvex::test::runPostedMessages());

    const auto heapAfter = heapInUse();
    EXPECT_LT ((double) heapAfter, (double) heapBefore + 1024.0 * 1024.0)
        << "heap grew from " << heapBefore << " to " << heapAfter;
    EXPECT_GT (audio.measuredBlocks.load(), 0) << "the audio thread rendered nothing while editors opened";
    EXPECT_EQ (audio.sleepsInside.load(), 0)
        << "the audio thread went to sleep inside processBlock while editors opened (" << audio.measuredBlocks.load()
        << " blocks)";
}
