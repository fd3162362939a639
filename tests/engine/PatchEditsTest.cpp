#include "engine/RackTestSupport.h"
#include "modules/MemoryCore.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tulvex::test
{
namespace
{

// Each step is one edit on the same processor, in order. Afterwards the cables (by keys), the
// two notifications and the edit's result are checked, and the tree must mirror the engine.
TEST (PatchEdits, EveryEditKeepsTheTreeEqualToTheEngine)
{
    TulvexProcessor processor;
    processor.initStarterCables (0);
    {
        const juce::ScopedLock edit (processor.graph.editLock);
        processor.graph.setCables ({});
    }
    processor.writeCablesToState();
    CallbackCounter callbacks (processor);
    const auto& p = processor;

    const auto osc1 = p.moduleIndexForKey ("osc1");
    const auto lpgA = p.moduleIndexForKey ("lpgA");
    const auto autoColour = [&] (const char* s, int sp, const char* d, int dp) {
        return cableColourSlot (cableByKeys (p, s, sp, d, dp));
    };
    const auto add = [&] (const char* s, int sp, const char* d, int dp, int colour) {
        processor.addCable (cableByKeys (p, s, sp, d, dp, colour));
        return true;
    };

    struct Step
    {
        const char* name;
        std::function<bool()> edit; // the edit's own result where it has one, else true
        std::vector<CableRow> cables;
        int stateChanges;
        int rackChanges = 0;
        bool result = true;
    };

    const CableRow osc2In1 { "osc2", 0, "lpgA", 0, autoColour ("osc2", 0, "lpgA", 0) };
    const std::vector<Step> steps {
        { "add with a colour", [&] { return add ("osc1", 0, "lpgA", 0, 2); }, { { "osc1", 0, "lpgA", 0, 2 } }, 1 },
        { "add a second cable into the same input, automatic colour", [&] { return add ("osc2", 0, "lpgA", 0, -1); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 }, 1 },
        { "add a duplicate", [&] { return add ("osc1", 0, "lpgA", 0, 4); }, { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 }, 0 },
        { "add audio into a cv input", [&] { return add ("osc1", 0, "lpgA", 4, 0); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 }, 0 },
        { "add to a port that does not exist", [&] { return add ("osc1", 9, "lpgA", 0, 0); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 }, 0 },
        { "right-click the input: only the newer cable goes", [&] { processor.removeLatestCableAtPort (lpgA, 0, true); return true; },
          { { "osc1", 0, "lpgA", 0, 2 } }, 1 },
        { "right-click a jack without cables still rewrites and notifies",
          [&] { processor.removeLatestCableAtPort (lpgA, 3, true); return true; }, { { "osc1", 0, "lpgA", 0, 2 } }, 1 },
        { "move to another input keeps place and colour",
          [&] { return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 0), cableByKeys (p, "osc1", 0, "lpgA", 1)); },
          { { "osc1", 0, "lpgA", 1, 2 } }, 1 },
        { "move onto its own ends counts as accepted",
          [&] { return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 1), cableByKeys (p, "osc1", 0, "lpgA", 1)); },
          { { "osc1", 0, "lpgA", 1, 2 } }, 1 },
        { "move a cable that is not there",
          [&] { return processor.moveCable (cableByKeys (p, "osc3", 0, "lpgA", 1), cableByKeys (p, "osc3", 0, "lpgA", 2)); },
          { { "osc1", 0, "lpgA", 1, 2 } }, 0, 0, false },
        { "move onto an audio-to-cv pair",
          [&] { return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 1), cableByKeys (p, "osc1", 0, "lpgA", 5)); },
          { { "osc1", 0, "lpgA", 1, 2 } }, 0, 0, false },
        { "colour 6 is out of range", [&] { processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 6); return true; },
          { { "osc1", 0, "lpgA", 1, 2 } }, 0 },
        { "negative colour", [&] { processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), -1); return true; },
          { { "osc1", 0, "lpgA", 1, 2 } }, 0 },
        { "the colour it already shows", [&] { processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 2); return true; },
          { { "osc1", 0, "lpgA", 1, 2 } }, 0 },
        { "a new colour", [&] { processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 5); return true; },
          { { "osc1", 0, "lpgA", 1, 5 } }, 1 },
        { "colour of a cable that is not there", [&] { processor.setCableColour (cableByKeys (p, "osc3", 0, "lpgA", 1), 1); return true; },
          { { "osc1", 0, "lpgA", 1, 5 } }, 0 },
        { "output side: the newest cable from the jack goes",
          [&] {
              add ("osc1", 0, "out", 0, 1);
              add ("osc1", 0, "revA", 0, 3);
              processor.removeLatestCableAtPort (osc1, 0, false);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 5 }, { "osc1", 0, "out", 0, 1 } }, 3 },
        { "remove (the colour takes no part)", [&] { processor.removeCable (cableByKeys (p, "osc1", 0, "lpgA", 1, 0)); return true; },
          { { "osc1", 0, "out", 0, 1 } }, 1 },
        { "remove what is not there", [&] { processor.removeCable (cableByKeys (p, "osc1", 0, "lpgA", 1)); return true; },
          { { "osc1", 0, "out", 0, 1 } }, 0 },
    };

    for (const auto& step : steps)
    {
        callbacks.reset();
        EXPECT_EQ (step.edit(), step.result) << step.name;
        EXPECT_EQ (engineCables (processor), step.cables) << step.name;
        EXPECT_EQ (callbacks.stateChanges, step.stateChanges) << step.name;
        EXPECT_EQ (callbacks.rackChanges, step.rackChanges) << step.name;
        expectTreeMirrorsEngine (processor, step.name);
    }
}

TEST (PatchEdits, RemovingAModuleTakesItsCablesAlong)
{
    TulvexProcessor processor;
    CallbackCounter callbacks (processor);
    const auto& p = processor;

    // The default rack and cabling, plus a cable from a module that is not racked.
    processor.addCable (cableByKeys (p, "atlA", 0, "out", 1, 4));
    const auto before = engineCables (processor);
    const auto rackBefore = cabinetModules (processor);

    callbacks.reset();
    processor.removeModule ("atlA");
    EXPECT_EQ (engineCables (processor), before);
    EXPECT_EQ (cabinetModules (processor), rackBefore);
    EXPECT_EQ (callbacks.stateChanges + callbacks.rackChanges, 0);

    processor.removeModule ("lpgA");
    auto expected = before;
    expected.erase (std::remove_if (expected.begin(), expected.end(),
                                    [] (const CableRow& c) { return std::get<0> (c) == "lpgA" || std::get<2> (c) == "lpgA"; }),
                    expected.end());
    ASSERT_LT (expected.size(), before.size());
    EXPECT_EQ (engineCables (processor), expected); // the rest keep their order and colours
    EXPECT_FALSE (processor.getRackModuleKeys().contains ("lpgA"));
    EXPECT_FALSE (processor.graph.isInRack (processor.moduleIndexForKey ("lpgA")));
    EXPECT_EQ (callbacks.stateChanges, 1);
    EXPECT_EQ (callbacks.rackChanges, 1);
    expectTreeMirrorsEngine (processor);

    // Its knobs keep their values for when it comes back.
    setPlainValue (processor, "osc2.coarse", 880.0f);
    const auto coarse = plainValue (processor, "osc2.coarse");
    processor.removeModule ("osc2");
    processor.placeModule ("osc2", 2);
    EXPECT_EQ (plainValue (processor, "osc2.coarse"), coarse);
}

TEST (PatchEdits, ClearRackLeavesTranslatorAndBridgeAtDefaults)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setRackSize (12);
    processor.modulePointers.loop[3]->setEventsFromText ("0:1.0000:1,480:0.0000:0,");

    auto* attack = processor.parameters.getParameter ("envA1.attack");
    ASSERT_NE (attack, nullptr);
    attack->setValueNotifyingHost (attack->getDefaultValue() > 0.5f ? 0.1f : 0.9f);

    CallbackCounter callbacks (processor);
    processor.clearRack();

    EXPECT_TRUE (processor.graph.getCables().empty());
    EXPECT_EQ (processor.parameters.state.getChildWithName ("CABLES").getNumChildren(), 0);
    EXPECT_EQ (cabinetModules (processor), "midi,out");
    EXPECT_EQ (placedRack (processor), "midi@0,out@1");
    EXPECT_EQ (processor.getRackSize(), 12);
    EXPECT_TRUE (processor.modulePointers.loop[3]->eventsToText().isEmpty());
    EXPECT_EQ (processor.modulePointers.loop[3]->recordedCount.load(), 0);
    EXPECT_EQ (callbacks.stateChanges, 1);
    EXPECT_EQ (callbacks.rackChanges, 1);
    expectTreeMirrorsEngine (processor);

    for (auto* parameter : processor.getParameters())
    {
        const auto* ranged = static_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-6f) << ranged->getParameterID();
    }

    // Only the always-active modules still run.
    for (int i = 0; i < processor.graph.getNumModules(); ++i)
        ASSERT_EQ (processor.graph.isActive (i), processor.graph.isAlwaysActive (i) || processor.graph.isInRack (i))
            << processor.moduleKeyForIndex (i);
}

// The audio thread keeps rendering while the rack is cleared: module state is reset outside the
// audio lock. A large maximum block size makes a re-prepare of the pool (what must not happen
// under the lock) take milliseconds, while the rendered blocks stay short.
TEST (PatchEdits, ClearRackDoesNotStallARunningAudioThread)
{
    using Clock = std::chrono::steady_clock;
    constexpr int maxBlock = 8192, block = 64, clears = 3;

    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, maxBlock);
    const auto t0 = Clock::now();
    processor.prepareToPlay (48000.0, maxBlock);
    const auto rePrepare = Clock::now() - t0;

    struct Span
    {
        Clock::time_point start, end;
    };
    std::vector<Span> blocks (1 << 20);
    std::atomic<size_t> blockCount { 0 };
    std::atomic<bool> running { true };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t i = 0; running.load() && i < blocks.size(); ++i)
        {
            blocks[i].start = Clock::now();
            processor.processBlock (buffer, midi);
            blocks[i].end = Clock::now();
            blockCount.store (i + 1);
        }
    });

    std::vector<Span> clearSpans;
    for (int i = 0; i < clears; ++i)
    {
        processor.setStarterRack (0);
        processor.initStarterCables (0);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

        const auto start = Clock::now();
        processor.clearRack();
        clearSpans.push_back ({ start, Clock::now() });
    }
    running.store (false);
    audio.join();

    // Per clear: the longest block that overlapped it. One clear without a stall is enough to
    // show that clearing does not hold the audio lock for the reset; a stalling one stalls every
    // time, and the best of three keeps scheduler hiccups out of the result.
    auto best = Clock::duration::max();
    int blocksWithin = 0;
    for (const auto& clear : clearSpans)
    {
        auto longest = Clock::duration::zero();
        for (size_t i = 0; i < blockCount.load(); ++i)
        {
            const auto& b = blocks[i];
            if (b.end > clear.start && b.start < clear.end)
                longest = std::max (longest, b.end - b.start);
            if (b.start >= clear.start && b.end <= clear.end)
                ++blocksWithin;
        }
        best = std::min (best, longest);
    }

    const auto microseconds = [] (Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds> (d).count(); };
    EXPECT_GT (blocksWithin, 0);
    EXPECT_LT (best, rePrepare / 2) << "longest block " << microseconds (best) << " us, a re-prepare takes "
                                    << microseconds (rePrepare) << " us";
}

} // namespace
} // namespace tulvex::test
