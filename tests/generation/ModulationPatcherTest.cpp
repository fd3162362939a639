/*
 * Tests ModulationPatcher, which adds modulation cables between the modules named by rack keys,
 * steered by Options such as amount, stackAmount, patchAll and steadyPitch. Each test builds a
 * minimal voice, oscillator into the output and sequencer CV into the oscillator's pitch, runs the
 * patcher with a seeded Random, and inspects only the cables the run added. Added cables are found
 * by comparing endpoints with the cables present before the run. Several seeds per test keep the
 * checks from resting on one random path.
 */
#include "engine/TulvexProcessor.h"
#include "generation/ModulationPatcher.h"
#include "library/LibraryTestSupport.h"
#include "modules/Bridge.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"
#include "modules/WaveformReactor.h"

namespace
{
using tulvex::ModulationPatcher;

class ModulationPatching : public tulvex::test::TemporaryHome
{
protected:
    int index (const juce::String& key) const { return processor.moduleIndexForKey (key); }

    // Runs a patcher over `keys` and returns the cables it added.
    std::vector<tulvex::Cable> patch (const juce::StringArray& keys, ModulationPatcher::Options options, int seed,
                                      int* inserts = nullptr)
    {
        // Snapshot before the run; a cable counts as added only when no earlier cable has the same
        // ends, so cables left in place are not reported.
        const auto before = processor.copyCables();
        juce::Random rng (seed);
        // The fixture's skip set is handed over by pointer and stays empty in every test here.
        ModulationPatcher patcher (processor, rng, keys, options, &skip);
        // run's return value goes back through inserts when the caller asks for it.
        const auto wired = patcher.run();
        if (inserts != nullptr)
            *inserts = wired;

        std::vector<tulvex::Cable> added;
        for (const auto& c : processor.copyCables())
            if (std::none_of (before.begin(), before.end(), [&] (const tulvex::Cable& b) { return b.sameEnds (c); }))
                added.push_back (c);
        return added;
    }

    void startVoice()
    {
        // Clearing first makes each seed start from the same two-cable voice.
        processor.graph.clearCables();
        processor.graph.addCable (
            { index ("osc1"), tulvex::WaveformReactor::finalOut, index ("out"), tulvex::Bridge::in1, -1 });
        processor.graph.addCable (
            { index ("seq"), tulvex::FlightPath::cvA, index ("osc1"), tulvex::WaveformReactor::pitchIn, -1 });
    }

    TulvexProcessor processor;
    std::set<juce::String> skip;
};

TEST_F (ModulationPatching, NoAmountAndNoPatchAllAddsNothing)
{
    for (int seed = 1; seed <= 10; ++seed)
    {
        startVoice();
        ModulationPatcher::Options options;
        options.amount = 0.0f;
        // With amount 0 and patchAll left at its default, not one cable may be added.
        EXPECT_TRUE (patch ({ "seq", "osc1", "envA", "lpgA", "souA", "out" }, options, seed).empty());
    }
}

TEST_F (ModulationPatching, ThreadedGatesOpenAndEffectsAndParadoxesAreNeverThreaded)
{
    auto gates = 0;
    for (int seed = 1; seed <= 20; ++seed)
    {
        startVoice();
        ModulationPatcher::Options options;
        options.amount = 0.0f;
        // patchAll with amount 0 still threads the voice through a gate: exactly one insert is
        // expected, plus an lpgA cable into out.
        options.patchAll = true;
        int inserts = 0;
        const auto added = patch ({ "seq", "osc1", "lpgA", "dlyA", "revA", "pdxA", "out" }, options, seed, &inserts);

        auto gateOut = -1;
        for (const auto& c : added)
        {
            const auto to = processor.moduleKeyForIndex (c.dstModule);
            const auto& input = processor.graph.getModule (c.dstModule)->inputs[(size_t) c.dstPort];
            // Delays, reverbs and paradox modules may still take modulation, but never on an audio
            // input.
            EXPECT_FALSE ((to == "dlyA" || to == "revA" || to == "pdxA") && input.kind == tulvex::PortKind::audio)
                << to;
            if (processor.moduleKeyForIndex (c.srcModule) == "lpgA" && to == "out")
                gateOut = c.srcPort;
        }
        EXPECT_EQ (inserts, 1);
        ASSERT_GE (gateOut, 0);
        // Channel parameters are numbered from 1 while ports count from 0, hence gateOut + 1.
        auto* level = processor.parameters.getParameter ("lpgA" + juce::String (gateOut + 1) + ".level");
        // The threaded gate's level, read in plain units, must be 5.5.
        EXPECT_FLOAT_EQ (level->convertFrom0to1 (level->getValue()), 5.5f);
        ++gates;
    }
    // Reaching 20 means the ASSERT above passed for every seed, since a failed ASSERT leaves the
    // test before the increment.
    EXPECT_EQ (gates, 20);
}

TEST_F (ModulationPatching, SteadyPitchAndStackingLimitsHold)
{
    const juce::StringArray keys { "seq", "osc1", "osc2", "envA", "lpgA", "souA", "fltA", "penA", "out" };
    // Two stack amounts check both limits: at most 2 cables into one modulation jack at 0.5, at
    // most 3 at 0.9.
    for (const auto stack : { 0.5f, 0.9f })
    {
        for (int seed = 1; seed <= 15; ++seed)
        {
            startVoice();
            ModulationPatcher::Options options;
            options.amount = 1.0f;
            options.stackAmount = stack;
            options.patchAll = true;
            options.steadyPitch = true;
            const auto added = patch (keys, options, seed);

            std::map<std::pair<int, int>, int> into;
            for (const auto& c : added)
            {
                const auto& input = processor.graph.getModule (c.dstModule)->inputs[(size_t) c.dstPort];
                const auto name = input.name.toLowerCase();
                // A held random output used as a source is clocked at its own pulse input.
                const auto clocksARandom = processor.moduleKeyForIndex (c.dstModule).startsWith ("sou");
                // Audio inputs and feeds into sou modules are left out; every other added cable
                // counts toward its destination jack's stack.
                if (input.kind != tulvex::PortKind::audio && ! clocksARandom)
                {
                    // With steadyPitch set, nothing may reach a pitch or FM input or drive a gate
                    // input.
                    EXPECT_FALSE (name.contains ("pitch") || name.contains ("fm")
                                  || input.kind == tulvex::PortKind::gate)
                        << processor.moduleKeyForIndex (c.dstModule) << " " << input.name;
                    ++into[{ c.dstModule, c.dstPort }];
                }
            }
            for (const auto& [jack, count] : into)
                EXPECT_LE (count, stack > 0.7f ? 3 : 2);
        }
    }
}

TEST_F (ModulationPatching, AnUntriggeredEnvelopeThatModulatesCycles)
{
    auto cycling = 0;
    for (int seed = 1; seed <= 10; ++seed)
    {
        startVoice();
        for (int ch = 1; ch <= 4; ++ch)
            processor.parameters.getParameter ("envA" + juce::String (ch) + ".mode")->setValueNotifyingHost (0.0f);
        ModulationPatcher::Options options;
        options.amount = 1.0f;
        options.patchAll = true;
        const auto added = patch ({ "osc1", "envA", "lpgA", "out" }, options, seed);

        for (const auto& c : added)
        {
            if (processor.moduleKeyForIndex (c.srcModule) != "envA")
                continue;
            auto* mode = processor.parameters.getParameter ("envA" + juce::String (c.srcPort + 1) + ".mode");
            // Each envelope channel used as a modulation source must have had its mode set to 2.
            EXPECT_EQ ((int) mode->convertFrom0to1 (mode->getValue()), 2);
            ++cycling;
        }
    }
    // At least one envelope cable across ten seeds keeps the check from passing vacuously.
    EXPECT_GT (cycling, 0);
}

} // namespace
