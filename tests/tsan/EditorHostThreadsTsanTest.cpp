// The editor open on a processor that host threads automate, save and restore, under
// ThreadSanitizer: the editor's timers, repaints and rack rebuilds on the message thread, host
// threads setting parameters, changing programs, saving and restoring, and the audio thread.
// The editor is built without a window (the tsan executable has no display of its own); painting
// it into an image stands in for the window's repaints.

#include "editor/TulvexEditor.h"
#include "engine/TulvexProcessor.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{

using tulvex::test::pumpUntil;
using tulvex::test::runPostedMessages;

// Renders a fixed number of blocks on its own thread.
struct AudioBlocks
{
    AudioBlocks (TulvexProcessor& p, int blocks, std::atomic<int>& finished) :
        thread ([&p, blocks, &finished] {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int b = 0; b < blocks; ++b)
                p.processBlock (buffer, midi);
            ++finished;
        })
    {
    }

    ~AudioBlocks() { thread.join(); }

    std::thread thread;
};

class EditorHostThreads : public ::testing::Test
{
protected:
    // JUCE would connect to display :0, which may be another test's private server: an address no
    // server has keeps it headless.
    static void SetUpTestSuite() { setenv ("DISPLAY", ":none", 1); }

    void SetUp() override
    {
        processor.parameters.state.setProperty ("zoom", 0.25, nullptr);
        processor.prepareToPlay (48000.0, 256);
        editor = std::make_unique<TulvexEditor> (processor);
        editor->setVisible (true);
    }

    void TearDown() override { editor.reset(); }

    // The message thread's share until `finished` reaches `threads`: timers, posted updates and
    // a repaint of the whole editor each turn.
    void runEditorUntil (const std::atomic<int>& finished, int threads)
    {
        const auto done = pumpUntil ([&] {
            editor->createComponentSnapshot (editor->getLocalBounds(), true, 0.5f);
            return finished.load() == threads;
        });
        EXPECT_TRUE (done) << "only " << finished.load() << " of " << threads << " threads finished their work";
    }

    TulvexProcessor processor;
    std::unique_ptr<TulvexEditor> editor;
};

} // namespace

// Host threads set parameters and change programs while another saves the state: each program
// change is loaded on the message thread, where the open editor rebuilds its rack.
TEST_F (EditorHostThreads, AutomationProgramChangesAndSavesWhileTheEditorIsOpen)
{
    constexpr int setters = 3, setsPerSetter = 2000, programEvery = 100, saves = 60, blocks = 400;
    std::atomic<int> finished { 0 };
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < setters; ++t)
            threads.emplace_back ([this, t, &finished] {
                juce::Random random (t + 1);
                auto& parameters = processor.getParameters();
                for (int i = 0; i < setsPerSetter; ++i)
                {
                    parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());
                    if (i % programEvery == 0)
                        processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
                }
                ++finished;
            });
        threads.emplace_back ([this, &finished] {
            for (int i = 0; i < saves; ++i)
            {
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
            }
            ++finished;
        });
        AudioBlocks audio (processor, blocks, finished);
        runEditorUntil (finished, setters + 2);
        for (auto& thread : threads)
            thread.join();
    }
    EXPECT_TRUE (runPostedMessages());
}

// A host thread changes the program and restores, back to back, states that differ in every
// parameter and in their names; afterwards every parameter reads what the last state holds.
// With the editor open the host holds the message manager's lock around each restore, as
// JUCE's host does (in a plug-in the editor's message thread is then the host's, held still);
// once it has closed, the message thread runs the processor's timers and posted loads while the
// host thread restores.
TEST_F (EditorHostThreads, RestoresWhileTheEditorIsOpenAndAfterItClosed)
{
    constexpr int restores = 12;
    juce::MemoryBlock states[2];
    std::vector<float> values[2];
    juce::Random random (7);
    for (int s = 0; s < 2; ++s)
    {
        for (auto* parameter : processor.getParameters())
        {
            parameter->setValueNotifyingHost (random.nextFloat());
            const auto& ranged = *static_cast<juce::RangedAudioParameter*> (parameter);
            values[s].push_back (ranged.convertTo0to1 (ranged.convertFrom0to1 (ranged.getValue())));
        }
        // A running program computer would move on to other patches by itself.
        auto* run = processor.parameters.getParameter ("prgA.run");
        run->setValueNotifyingHost (0.0f);
        values[s][(size_t) run->getParameterIndex()] = 0.0f;
        processor.parameters.state.setProperty ("patchName", "State " + juce::String (s), nullptr);
        processor.getStateInformation (states[s]);
    }

    for (const auto editorOpen : { true, false })
    {
        if (! editorOpen)
            editor.reset();

        std::atomic<int> finished { 0 };
        std::thread host ([&] {
            for (int i = 0; i < restores; ++i)
            {
                std::unique_ptr<juce::MessageManagerLock> hostsLock;
                if (editorOpen)
                    hostsLock = std::make_unique<juce::MessageManagerLock>();
                // The host passes on its program parameter first; the state then says otherwise.
                processor.setCurrentProgram (1 + i);
                processor.setStateInformation (states[i % 2].getData(), (int) states[i % 2].getSize());
            }
            ++finished;
        });
        AudioBlocks audio (processor, 200, finished);
        if (editorOpen)
            runEditorUntil (finished, 2);
        else
            EXPECT_TRUE (pumpUntil ([&] { return finished.load() == 2; })) << "the host thread did not finish";
        host.join();
        ASSERT_TRUE (runPostedMessages());

        const auto& last = values[(restores - 1) % 2];
        const auto& parameters = processor.getParameters();
        int wrong = 0;
        for (int p = 0; p < parameters.size(); ++p)
            wrong += std::abs (parameters[p]->getValue() - last[(size_t) p]) > 1.0e-4f ? 1 : 0;
        EXPECT_EQ (wrong, 0) << (editorOpen ? "editor open" : "editor closed")
                             << ": parameters not as the last restored state holds them";
    }
}
