/*
 * Tests the processor's patch edits through the shared rack test helpers: adding, moving,
 * recolouring and removing cables, removing modules and clearing the rack. Each edit is judged on
 * four things: the engine's cable list, the number of state-change and rack-change notifications
 * that CallbackCounter records, the edit's own result where it returns one, and
 * expectTreeMirrorsEngine. The clear tests also run audio through processBlock. They show that a
 * cleared module starts from silence when it comes back, and that the Flight Computers step
 * exactly as in a new processor.
 */
#include "engine/RackTestSupport.h"
#include "modules/MemoryCore.h"

#include "modules/FlightComputer.h"

#include <algorithm>
#include <cmath>

namespace tulvex::test
{
namespace
{

// Each step is one edit on the same processor, in order. Afterwards the cables (by keys), the
// two notifications and the edit's result are checked, and the tree must mirror the engine.
TEST (PatchEdits, EveryEditKeepsTheTreeEqualToTheEngine)
{
    TulvexProcessor processor;
    // The starter cables are laid, then cleared with the graph's edit lock held and written back
    // to the state. So the first step starts from no cables in both the engine and the tree.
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
    // Asks the helper for the colour slot of a cable between these ends. The step that adds with
    // -1 uses it to know which colour to expect.
    const auto autoColour = [&] (const char* s, int sp, const char* d, int dp) {
        return cableColourSlot (cableByKeys (p, s, sp, d, dp));
    };
    // Always reports true; whether the add took effect is judged from the cable list and the
    // notification count instead.
    const auto add = [&] (const char* s, int sp, const char* d, int dp, int colour) {
        processor.addCable (cableByKeys (p, s, sp, d, dp, colour));
        return true;
    };

    // stateChanges and rackChanges are the notification counts expected from the edit alone. No
    // cable edit here changes the rack, so rackChanges stays 0, and result is compared with the
    // edit's return value.
    struct Step
    {
        const char* name;
        std::function<bool()> edit; // the edit's own result where it has one, else true
        std::vector<CableRow> cables;
        int stateChanges;
        int rackChanges = 0;
        bool result = true;
    };

    // Computed before any step runs; the second step expects the automatic pick to give this same
    // colour with one cable already in place.
    const CableRow osc2In1 { "osc2", 0, "lpgA", 0, autoColour ("osc2", 0, "lpgA", 0) };
    // Refused adds leave the cables as they were and send no notification: a duplicate, audio into
    // a cv input, and a port number the module does not have. Refused moves also return false.
    const std::vector<Step> steps {
        { "add with a colour", [&] { return add ("osc1", 0, "lpgA", 0, 2); }, { { "osc1", 0, "lpgA", 0, 2 } }, 1 },
        { "add a second cable into the same input, automatic colour",
          [&] { return add ("osc2", 0, "lpgA", 0, -1); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 },
          1 },
        { "add a duplicate",
          [&] { return add ("osc1", 0, "lpgA", 0, 4); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 },
          0 },
        { "add audio into a cv input",
          [&] { return add ("osc1", 0, "lpgA", 4, 0); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 },
          0 },
        { "add to a port that does not exist",
          [&] { return add ("osc1", 9, "lpgA", 0, 0); },
          { { "osc1", 0, "lpgA", 0, 2 }, osc2In1 },
          0 },
        { "right-click the input: only the newer cable goes",
          [&] {
              // The third argument selects the input side: of the two cables into lpgA input 0,
              // the one added later is removed.
              processor.removeLatestCableAtPort (lpgA, 0, true);
              return true;
          },
          { { "osc1", 0, "lpgA", 0, 2 } },
          1 },
        { "right-click a jack without cables still rewrites and notifies",
          [&] {
              // Port 3 has no cable, yet the step expects one state change.
              processor.removeLatestCableAtPort (lpgA, 3, true);
              return true;
          },
          { { "osc1", 0, "lpgA", 0, 2 } },
          1 },
        { "move to another input keeps place and colour",
          [&] {
              // The cable keeps colour 2 and its place in the list; only its input moves from 0 to
              // 1.
              return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 0), cableByKeys (p, "osc1", 0, "lpgA", 1));
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          1 },
        { "move onto its own ends counts as accepted",
          [&] {
              // Moving a cable onto the ends it already has returns true and still sends one state
              // change.
              return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 1), cableByKeys (p, "osc1", 0, "lpgA", 1));
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          1 },
        { "move a cable that is not there",
          [&] {
              // osc3 has no cable to lpgA, so the move returns false and nothing is sent.
              return processor.moveCable (cableByKeys (p, "osc3", 0, "lpgA", 1), cableByKeys (p, "osc3", 0, "lpgA", 2));
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          0,
          0,
          false },
        { "move onto an audio-to-cv pair",
          [&] {
              // Port 5 is refused as a cv input for an audio output, as port 4 was for the add, so
              // the cable stays on input 1.
              return processor.moveCable (cableByKeys (p, "osc1", 0, "lpgA", 1), cableByKeys (p, "osc1", 0, "lpgA", 5));
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          0,
          0,
          false },
        { "colour 6 is out of range",
          [&] {
              // By these steps the valid colours run from 0 to 5. 6 and -1 are ignored, and so is
              // the colour the cable already shows; only 5 causes a change.
              processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 6);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          0 },
        { "negative colour",
          [&] {
              processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), -1);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          0 },
        { "the colour it already shows",
          [&] {
              processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 2);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 2 } },
          0 },
        { "a new colour",
          [&] {
              processor.setCableColour (cableByKeys (p, "osc1", 0, "lpgA", 1), 5);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 5 } },
          1 },
        { "colour of a cable that is not there",
          [&] {
              // A colour change for a missing cable is ignored without a notification.
              processor.setCableColour (cableByKeys (p, "osc3", 0, "lpgA", 1), 1);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 5 } },
          0 },
        { "output side: the newest cable from the jack goes",
          [&] {
              // Three notifications in this step: one for each add and one for the removal.
              add ("osc1", 0, "out", 0, 1);
              add ("osc1", 0, "revA", 0, 3);
              // false selects the output side: of the cables leaving osc1 port 0, the one to revA,
              // added last, is removed. The older cables to lpgA and out stay.
              processor.removeLatestCableAtPort (osc1, 0, false);
              return true;
          },
          { { "osc1", 0, "lpgA", 1, 5 }, { "osc1", 0, "out", 0, 1 } },
          3 },
        { "remove (the colour takes no part)",
          [&] {
              // Matching ignores colour: colour 0 here still finds the cable showing colour 5.
              processor.removeCable (cableByKeys (p, "osc1", 0, "lpgA", 1, 0));
              return true;
          },
          { { "osc1", 0, "out", 0, 1 } },
          1 },
        { "remove what is not there",
          [&] {
              // The same cable again, now gone: no change and no notification.
              processor.removeCable (cableByKeys (p, "osc1", 0, "lpgA", 1));
              return true;
          },
          { { "osc1", 0, "out", 0, 1 } },
          0 },
    };

    // The counters are reset before each edit, so they hold that step's notifications alone. The
    // steps share one processor, so each expected cable list is the result of all the earlier
    // steps.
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
    // atlA is not in the rack, so removing it changes neither the cables (including the one from
    // atlA itself) nor the rack, and sends nothing.
    processor.removeModule ("atlA");
    EXPECT_EQ (engineCables (processor), before);
    EXPECT_EQ (cabinetModules (processor), rackBefore);
    EXPECT_EQ (callbacks.stateChanges + callbacks.rackChanges, 0);

    processor.removeModule ("lpgA");
    auto expected = before;
    // The expected list drops every cable with lpgA at either end and keeps the others in their
    // order.
    expected.erase (
        std::remove_if (expected.begin(), expected.end(),
                        [] (const CableRow& c) { return std::get<0> (c) == "lpgA" || std::get<2> (c) == "lpgA"; }),
        expected.end());
    // Makes sure the default cabling used lpgA at all, so the removal is really exercised.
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
    // Removing the module and placing it back at slot 2 must not reset its parameter.
    processor.removeModule ("osc2");
    processor.placeModule ("osc2", 2);
    EXPECT_EQ (plainValue (processor, "osc2.coarse"), coarse);
}

TEST (PatchEdits, ClearRackLeavesTranslatorAndBridgeAtDefaults)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    processor.setRackSize (12);
    // loop[3] is given recorded events, so the clear can be seen to erase them and zero its count.
    processor.modulePointers.loop[3]->setEventsFromText ("0:1.0000:1,480:0.0000:0,");

    auto* attack = processor.parameters.getParameter ("envA1.attack");
    ASSERT_NE (attack, nullptr);
    // Moved to the far side of its default, so the default check below cannot pass by chance.
    attack->setValueNotifyingHost (attack->getDefaultValue() > 0.5f ? 0.1f : 0.9f);

    CallbackCounter callbacks (processor);
    // One clear must drop every cable, leave only midi and out at slots 0 and 1, keep the rack
    // size of 12, empty the looper, and send exactly one notification of each kind.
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

    // Every parameter, not only the one moved, must be back at its default; a module's activity
    // then matches being always active or still racked.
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

// Clearing while audio runs never re-prepares a module under the audio lock (the audio thread
// would wait for the whole pool), yet a module that leaves the patch starts from silence when it
// comes back: a reverb still ringing at the clear is silent once it is cabled again.
TEST (PatchEdits, ClearRackResetsIdleModulesOutsideTheAudioLock)
{
    constexpr int block = 512;
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, block);

    const auto reverb = processor.moduleIndexForKey ("revA");
    // Largest absolute sample in the reverb's output port buffers, as the last render left them.
    const auto peakOfReverb = [&] {
        float peak = 0.0f;
        for (const auto& port : processor.graph.getModule (reverb)->outputs)
            for (auto x : port.buffer)
                peak = std::max (peak, std::abs (x));
        return peak;
    };
    // The note is added at the start of the first block only; later blocks run with no MIDI.
    const auto render = [&] (int blocks, const juce::MidiMessage* message) {
        juce::AudioBuffer<float> buffer (2, block);
        for (int i = 0; i < blocks; ++i)
        {
            juce::MidiBuffer midi;
            if (message != nullptr && i == 0)
                midi.addEvent (*message, 0);
            processor.processBlock (buffer, midi);
        }
    };

    // The default patch sends the voice into the reverb.
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 110);
    render (20, &note);
    // Guards that the reverb really rings before the clear; otherwise the silence check below
    // would prove nothing.
    ASSERT_GT (peakOfReverb(), 1.0e-3f);

    const auto preparesBefore = processor.graph.getPreparesUnderAudioLock();
    processor.clearRack();
    // The count of prepares done while holding the audio lock must not grow across the clear.
    EXPECT_EQ (processor.graph.getPreparesUnderAudioLock(), preparesBefore);

    // The reverb is racked again, cabled to out inputs 2 and 3, and given four blocks with no
    // note, so any tail left from before the clear would show in the peak.
    processor.placeModule ("revA", 2);
    processor.addCable (cableByKeys (processor, "revA", 0, "out", 2));
    processor.addCable (cableByKeys (processor, "revA", 1, "out", 3));
    render (4, nullptr);
    EXPECT_LT (peakOfReverb(), 1.0e-6f);
}

// The always-active Flight Computers restart too: after a clear, a computer that had been
// stepping in random order steps exactly as one in a fresh processor does (same slots, at the
// same blocks).
TEST (PatchEdits, ClearRackRestartsTheFlightComputers)
{
    constexpr int block = 64, blocks = 2000;
    // Runs Flight Computer A at the given rate and, for each block in which slotChangeCount moved,
    // records the block number and the slot shown at that moment.
    const auto stepThrough = [] (TulvexProcessor& processor, float rate) {
        setPlainValue (processor, "prgA.run", 1.0f);
        setPlainValue (processor, "prgA.rate", rate);
        setPlainValue (processor, "prgA.order", 2.0f);

        std::vector<std::pair<int, int>> changes; // block, slot
        auto* computer = processor.modulePointers.prg[0];
        auto count = computer->slotChangeCount.load();
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (int i = 0; i < blocks; ++i)
        {
            processor.processBlock (buffer, midi);
            if (computer->slotChangeCount.load() != count)
            {
                count = computer->slotChangeCount.load();
                changes.emplace_back (i, computer->slotDisplay.load());
            }
        }
        return changes;
    };

    TulvexProcessor fresh;
    fresh.prepareToPlay (48000.0, block);
    const auto expected = stepThrough (fresh, 4.0f);
    // At least eight changes are required, so the comparison covers more than one or two slot
    // picks.
    ASSERT_GE (expected.size(), 8u);
    // 4 steps a second from phase 0: the first at sample 12000, in block 187.
    EXPECT_EQ (expected.front().first, 187);

    TulvexProcessor cleared;
    cleared.prepareToPlay (48000.0, block);
    stepThrough (cleared, 3.3f); // leaves the clock mid-cycle, at another slot and random state
    cleared.clearRack();

    // The whole list must match, blocks and slots alike, so the clear must restart both the clock
    // phase and the random order.
    EXPECT_EQ (stepThrough (cleared, 4.0f), expected);
}

} // namespace
} // namespace tulvex::test
