/*
 * Tests the generator's rack placement rules: instance keys, per-type limits, flow ranks and the
 * stable sort by them, and first-fit placement in rows of six spaces that keeps the last free
 * space for the output Bridge. It also tests option flags that refuse types, seeded type
 * substitutions, counted cable adding under a stacking limit, and Pulsar divisions and reclocking.
 * Each placement test builds its own RepatchRun and calls resetRack before placing, because
 * tryPlaceModule reads spaceUsed and appends to entries. The fixture tests run against a real
 * TulvexProcessor inside a temporary home.
 */
#include "engine/TulvexProcessor.h"
#include "generation/RackPlacement.h"
#include "library/LibraryTestSupport.h"
#include "modules/Pulsar.h"

#include <gtest/gtest.h>

namespace
{

TEST (RackPlacement, InstanceKeysLimitsAndFlowRanks)
{
    struct KeyCase
    {
        const char* type;
        int n;
        const char* key;
    };
    // Numbered types such as osc add n + 1 even for n = 0, so 11 gives osc12. seq and kbd use the
    // bare type for their first instance and a number after it. mm and atl use letters, so mm with
    // 3 gives mmD. midi and out are always bare, and an unknown or empty type gives an empty key.
    for (const auto& c : { KeyCase { "osc", 0, "osc1" }, KeyCase { "osc", 11, "osc12" }, KeyCase { "seq", 0, "seq" },
                           KeyCase { "seq", 2, "seq3" }, KeyCase { "kbd", 0, "kbd" }, KeyCase { "kbd", 1, "kbd2" },
                           KeyCase { "mm", 3, "mmD" }, KeyCase { "atl", 0, "atlA" }, KeyCase { "midi", 0, "midi" },
                           KeyCase { "out", 0, "out" }, KeyCase { "bogus", 0, "" }, KeyCase { "", 0, "" } })
        EXPECT_EQ (tulvex::instanceKey (c.type, c.n), c.key) << c.type << " " << c.n;

    struct LimitCase
    {
        const char* type;
        int limit;
    };
    // midi and out can appear once; seq, pdx and loop twelve times; osc and prg twenty-four.
    for (const auto& c :
         { LimitCase { "midi", 1 }, LimitCase { "out", 1 }, LimitCase { "seq", 12 }, LimitCase { "pdx", 12 },
           LimitCase { "loop", 12 }, LimitCase { "osc", 24 }, LimitCase { "prg", 24 } })
        EXPECT_EQ (tulvex::maxInstances (c.type), c.limit) << c.type;

    struct RankCase
    {
        const char* key;
        int rank;
    };
    // The rank comes from the type, not the instance: osc7 and osc12 both rank 6. midi comes first
    // at 0, out is late at 22, and prg at 99 sorts after everything.
    for (const auto& c : { RankCase { "rtrB", 21 }, RankCase { "osc7", 6 }, RankCase { "prgA", 99 },
                           RankCase { "midi", 0 }, RankCase { "out", 22 }, RankCase { "envB", 14 },
                           RankCase { "osc12", 6 }, RankCase { "loopA", 19 }, RankCase { "seq3", 2 } })
        EXPECT_EQ (tulvex::flowRank (c.key), c.rank) << c.key;

    std::vector<tulvex::RackEntry> entries { { "out", 0 }, { "envA", 1 }, { "osc2", 2 }, { "envB", 3 }, { "osc1", 4 } };
    // Both osc entries (rank 6) come before the env entries (envB is 14), and out (22) comes last;
    // osc2 stays ahead of osc1 because it was listed first.
    tulvex::sortByFlow (entries);
    juce::StringArray order;
    for (const auto& entry : entries)
        order.add (entry.key);
    EXPECT_EQ (order.joinIntoString (","), "osc2,osc1,envA,envB,out"); // equal ranks keep their order
}

TEST (RackPlacement, TheLastSpaceStaysFreeForTheBridgeAndTwoWideModulesKeepToARow)
{
    tulvex::RepatchRun run;
    // A single six-space row with spaces 0 to 3 taken, so only spaces 4 and 5 are free.
    run.resetRack (6);
    for (int space = 0; space < 4; ++space)
        run.spaceUsed[(size_t) space] = true;
    // A fixed seed, so any draws made during placement repeat from run to run.
    juce::Random rng (1);

    juce::String twoWide ("seq"), oneWide ("env"), output ("out");
    EXPECT_FALSE (tulvex::tryPlaceModule (run, rng, twoWide)); // 2 free: the Bridge needs one
    EXPECT_TRUE (tulvex::tryPlaceModule (run, rng, oneWide));
    // The first env placed gets the key envA and takes the first free space, 4.
    EXPECT_EQ (run.entries.back().key, "envA");
    EXPECT_EQ (run.entries.back().slot, 4);
    juce::String gate ("lpg");
    EXPECT_FALSE (tulvex::tryPlaceModule (run, rng, gate)); // the last space: the Bridge's
    // The Bridge may take the space that was held back for it.
    EXPECT_TRUE (tulvex::tryPlaceModule (run, rng, output));
    EXPECT_EQ (run.entries.back().slot, 5);
    juce::String secondOutput ("out");
    EXPECT_FALSE (tulvex::tryPlaceModule (run, rng, secondOutput)); // one Bridge only

    // A full rack of two-wide modules after a one-wide start: none starts at a row's last space.
    tulvex::RepatchRun full;
    // Four rows of six. The Bridge takes space 0 and env takes space 1, so the rot modules start
    // at space 2.
    full.resetRack (24);
    juce::String bridge ("out"), env ("env");
    ASSERT_TRUE (tulvex::tryPlaceModule (full, rng, bridge));
    ASSERT_TRUE (tulvex::tryPlaceModule (full, rng, env));
    for (int i = 0; i < 12; ++i)
    {
        juce::String type ("rot");
        tulvex::tryPlaceModule (full, rng, type);
    }
    // Counts the occupants of each space, so two modules overlapping push a count above 1.
    std::vector<int> owner (24, 0);
    for (const auto& entry : full.entries)
    {
        const auto width = TulvexProcessor::moduleWidth (entry.key);
        if (width == 2)
        {
            // A two-wide module starting at a row's last space (slot % 6 == 5) would run into the
            // next row.
            EXPECT_NE (entry.slot % 6, 5) << entry.key;
        }
        for (int s = entry.slot; s < entry.slot + width; ++s)
            EXPECT_EQ (++owner[(size_t) s], 1) << "space " << s << " taken twice";
    }
    EXPECT_EQ (full.rackedByType["rot"].size(), 11u); // 2 after the first two spaces, then 3 per row
}

// First fit for a two-wide module offered the last space of a row: it must go on to the next
// row's first space (or be refused), never straddle the row end; the space before the last is
// a row's last legal start.
TEST (RackPlacement, ATwoWideModuleOfferedARowsLastSpaceTakesTheNextRow)
{
    struct Case
    {
        int rackSize;
        std::vector<int> taken; // besides the Bridge at space 0
        const char* type;
        int expectedSpace; // -1: refused
    };
    // Example: in 12 spaces with 0 to 4 taken, seq cannot start at 5 (the row's last space) and
    // goes to 6, while the one-wide env takes 5. In 24 spaces only 17, 18, 19 and 23 are free; 17
    // is a row end, so rot starts at 18. With only 23 free, that space is both a row end and the
    // last, so seq is refused.
    const Case cases[] {
        { 12, { 1, 2, 3, 4 }, "seq", 6 },
        { 12, { 1, 2, 3, 4 }, "env", 5 },
        { 12, { 1, 2, 3 }, "rot", 4 },
        { 6, { 1, 2, 3, 4 }, "seq", -1 },
        { 18, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, "pdx", 12 },
        { 24, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 21, 22, 23 }, "rot", 18 },
        { 24, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22 }, "seq", -1 },
    };
    for (const auto& c : cases)
    {
        tulvex::RepatchRun run;
        run.resetRack (c.rackSize);
        juce::Random rng (3);
        juce::String bridge ("out");
        ASSERT_TRUE (tulvex::tryPlaceModule (run, rng, bridge));
        ASSERT_EQ (run.entries.back().slot, 0);
        // The taken spaces are marked only after the Bridge is placed, so the Bridge still gets
        // space 0.
        for (const auto space : c.taken)
            run.spaceUsed[(size_t) space] = true;

        juce::String type (c.type);
        const auto placed = tulvex::tryPlaceModule (run, rng, type);
        const auto where = juce::String (c.type) + " in " + juce::String (c.rackSize);
        ASSERT_EQ (placed, c.expectedSpace >= 0) << where;
        if (placed)
        {
            EXPECT_EQ (run.entries.back().slot, c.expectedSpace) << where;
        }
    }
}

TEST (RackPlacement, OptionsRefuseTypesAndKeepRackRefusesAll)
{
    struct Case
    {
        const char* type;
        void (*configure) (tulvex::RepatchRun&);
    };
    // allowNoise off refuses sou, melodicDir refuses spc and shf, and allowMidi off refuses midi
    // and kbd. The reverb and delay flags refuse rev and dly, and keepRack refuses even an
    // ordinary env.
    const Case cases[] = {
        { "sou", [] (tulvex::RepatchRun& r) { r.allowNoise = false; } },
        { "spc", [] (tulvex::RepatchRun& r) { r.melodicDir = true; } },
        { "shf", [] (tulvex::RepatchRun& r) { r.melodicDir = true; } },
        { "midi", [] (tulvex::RepatchRun& r) { r.allowMidi = false; } },
        { "kbd", [] (tulvex::RepatchRun& r) { r.allowMidi = false; } },
        { "rev", [] (tulvex::RepatchRun& r) { r.allowReverb = false; } },
        { "dly", [] (tulvex::RepatchRun& r) { r.allowDelay = false; } },
        { "env", [] (tulvex::RepatchRun& r) { r.keepRack = true; } },
    };
    for (const auto& c : cases)
    {
        tulvex::RepatchRun run;
        run.resetRack (24);
        juce::Random rng (2);
        juce::String type (c.type);
        // The default run accepts each type, so the refusal below comes from the configured flag
        // alone.
        EXPECT_TRUE (tulvex::tryPlaceModule (run, rng, type)) << c.type;

        tulvex::RepatchRun refused;
        refused.resetRack (24);
        c.configure (refused);
        juce::String again (c.type);
        EXPECT_FALSE (tulvex::tryPlaceModule (refused, rng, again)) << c.type;
        // A refused placement adds no entry.
        EXPECT_TRUE (refused.entries.empty());
    }
}

TEST (RackPlacement, SubstitutionsFollowTheirDraws)
{
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        tulvex::RepatchRun run;
        run.resetRack (24);
        // twin has the same seed as rng, so its floats replay rng's draws. The expectations assume
        // the first osc placement draws nothing and the second osc's substitution is the next
        // draw.
        juce::Random rng (seed * 7919), twin (seed * 7919);
        juce::String first ("osc");
        ASSERT_TRUE (tulvex::tryPlaceModule (run, rng, first)); // the first osc stays an osc
        EXPECT_EQ (first, "osc");

        const auto x = twin.nextFloat(); // 23 free spaces, 24 in the rack
        juce::String second ("osc");
        tulvex::tryPlaceModule (run, rng, second);
        // tryPlaceModule rewrites the type it is passed. For example, x = 0.1 gives pdx, x = 0.4
        // gives atl, and x = 0.7 keeps osc.
        EXPECT_EQ (second, x < 0.2f ? "pdx" : (x < 0.65f ? "atl" : "osc")) << seed;

        const auto y = twin.nextFloat();
        juce::String filter ("flt");
        tulvex::tryPlaceModule (run, rng, filter);
        // The filter's draw is the next one: y = 0.3 turns flt into cas, and y = 0.6 keeps flt.
        EXPECT_EQ (filter, y < 0.5f ? "cas" : "flt") << seed;
    }
}

// A processor built inside a temporary home. index maps a module key to its module index, and
// cablesInto counts the cables ending at one port of one module.
class RackOperations : public tulvex::test::TemporaryHome
{
protected:
    int index (const char* key) { return processor.moduleIndexForKey (key); }
    int cablesInto (int module, int port)
    {
        int count = 0;
        for (const auto& cable : processor.copyCables())
            count += cable.dstModule == module && cable.dstPort == port ? 1 : 0;
        return count;
    }

    TulvexProcessor processor;
};

TEST_F (RackOperations, StackingLimitsControlInputsButNeverAudioInputs)
{
    processor.graph.clearCables();
    const auto gate = index ("lpgA");
    const auto noise = index ("souA");
    // Port 4 of the gate is a control input and port 0 is an audio input; only control inputs are
    // subject to the stack limit.
    constexpr int cvInput = 4, audioInput = 0;

    struct Case
    {
        bool limitOn;
        float stack;
        int allowed;
    };
    // With the limit on, a stack amount of 0 allows 1 cable, 0.5 allows 2 and 0.8 allows 3. With
    // the limit off, all five offered cables land.
    for (const auto& c :
         { Case { true, 0.0f, 1 }, Case { true, 0.5f, 2 }, Case { true, 0.8f, 3 }, Case { false, 0.0f, 5 } })
    {
        processor.graph.clearCables();
        tulvex::RepatchRun run;
        run.stackLimitOn = c.limitOn;
        run.stackAmount = c.stack;
        for (int output = 3; output <= 7; ++output) // five CV outputs of the noise source
            tulvex::addCableCounted (run, processor, noise, output, gate, cvInput);
        EXPECT_EQ (cablesInto (gate, cvInput), c.allowed) << c.stack;
        // cableCount keeps a per-jack tally that matches the cables actually added.
        EXPECT_EQ ((run.cableCount[{ gate, cvInput }]), c.allowed);

        for (const auto* osc : { "osc1", "osc2", "osc3", "osc4" })
            EXPECT_TRUE (tulvex::addCableCounted (run, processor, index (osc), 0, gate, audioInput));
        EXPECT_EQ (cablesInto (gate, audioInput), 4);
    }

    // A cable the engine refuses (audio into a control input) is not counted.
    tulvex::RepatchRun run;
    // A new run, so any count found here could only come from this refused cable.
    EXPECT_FALSE (tulvex::addCableCounted (run, processor, index ("osc1"), 0, gate, cvInput));
    EXPECT_EQ (run.cableCount.count ({ gate, cvInput }), 0u);
}

TEST_F (RackOperations, PulsarDivisionsAndReclocking)
{
    tulvex::RepatchRun run;
    run.pulsarKey = "penA";
    auto* division = processor.parameters.getParameter ("penA.divA");
    const auto before = division->getValue();
    // A division outside the allowed set leaves the parameter's normalised value untouched.
    tulvex::setPulsarDivision (run, processor.parameters, ".divA", 10); // not in the set
    EXPECT_EQ (division->getValue(), before);
    tulvex::setPulsarDivision (run, processor.parameters, ".divA", 12); // ninth entry: (8 + 0.25) x 10 / 16
    // Compares the raw parameter value, so the expected number is the division itself, not its
    // normalised form.
    EXPECT_NEAR (processor.parameters.getRawParameterValue ("penA.divA")->load(), 5.15625f, 1.0e-4f);

    // envA's first trigger is clocked by a noise output; the Pulsar takes over and gets that
    // source on its ratchet input, its own clock left alone.
    processor.graph.clearCables();
    const auto env = index ("envA"), pulsar = index ("penA"), noise = index ("souA");
    ASSERT_TRUE (processor.graph.addCable ({ noise, 5, env, 0, -1 }));
    // Sets up the run as if one Pulsar were racked, clock group 2 held jack envA1, and one cable
    // fed env input 0.
    run.rackedByType["pen"] = { 0 };
    run.clockJacks = { { 2, "envA1" } };
    run.cableCount[{ env, 0 }] = 1;

    tulvex::clockFromPulsar (run, processor, 2, 0, 1, true);
    const auto cables = processor.copyCables();
    // The direct noise-to-env cable is gone. The noise now feeds the Pulsar's ratchet input, and
    // the Pulsar's divA output clocks env.
    ASSERT_EQ (cables.size(), 2u);
    EXPECT_TRUE (cables[0].sameEnds ({ noise, 5, pulsar, tulvex::Pulsar::ratIn, -1 }));
    EXPECT_TRUE (cables[1].sameEnds ({ pulsar, tulvex::Pulsar::divAOut, env, 0, -1 }));
    // One cable into env input 0 was swapped for another, so its count stays 1.
    EXPECT_EQ ((run.cableCount[{ env, 0 }]), 1);
    EXPECT_EQ (run.clockGroupsDone.count (2), 1u);
    // poolIndexOf maps a rackedByType position to a module index, gives -1 past the end of the
    // pool, and still resolves out although rackedByType has no out entry.
    EXPECT_EQ (tulvex::poolIndexOf (run, processor, "pen", 0), pulsar);
    EXPECT_EQ (tulvex::poolIndexOf (run, processor, "pen", 1), -1);
    EXPECT_EQ (tulvex::poolIndexOf (run, processor, "out", 0), processor.moduleIndexForKey ("out"));
}

} // namespace
