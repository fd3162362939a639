/*
 * Tests how the processor keeps modules in its rack cabinet: a CABINET child of the parameter
 * state holding a size and a comma list of "key@space" items. Wanted spaces are taken where they
 * are free. Everything else goes first fit in rows of six spaces, where a two-wide module never
 * crosses a row end and a module with no room is parked at the rack size. Each edit path is
 * checked against placedRack and, through expectTreeMirrorsEngine, against the engine.
 */
#include "engine/RackTestSupport.h"

namespace tulvex::test
{
namespace
{

// ensureCabinet runs first so the child exists to be written. syncRackToEngine comes after both
// properties so the engine is rebuilt from the new pair.
void setCabinet (TulvexProcessor& processor, int size, const juce::String& modules)
{
    processor.ensureCabinet();
    auto cabinet = processor.parameters.state.getChildWithName ("CABINET");
    cabinet.setProperty ("size", size, nullptr);
    cabinet.setProperty ("modules", modules, nullptr);
    processor.syncRackToEngine();
}

TEST (RackCabinet, DefaultCabinetIsPlacedFirstFitInRowsOfSix)
{
    TulvexProcessor processor;
    const auto cabinet = processor.parameters.state.getChildWithName ("CABINET");
    ASSERT_TRUE (cabinet.isValid());
    // A new processor starts with a 24-space cabinet holding the default module list.
    EXPECT_EQ ((int) cabinet["size"], 24);
    EXPECT_EQ (cabinet["modules"].toString(), tulvex::defaultRackModules);

    // kbd cannot take 17 (it would cross into the next row); 17, 22 and 23 stay free.
    EXPECT_EQ (placedRack (processor), "midi@0,osc1@1,osc2@2,osc3@3,envA@4,envB@5,lpgA@6,lpgB@7,fltA@8,spcA@9,dlyA@11,"
                                       "revA@12,souA@13,out@14,seq@15,kbd@18,rotA@20");
    expectTreeMirrorsEngine (processor);
}

TEST (RackCabinet, ParsesAndPlacesEntries)
{
    struct Case
    {
        const char* name;
        int size;
        const char* modules;
        const char* placed;
    };

    // Worked example, first case: in an 8-space rack, seq at 5 would span 5 and 6 across the row
    // end, so it takes the first fit at 0. osc1 keeps 3. kbd has no wish and takes 4 and 5, since
    // 2 is only a single gap. osc2's 30 lies outside the rack and is kept.
    const Case cases[] {
        { "wanted spaces, crossing, first fit and outside", 8, "seq@5,osc1@3,kbd,osc2@30",
          "seq@0,osc1@3,kbd@4,osc2@30" },
        { "taken space falls back to first fit", 24, "osc1@2,osc2@2", "osc1@2,osc2@0" },
        { "2-wide at a row end moves to the first free fit", 12, "osc1,loopA@5", "osc1@0,loopA@1" },
        { "2-wide fills a row without crossing", 6, "osc1,osc2,osc3,osc4,seq", "osc1@0,osc2@1,osc3@2,osc4@3,seq@4" },
        { "no room left: kept at the rack size", 4, "seq,kbd,rotA", "seq@0,kbd@2,rotA@4" },
        { "wanted space past the end is kept there", 12, "osc1@11,seq@11", "osc1@11,seq@11" },
        { "empty items and blanks", 24, " , osc1 @ 3,,  ,envA", "osc1@3,envA@0" },
        { "space that is not a number reads as 0", 24, "osc1@x,osc2@x", "osc1@0,osc2@1" },
        { "negative space means first fit", 24, "osc1@4,osc2@-3", "osc1@4,osc2@0" },
        { "duplicates stay separate, unknown keys are carried", 24, "osc1@2,osc1@2,nope@9", "osc1@2,osc1@0,nope@9" },
        { "empty list", 24, "", "" },
    };

    // One processor serves every case. Each setCabinet replaces the whole list, so no case
    // inherits the previous layout.
    TulvexProcessor processor;
    for (const auto& c : cases)
    {
        setCabinet (processor, c.size, c.modules);
        EXPECT_EQ (placedRack (processor), c.placed) << c.name;
    }
}

TEST (RackCabinet, PlaceModuleFindsTheNearestFreeFitInTheWantedRow)
{
    struct Case
    {
        const char* name;
        int size;
        const char* modules;
        const char* key;
        int wanted;
        const char* placed;
    };

    // With osc1 at 7 and osc2 at 8, osc3 wanting 7 tries 7, then 8, then 6, and lands at 6. At
    // equal distance the later space is tried first.
    const Case cases[] {
        { "2-wide at 11 starts at 10", 24, "", "seq", 11, "seq@10" },
        { "7 and 8 taken: 7, 8, then 6", 24, "osc1@7,osc2@8", "osc3", 7, "osc1@7,osc2@8,osc3@6" },
        { "at equal distance the later space wins", 24, "osc1@7", "osc2", 7, "osc1@7,osc2@8" },
        { "a racked module moves", 24, "osc1@0,osc2@1", "osc1", 5, "osc2@1,osc1@5" },
        { "a racked module in a full rack goes back to its own space", 4, "osc1@0,osc2@1,osc3@2,osc4@3", "osc1", 2,
          "osc2@1,osc3@2,osc4@3,osc1@0" },
        { "a new module into a full rack changes nothing", 4, "seq@0,kbd@2", "osc1", 0, "seq@0,kbd@2" },
        { "negative wanted space starts at 0", 24, "osc1@0", "osc2", -7, "osc1@0,osc2@1" },
        { "wanted space past the end is clamped into the rack", 8, "", "seq", 500, "seq@6" },
        { "a 2-wide module only lands where it fits in a row", 12, "osc1@0,osc2@2,osc3@4,osc4@6,osc5@8,osc6@10", "kbd",
          3, "osc1@0,osc2@2,osc3@4,osc4@6,osc5@8,osc6@10" },
    };

    TulvexProcessor processor;
    for (const auto& c : cases)
    {
        setCabinet (processor, c.size, c.modules);
        // A module already racked is taken from its old space and appended at the new one, which
        // is why osc1 moves to the end of the list.
        processor.placeModule (c.key, c.wanted);
        EXPECT_EQ (placedRack (processor), c.placed) << c.name;
        expectTreeMirrorsEngine (processor, c.name);
    }
}

TEST (RackCabinet, InRackFlagsFollowEveryRackEdit)
{
    TulvexProcessor processor;
    // Counts the rack-change notifications that each edit sends.
    CallbackCounter callbacks (processor);

    struct Step
    {
        const char* name;
        std::function<void()> edit;
        // Expected layout after the step. Null means only the callback count and the tree-engine
        // mirror are checked.
        const char* placed;
    };

    const Step steps[] {
        { "place a new module", [&] { processor.placeModule ("atlA", 16); }, nullptr },
        { "remove a module", [&] { processor.removeModule ("osc2"); }, nullptr },
        { "write a list",
          [&] {
              // out's 30 lies past the 24-space rack and is kept there.
              processor.setRackModules ({ { "midi", 0 }, { "loopC", 4 }, { "out", 30 } });
          },
          "midi@0,loopC@4,out@30" },
        { "starter rack", [&] { processor.setStarterRack (5); }, nullptr },
        { "clear", [&] { processor.clearRack(); }, "midi@0,out@1" },
        { "restore a state",
          [&] {
              // The rack comes back from the restored CABINET modules attribute, edited in the
              // taken state.
              auto state = processor.createStateXml();
              state->getChildByName ("CABINET")->setAttribute ("modules", "pdxB@2,envX@9");
              ASSERT_TRUE (processor.restoreStateXml (*state));
          },
          "pdxB@2,envX@9" },
    };

    for (const auto& step : steps)
    {
        callbacks.reset();
        step.edit();
        // Every edit must announce at least one rack change; more than one is allowed.
        EXPECT_GE (callbacks.rackChanges, 1) << step.name;
        if (step.placed != nullptr)
        {
            EXPECT_EQ (placedRack (processor), step.placed) << step.name;
        }
        expectTreeMirrorsEngine (processor, step.name);
    }
}

TEST (RackCabinet, ModuleOutsideTheRackStaysInThePatch)
{
    TulvexProcessor processor;
    // In a 4-space rack, seq and kbd fill spaces 0 to 3, so rotA is parked at 4, the rack size.
    setCabinet (processor, 4, "seq,kbd,rotA");

    const auto entries = processor.getRackEntries();
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries[2].slot, 4);
    // Although parked outside the spaces, rotA still counts as in the rack and stays active.
    EXPECT_TRUE (processor.graph.isInRack (processor.moduleIndexForKey ("rotA")));
    EXPECT_TRUE (processor.graph.isActive (processor.moduleIndexForKey ("rotA")));
}

TEST (RackCabinet, RackSizeIsClampedAndShrinkingKeepsRecordedSpaces)
{
    TulvexProcessor processor;
    CallbackCounter callbacks (processor);
    processor.setRackModules ({ { "osc1", 2 }, { "seq", 16 }, { "osc2", 22 } });

    // Shrinking to 8 leaves seq at 16 and osc2 at 22 where they were.
    processor.setRackSize (8);
    EXPECT_EQ (processor.getRackSize(), 8);
    EXPECT_EQ (placedRack (processor), "osc1@2,seq@16,osc2@22");
    // One change comes from setRackModules and one from setRackSize.
    EXPECT_EQ (callbacks.rackChanges, 2);

    processor.setRackSize (24);
    EXPECT_EQ (placedRack (processor), "osc1@2,seq@16,osc2@22");

    // The size is clamped to 4..24: zero, negative values and 3 become 4, and anything above 24
    // becomes 24.
    for (const auto& [asked, kept] :
         { std::pair { 0, 4 }, { -100, 4 }, { 3, 4 }, { 25, 24 }, { 1000000, 24 }, { 12, 12 } })
    {
        processor.setRackSize (asked);
        EXPECT_EQ (processor.getRackSize(), kept) << asked;
    }
}

TEST (RackCabinet, EnsureCabinetFillsOnlyWhatIsMissing)
{
    TulvexProcessor processor;
    auto state = processor.parameters.state;

    // With CABINET gone, ensureCabinet recreates it with size 24 and the default list.
    state.removeChild (state.getChildWithName ("CABINET"), nullptr);
    processor.ensureCabinet();
    EXPECT_EQ ((int) state.getChildWithName ("CABINET")["size"], 24);
    EXPECT_EQ (state.getChildWithName ("CABINET")["modules"].toString(), tulvex::defaultRackModules);

    // A present size is left alone; only the missing modules property is filled in.
    state.getChildWithName ("CABINET").setProperty ("size", 10, nullptr);
    state.getChildWithName ("CABINET").removeProperty ("modules", nullptr);
    processor.ensureCabinet();
    EXPECT_EQ ((int) state.getChildWithName ("CABINET")["size"], 10);
    EXPECT_EQ (state.getChildWithName ("CABINET")["modules"].toString(), tulvex::defaultRackModules);
}

} // namespace
} // namespace tulvex::test
