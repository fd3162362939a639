// The built Vantorix.vst3 in JUCE's own VST3 host with its editor open in a window on the tests'
// display, driven as a host's validation run drives it: parameters automated from host threads
// while the editor is open, then closed; a state restored on an instance whose editor has been
// open, and while it is open.

#include "editor/HostedPlugin.h"

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using tulvex::test::HostedPlugin;
using tulvex::test::HostWindow;
using tulvex::test::openAndCloseEditorWithoutAView;
using tulvex::test::pumpUntil;
using tulvex::test::runPostedMessages;
using tulvex::test::savedValues;
using tulvex::test::turnMessageLoop;
} // namespace

// Three host threads set parameters at random (now and then the program) while an audio thread
// renders and the message thread runs the editor's timers and repaints; the host closes the
// editor right after its last change. A plug-in window that resizes itself during this (a
// program change rebuilding the rack) had JUCE's host call back into its freed embedding
// component after the close.
TEST (HostedEditor, AutomationFromHostThreadsWhileTheEditorIsOpen)
{
    constexpr int cycles = 12, setters = 3, setsPerSetter = 300, programEvery = 50, blocksPerCycle = 200;

    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr) << host.error;
    auto& plugin = *host.instance;
    auto& parameters = plugin.getParameters();
    auto& program = host.parameterNamed ("Program");
    plugin.prepareToPlay (48000.0, 512);

    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        HostWindow window (plugin);
        ASSERT_TRUE (window.attached) << "cycle " << cycle << ": the plug-in's view never took its size";
        turnMessageLoop (4);
        const auto size = window.editor->getBounds();

        std::atomic<int> finished { 0 };
        std::vector<std::thread> threads;
        for (int t = 0; t < setters; ++t)
            threads.emplace_back ([&, seed = cycle * setters + t] {
                juce::Random random (seed);
                for (int i = 0; i < setsPerSetter; ++i)
                {
                    parameters[random.nextInt (parameters.size())]->setValue (random.nextFloat());
                    if (i % programEvery == 0)
                        program.setValue (random.nextFloat());
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                ++finished;
            });
        threads.emplace_back ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocksPerCycle; ++b)
                plugin.processBlock (buffer, midi);
            ++finished;
        });

        const auto allDone = pumpUntil ([&] { return finished.load() == setters + 1; });
        for (auto& thread : threads)
            thread.join();
        ASSERT_TRUE (allDone) << "cycle " << cycle << ": only " << finished.load() << " of " << setters + 1
                              << " host threads finished their work";

        // The last program change lands just before the host closes the window.
        program.setValue ((float) ((cycle * 37) % 144) / 143.0f);
        turnMessageLoop (1);
        EXPECT_EQ (window.editor->getBounds(), size) << "cycle " << cycle << ": the plug-in resized the host's "
                                                     << "window while the host automated it";
    }

    plugin.releaseResources();
}

// Each of our 5469 parameters is set at random through the host from a host thread, the state
// saved, all set again and the state restored: each then reads, through the host, what the saved
// state holds, once the plug-in and the host have run everything they queued before the restore.
// Once on an instance whose editor was opened and closed before, once with the editor open.
TEST (HostedEditor, RestoredStateReadsBackAfterTheEditorWasOpenAndWhileItIsOpen)
{
    constexpr int rounds = 3;

    HostedPlugin host;
    ASSERT_NE (host.instance, nullptr) << host.error;
    auto& plugin = *host.instance;
    auto& hosted = plugin.getParameters();
    const auto ours = TulvexProcessor().getParameters().size();
    ASSERT_GT (hosted.size(), ours);
    plugin.prepareToPlay (48000.0, 512);
    {
        HostWindow window (plugin);
        ASSERT_TRUE (window.attached) << "the plug-in's view never took its size";
    }

    juce::Random random (20240917);
    for (const auto withEditorOpen : { false, true })
    {
        std::unique_ptr<HostWindow> window;
        if (withEditorOpen)
        {
            window = std::make_unique<HostWindow> (plugin);
            ASSERT_TRUE (window->attached) << "the plug-in's view never took its size";
        }

        for (int round = 0; round < rounds; ++round)
        {
            juce::MemoryBlock saved;
            std::atomic<bool> restored { false };
            std::thread hostThread ([&] {
                for (int i = 0; i < ours; ++i)
                    hosted[i]->setValue (random.nextFloat());
                plugin.getStateInformation (saved);
                for (int i = 0; i < ours; ++i)
                    hosted[i]->setValue (random.nextFloat());
                plugin.setStateInformation (saved.getData(), (int) saved.getSize());
                restored = true;
            });
            const auto finished = pumpUntil ([&] { return restored.load(); });
            hostThread.join();
            ASSERT_TRUE (finished) << "the host thread's save and restore did not finish";

            // Whatever the plug-in still had queued from before the restore runs now: on its own
            // message thread while no view is attached, else in this thread's loop, whose turn
            // runs all the plug-in posted; then what it posted to the host.
            if (! withEditorOpen)
                openAndCloseEditorWithoutAView (plugin);
            ASSERT_TRUE (runPostedMessages()) << "the host's message loop did not come round";

            const auto expected = savedValues (saved);
            int wrong = 0;
            for (int i = 0; i < ours; ++i)
            {
                const auto value = hosted[i]->getValue();
                if (std::abs (value - expected[(size_t) i]) > 0.1f && wrong++ < 10)
                    ADD_FAILURE() << (withEditorOpen ? "editor open" : "editor closed") << ", round " << round << ": "
                                  << hosted[i]->getName (64) << " reads " << value << ", saved "
                                  << expected[(size_t) i];
            }
            EXPECT_EQ (wrong, 0) << "parameters not restored, of " << ours;
        }
    }

    plugin.releaseResources();
}
