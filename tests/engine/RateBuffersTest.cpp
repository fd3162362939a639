// Delay lines and reverb networks are held only by modules that run: a module gets them when it
// enters the rack (or a cable makes it run) and gives them back when it leaves, never on the
// audio thread.

#include "RackTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

namespace
{

using tulvex::test::AllocationCounter;
using tulvex::test::cableByKeys;

constexpr int block = 512;

// The smallest ring a line shrinks to, and what a released module of each type holds: two
// delay lines, or a pre-delay, eight network lines and four one-sample diffusers.
constexpr size_t minimumRing = 8;
constexpr size_t releasedDelay = 2 * minimumRing;
constexpr size_t releasedReverb = 9 * minimumRing + 4;

// Every module holds its rate buffers exactly while it runs, and a module that does not run
// holds no more than its minimum.
void expectBuffersFollowActivity (const TulvexProcessor& processor)
{
    for (int i = 0; i < processor.graph.getNumModules(); ++i)
    {
        const auto* module = processor.graph.getModule (i);
        const auto active = processor.graph.isActive (i);
        EXPECT_EQ (module->holdsRateBuffers(), active) << module->name;
        if (! active)
        {
            EXPECT_LE (module->rateBufferSamples(), releasedReverb) << module->name;
        }
    }
}

size_t rateSamples (const TulvexProcessor& processor, const char* key)
{
    return processor.graph.getModule (processor.moduleIndexForKey (key))->rateBufferSamples();
}

// Renders blocks of silence with no MIDI, appending each block of every source to its output.
void render (TulvexProcessor& processor, int blocks, std::vector<std::vector<float>*> outputs,
             std::vector<const std::vector<float>*> sources)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        processor.processBlock (buffer, midi);
        for (size_t k = 0; k < outputs.size(); ++k)
            outputs[k]->insert (outputs[k]->end(), sources[k]->begin(), sources[k]->begin() + block);
    }
}

const std::vector<float>& outputOf (const TulvexProcessor& processor, const char* key, int port)
{
    return processor.graph.getModule (processor.moduleIndexForKey (key))->outputs[(size_t) port].buffer;
}

float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    float largest = 0.0f;
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    return largest;
}

float peakOf (const std::vector<float>& x)
{
    float peak = 0.0f;
    for (auto v : x)
        peak = std::max (peak, std::abs (v));
    return peak;
}

TEST (RateBuffers, PrepareSizesOnlyRunningModulesAtEveryRate)
{
    TulvexProcessor processor;
    ASSERT_TRUE (processor.getRackModuleKeys().contains ("dlyA"));
    ASSERT_FALSE (processor.graph.isActive (processor.moduleIndexForKey ("dlyB")));

    // 3 s of echo per line: the smallest power of two at least 8 + 3 x rate.
    const std::pair<double, size_t> rates[] {
        { 44100.0, 262144 }, { 48000.0, 262144 }, { 96000.0, 524288 }, { 192000.0, 1048576 }, { 48000.0, 262144 }
    };
    for (const auto& [rate, lineLength] : rates)
    {
        processor.prepareToPlay (rate, block);
        EXPECT_EQ (rateSamples (processor, "dlyA"), 2 * lineLength) << rate;
        EXPECT_EQ (rateSamples (processor, "dlyB"), releasedDelay) << rate;
        EXPECT_EQ (rateSamples (processor, "revX"), releasedReverb) << rate;
        expectBuffersFollowActivity (processor);
    }

    // Leaving the rack gives the lines back; entering takes them at the prepared rate.
    processor.removeModule ("dlyA");
    EXPECT_EQ (rateSamples (processor, "dlyA"), releasedDelay);
    processor.placeModule ("dlyB", 0);
    EXPECT_EQ (rateSamples (processor, "dlyB"), 2u * 262144u);
    expectBuffersFollowActivity (processor);

    // A cable alone makes an unracked module run, so it holds its buffers too.
    processor.addCable (cableByKeys (processor, "osc20", 0, "revX", 0));
    EXPECT_TRUE (processor.graph.isActive (processor.moduleIndexForKey ("revX")));
    EXPECT_GT (rateSamples (processor, "revX"), 10000u);
    expectBuffersFollowActivity (processor);
}

// A module racked after prepare sounds exactly like its twin racked before it: same input, same
// knobs, the same blocks rendered.
TEST (RateBuffers, ModuleRackedAfterPrepareSoundsLikeOneRackedBefore)
{
    TulvexProcessor processor;
    processor.placeModule ("dlyB", 0);
    processor.placeModule ("revB", 0);
    processor.addCable (cableByKeys (processor, "osc20", 0, "dlyB", 0));
    processor.addCable (cableByKeys (processor, "osc20", 0, "revB", 0));
    processor.prepareToPlay (48000.0, block);

    EXPECT_EQ (rateSamples (processor, "dlyC"), releasedDelay);
    EXPECT_EQ (rateSamples (processor, "revC"), releasedReverb);
    processor.placeModule ("dlyC", 0);
    processor.placeModule ("revC", 0);
    processor.addCable (cableByKeys (processor, "osc20", 0, "dlyC", 0));
    processor.addCable (cableByKeys (processor, "osc20", 0, "revC", 0));
    EXPECT_EQ (rateSamples (processor, "dlyC"), 2u * 262144u);
    EXPECT_EQ (rateSamples (processor, "revC"), rateSamples (processor, "revB"));

    std::vector<float> delayBefore, delayAfter, reverbBefore, reverbAfter;
    render (processor, 94, { &delayBefore, &delayAfter, &reverbBefore, &reverbAfter },
            { &outputOf (processor, "dlyB", 0), &outputOf (processor, "dlyC", 0), &outputOf (processor, "revB", 0),
              &outputOf (processor, "revC", 0) });

    // About 1 s: the first echo (0.3 s) and the reverb tail have arrived.
    ASSERT_GT (peakOf (delayBefore), 0.1f);
    ASSERT_GT (peakOf (reverbBefore), 0.1f);
    EXPECT_LT (largestDifference (delayBefore, delayAfter), 1.0e-6f);
    EXPECT_LT (largestDifference (reverbBefore, reverbAfter), 1.0e-6f);
}

// State loads, undo steps and a cleared rack leave every module holding buffers exactly while it
// runs.
TEST (RateBuffers, StateLoadUndoAndClearRackFollowTheRack)
{
    TulvexProcessor processor;
    processor.prepareToPlay (96000.0, block);

    TulvexProcessor source;
    source.placeModule ("dlyK", 0);
    source.placeModule ("revK", 0);
    source.removeModule ("dlyA");
    juce::MemoryBlock state;
    source.getStateInformation (state);

    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (rateSamples (processor, "dlyK"), 2u * 524288u);
    EXPECT_EQ (rateSamples (processor, "dlyA"), releasedDelay);
    expectBuffersFollowActivity (processor);

    processor.performUndoable ([&] { processor.removeModule ("dlyK"); });
    EXPECT_EQ (rateSamples (processor, "dlyK"), releasedDelay);
    ASSERT_TRUE (processor.stepUndoHistory (-1));
    EXPECT_EQ (rateSamples (processor, "dlyK"), 2u * 524288u);
    expectBuffersFollowActivity (processor);

    processor.clearRack();
    EXPECT_EQ (rateSamples (processor, "dlyK"), releasedDelay);
    EXPECT_EQ (rateSamples (processor, "revK"), releasedReverb);
    expectBuffersFollowActivity (processor);

    // A factory program racks its own modules.
    processor.setCurrentProgram (5);
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    expectBuffersFollowActivity (processor);
}

// Modules enter and leave while another thread renders: that thread never allocates or frees,
// and a module entering mid-stream sounds.
TEST (RateBuffers, RackEditsDuringAudioKeepTheAudioThreadFreeOfAllocation)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, block);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<int64_t> allocations { -1 }, frees { -1 };
    std::atomic<bool> finite { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.ensureSize (256);
        processor.processBlock (buffer, midi); // first block after prepare, not counted

        AllocationCounter counter;
        while (running.load())
        {
            processor.processBlock (buffer, midi);
            if (! std::isfinite (buffer.getMagnitude (0, block)))
                finite.store (false);
            ++blocks;
        }
        allocations.store (counter.allocations());
        frees.store (counter.deallocations());
    });

    const char* keys[] { "dlyD", "revD", "dlyE", "revE", "dlyF", "revF" };
    const auto preparesBefore = processor.graph.getPreparesUnderAudioLock();
    for (int round = 0; round < 12; ++round)
    {
        for (auto* key : keys)
        {
            processor.placeModule (key, 0);
            processor.addCable (cableByKeys (processor, "osc20", 0, key, 0));
        }
        const auto target = blocks.load() + 3;
        while (blocks.load() < target)
            std::this_thread::yield();

        for (auto* key : keys)
            processor.removeModule (key);
        if (round % 4 == 3)
            processor.clearRack();
    }

    // One more entry, held past its first echo.
    processor.placeModule ("dlyD", 0);
    processor.addCable (cableByKeys (processor, "osc20", 0, "dlyD", 0));
    const auto echoTarget = blocks.load() + 60;
    while (blocks.load() < echoTarget)
        std::this_thread::yield();
    running.store (false);
    audio.join();
    const auto echoPeak = peakOf (outputOf (processor, "dlyD", 0));

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_EQ (frees.load(), 0);
    EXPECT_TRUE (finite.load());
    EXPECT_GT (echoPeak, 0.05f);
    EXPECT_EQ (processor.graph.getPreparesUnderAudioLock(), preparesBefore);
    expectBuffersFollowActivity (processor);
}

} // namespace
