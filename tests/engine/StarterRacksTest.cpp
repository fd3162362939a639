/*
 * Checks the starter racks and their cabling. setStarterRack places a type's modules in the
 * cabinet, and initStarterCables replaces the engine's cables with that type's list. Each test
 * compares three things against literal expectations: the engine's cables, the cables mirrored in
 * the state tree, and the placed modules, all written as module keys and port numbers. Expected
 * colours come from cableColourSlot, the same function that colours cables by their two ends, so
 * the tables pin only the ends.
 */
#include "engine/RackTestSupport.h"

namespace tulvex::test
{
namespace
{

// Builds the default cabling as CableRow values (source key, source port, destination key,
// destination port, colour). Each colour is read from the processor's matching cable, so a row
// checks only its ends and order.
const std::vector<CableRow> expectedDefaultCables (TulvexProcessor& processor)
{
    const struct
    {
        const char* source;
        int sourcePort;
        const char* dest;
        int destPort;
    } rows[] {
        { "midi", 0, "osc1", 0 }, { "midi", 1, "envA", 0 }, { "envA", 0, "lpgA", 4 }, { "osc1", 0, "lpgA", 0 },
        { "lpgA", 0, "out", 0 },  { "lpgA", 0, "revA", 0 }, { "revA", 0, "out", 2 },  { "revA", 1, "out", 3 },
    };

    std::vector<CableRow> cables;
    for (const auto& r : rows)
        cables.emplace_back (r.source, r.sourcePort, r.dest, r.destPort,
                             cableColourSlot (cableByKeys (processor, r.source, r.sourcePort, r.dest, r.destPort)));
    return cables;
}

TEST (StarterRacks, NewProcessorHasTheDefaultCablesInTheDefaultRack)
{
    TulvexProcessor processor;

    const auto expected = expectedDefaultCables (processor);
    EXPECT_EQ (engineCables (processor), expected);
    EXPECT_EQ (treeCables (processor.parameters.state), expected);
    // The automatic colours all fall in slots 0 to 5.
    for (const auto& cable : processor.graph.getCables())
        EXPECT_TRUE (cable.colourSlot >= 0 && cable.colourSlot <= 5);

    EXPECT_EQ (cabinetModules (processor), tulvex::defaultRackModules);
    expectTreeMirrorsEngine (processor);
}

TEST (StarterRacks, EachTypeGivesItsRackAndItsCabling)
{
    // The cables field is the exact count after initStarterCables. Placed lists key@position in
    // cabinet order. In firstCable, the colour -1 is never compared, only the four ends.
    struct Case
    {
        int type;
        size_t cables;
        const char* placed; // in any rack of 11 or more spaces
        CableRow firstCable;
    };

    const Case cases[] {
        { 0, 10, "midi@0,kbd@1,osc1@3,envA@4,lpgA@5,revA@6,out@7", { "midi", 0, "osc1", 0, -1 } },
        { 1, 13, "midi@0,seq@1,osc1@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", { "seq", 0, "osc1", 0, -1 } },
        { 2, 13, "osc1@0,osc2@1,envA@2,lpgA@3,fltA@4,souA@5,revA@6,out@7", { "envA", 0, "lpgA", 4, -1 } },
        { 3, 18, "souA@0,osc1@1,seq@2,envA@4,lpgA@5,fltA@6,dlyA@7,revA@8,out@9", { "souA", 0, "fltA", 0, -1 } },
        { 4, 13, "midi@0,rotA@1,osc1@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8", { "rotA", 0, "osc1", 0, -1 } },
        { 5, 16, "midi@0,kbd@1,osc1@3,souA@4,spcA@6,envA@5,lpgA@8,revA@9,out@10", { "midi", 0, "osc1", 0, -1 } },
        { 6, 19, "midi@0,penA@1,seq@2,osc1@4,osc2@5,envA@6,lpgA@7,dlyA@8,revA@9,out@10", { "penA", 0, "seq", 0, -1 } },
    };

    // One processor goes through every type in turn, so each type must fully replace the previous
    // type's rack and cables. The 11-space and 24-space racks must give the same positions.
    for (const auto rackSize : { 11, 24 })
    {
        TulvexProcessor processor;
        processor.setRackSize (rackSize);
        CallbackCounter callbacks (processor);

        for (const auto& c : cases)
        {
            callbacks.reset();
            processor.setStarterRack (c.type);
            processor.initStarterCables (c.type);
            // The two calls together raise exactly one rack change and one state change, not one
            // for each module or cable.
            EXPECT_EQ (callbacks.rackChanges, 1) << c.type;
            EXPECT_EQ (callbacks.stateChanges, 1) << c.type;

            // Every built-in cable joins matching jacks, so none is refused.
            const auto cables = engineCables (processor);
            ASSERT_EQ (cables.size(), c.cables) << c.type;
            const auto& [sk, sp, dk, dp, colour] = cables.front();
            // Only the ends of the first cable are compared; its colour is checked in the loop
            // below.
            EXPECT_EQ (std::tie (sk, sp, dk, dp), std::tie (std::get<0> (c.firstCable), std::get<1> (c.firstCable),
                                                            std::get<2> (c.firstCable), std::get<3> (c.firstCable)))
                << c.type;

            // Automatic colours, computed from the pool indices.
            for (const auto& cable : processor.graph.getCables())
                EXPECT_EQ (cable.colourSlot,
                           cableColourSlot ({ cable.srcModule, cable.srcPort, cable.dstModule, cable.dstPort, -1 }))
                    << c.type;

            EXPECT_EQ (placedRack (processor), c.placed) << c.type << " in " << rackSize;
            expectTreeMirrorsEngine (processor, "type " + std::to_string (c.type));
        }
    }
}

TEST (StarterRacks, SharedCablesFollowTheirSource)
{
    TulvexProcessor processor;

    // Type 0 ends with cables 3 to 8 of the default cabling; type 4 with cables 3 to 13 of type 1.
    processor.initStarterCables (0);
    const auto type0 = engineCables (processor);
    const auto defaults = expectedDefaultCables (processor);
    // From its fifth cable on, type 0 equals the default list from its third row on.
    EXPECT_TRUE (std::equal (type0.begin() + 4, type0.end(), defaults.begin() + 2, defaults.end()));

    processor.initStarterCables (1);
    const auto type1 = engineCables (processor);
    processor.initStarterCables (4);
    const auto type4 = engineCables (processor);
    // Type 4 equals type 1 from the third cable on, and its second cable starts at rotA.
    EXPECT_TRUE (std::equal (type4.begin() + 2, type4.end(), type1.begin() + 2, type1.end()));
    EXPECT_EQ (std::get<0> (type4[1]), "rotA");
}

TEST (StarterRacks, TwoCablesIntoOneInputAreSummed)
{
    TulvexProcessor processor;
    processor.initStarterCables (3);

    // In type 3, port 4 of lpgA receives two cables, from ports 0 and 1 of envA, and the graph
    // keeps both.
    const auto lpgA = processor.moduleIndexForKey ("lpgA");
    std::vector<juce::String> sources;
    for (const auto& cable : processor.graph.getCables())
        if (cable.dstModule == lpgA && cable.dstPort == 4)
            sources.push_back (processor.moduleKeyForIndex (cable.srcModule) + ":" + juce::String (cable.srcPort));

    EXPECT_EQ (sources, (std::vector<juce::String> { "envA:0", "envA:1" }));
}

TEST (StarterRacks, TypesOutsideTheTableFallBackOrDoNothing)
{
    TulvexProcessor processor;
    processor.initStarterCables (0);
    const auto type0 = engineCables (processor);

    // Types without a table go two different ways. initStarterCables falls back to type 0's
    // cabling, even when type 2's cabling was in place. setStarterRack keeps the type 1 rack and
    // raises no rack change.
    for (const auto type : { 7, 9, -1, 1000 })
    {
        processor.initStarterCables (2);
        processor.initStarterCables (type);
        EXPECT_EQ (engineCables (processor), type0) << type;

        processor.setStarterRack (1);
        CallbackCounter callbacks (processor);
        processor.setStarterRack (type);
        EXPECT_EQ (cabinetModules (processor), "midi,seq,osc1,envA,lpgA,dlyA,revA,out") << type;
        EXPECT_EQ (callbacks.rackChanges, 0) << type;
    }
}

TEST (StarterRacks, SmallRackLeavesTheLaterModulesUnracked)
{
    TulvexProcessor processor;
    processor.setRackSize (8);
    processor.setStarterRack (6);
    processor.initStarterCables (6);

    // With only 8 spaces, the last three modules are reported at position 8, the rack size, and
    // are not dropped from the list.
    EXPECT_EQ (placedRack (processor), "midi@0,penA@1,seq@2,osc1@4,osc2@5,envA@6,lpgA@7,dlyA@8,revA@8,out@8");

    // Unracked modules still take part: their cables keep working.
    for (const auto* key : { "dlyA", "revA", "out" })
    {
        EXPECT_TRUE (processor.graph.isInRack (processor.moduleIndexForKey (key))) << key;
        EXPECT_TRUE (processor.graph.isActive (processor.moduleIndexForKey (key))) << key;
    }
    // All 19 cables of type 6 remain, the same count as in a larger rack.
    EXPECT_EQ (engineCables (processor).size(), 19u);
}

} // namespace
} // namespace tulvex::test
