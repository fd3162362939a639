/*
 * Tests how factory programs load into a TulvexProcessor. A template row puts in its starter rack
 * and cables but keeps the rack size, while a row with its own modules sets both. Each row's
 * values must reach the live parameters, and root state properties are set or removed. The host is
 * told only of knobs that move, out-of-range indices change nothing, and program changes made off
 * the message thread wait for it. Inside a test the loop cases share one processor, so each load
 * starts from the state the previous case left behind.
 */
#include "engine/RackTestSupport.h"
#include "library/FactoryPatch.h"
#include "support/MessageLoop.h"

#include <cmath>
#include <map>
#include <thread>

namespace tulvex::test
{
namespace
{

// Indexes factoryPatches() with no bounds check, so the index must name an existing row.
const FactoryPatch& row (int index)
{
    return factoryPatches()[(size_t) index];
}

// The starter racks: CABINET "modules" and the number of cables of each template.
struct Starter
{
    // Comma-separated module keys, compared as one string with what cabinetModules reports after
    // the load.
    const char* modules;
    // Compared with the number of cables the engine holds after a template row loads.
    size_t cables;
};

// Indexed by a row's templateType. For example, row 72 has templateType 2, so it expects 13 cables
// and the list starting "osc1,osc2".
const Starter starters[] {
    { "midi,kbd,osc1,envA,lpgA,revA,out", 10 },
    { "midi,seq,osc1,envA,lpgA,dlyA,revA,out", 13 },
    { "osc1,osc2,envA,lpgA,fltA,souA,revA,out", 13 },
    { "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out", 18 },
    { "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", 13 },
    { "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out", 16 },
    { "midi,penA,seq,osc1,osc2,envA,lpgA,dlyA,revA,out", 19 },
};

// Collapses the row's list into a map, so an id given twice keeps its later value. This is the
// "later wins" rule, as with row 1's two envA1.decay entries.
std::map<juce::String, float> effectiveValues (const FactoryPatch& patch)
{
    std::map<juce::String, float> values;
    for (const auto& p : patch.params)
        values[p.id] = p.value;
    return values;
}

// Every value a row sets is live after its load (up to the parameter's normalisation).
void expectValuesApplied (TulvexProcessor& processor, const FactoryPatch& patch, int index)
{
    for (const auto& [id, value] : effectiveValues (patch))
    {
        auto* parameter = processor.parameters.getParameter (id);
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // check.
        ASSERT_NE (parameter, nullptr) << index << " " << id;
        const auto& range = parameter->getNormalisableRange();
        // The tolerance is 1e-5 of the parameter's span. A knob ranging over 0 to 10 may be off by
        // 1e-4 after going through normalisation.
        EXPECT_NEAR (plainValue (processor, id), value, (range.end - range.start) * 1.0e-5f) << index << " " << id;
    }
}

//==============================================================================================
TEST (FactoryLoad, TemplateRowsPlayOverTheirStarterRack)
{
    struct Case
    {
        int row;
        int templateType;
        // Only the first four fields are compared; the trailing -1 colour is ignored.
        CableRow firstCable;
    };
    const Case cases[] {
        { 0, 0, { "midi", 0, "osc1", 0, -1 } },  { 1, 0, { "midi", 0, "osc1", 0, -1 } },
        { 32, 1, { "seq", 0, "osc1", 0, -1 } },  { 34, 4, { "rotA", 0, "osc1", 0, -1 } },
        { 47, 1, { "seq", 0, "osc1", 0, -1 } },  { 72, 2, { "envA", 0, "lpgA", 4, -1 } },
        { 80, 3, { "souA", 0, "fltA", 0, -1 } }, { 90, 3, { "souA", 0, "fltA", 0, -1 } },
        { 96, 5, { "midi", 0, "osc1", 0, -1 } }, { 105, 5, { "midi", 0, "osc1", 0, -1 } },
    };

    TulvexProcessor processor;
    // Set once before every case, so each template load must keep 12 spaces rather than take a
    // size of its own.
    processor.setRackSize (12);

    for (const auto& c : cases)
    {
        const auto& patch = row (c.row);
        ASSERT_EQ (patch.templateType, c.templateType) << c.row;

        // Moved away from its default before every load, so the check after the load shows that a
        // load resets knobs the row leaves unset.
        setPlainValue (processor, "osc3.timbre", 9.0f); // a knob no factory row sets
        processor.loadFactoryPatch (c.row);

        const auto cables = engineCables (processor);
        ASSERT_EQ (cables.size(), starters[(size_t) c.templateType].cables) << c.row;
        // The colour field is bound but left out of the comparison.
        const auto& [sk, sp, dk, dp, colour] = cables.front();
        EXPECT_EQ (std::tie (sk, sp, dk, dp), std::tie (std::get<0> (c.firstCable), std::get<1> (c.firstCable),
                                                        std::get<2> (c.firstCable), std::get<3> (c.firstCable)))
            << c.row;
        EXPECT_EQ (cabinetModules (processor), starters[(size_t) c.templateType].modules) << c.row;
        EXPECT_EQ (processor.getRackSize(), 12) << c.row;
        expectTreeMirrorsEngine (processor, "row " + std::to_string (c.row));

        expectValuesApplied (processor, patch, c.row);
        EXPECT_FLOAT_EQ (plainValue (processor, "osc3.timbre"), 2.5f) << c.row; // back to its default

        const auto& root = processor.parameters.state;
        EXPECT_EQ (processor.getCurrentProgram(), c.row);
        // The tree holds the tempo as a double; casting it to float lets it compare exactly with
        // the row's float tempo.
        EXPECT_EQ ((float) (double) root["generationTempo"], patch.tempo) << c.row;
        EXPECT_EQ (processor.ioBus.generationTempo.load(), patch.tempo) << c.row;
        EXPECT_EQ (root["smartIdea"].toString(), patch.description) << c.row;
        EXPECT_EQ (root["libraryCollection"].toString(), "Factory / " + patch.category) << c.row;
        EXPECT_EQ ((int) root["theme"], patch.theme) << c.row;
        EXPECT_EQ ((int) root["cableway"], patch.cableway) << c.row;
    }
}

TEST (FactoryLoad, SpecificValuesReachTheParameters)
{
    // Each case loads its row over whatever the previous case left, so a value that merely
    // survived from an earlier row would still pass only if it matched.
    TulvexProcessor processor;
    struct Case
    {
        int row;
        const char* id;
        float value;
    };
    const Case cases[] {
        { 1, "envA1.decay", 0.55f }, // two entries: the later wins
        { 1, "revA.damp", 2800 },    { 72, "revA.decay", 14 }, { 72, "osc2.coarse", 220 },
        { 90, "dlyA.fb", 0.62f },    { 32, "seqA.s2", 1.5f }, // degree 2 in a 5-note scale
        { 32, "seqA.play3", 0 },                              // a rest
        { 32, "seqA.steps", 8 },     { 32, "dlyA.tempo", 84 }, { 34, "rotA.steps", 8 },
        { 34, "rotA.scale", 14 },    { 34, "seqA.run", 0 },    { 47, "dlyA.tempo", 62.999996f },
        { 96, "spcA.b4", 10 },       { 105, "envA1.mode", 2 },
    };

    for (const auto& c : cases)
    {
        processor.loadFactoryPatch (c.row);
        auto* parameter = processor.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_NEAR (plainValue (processor, c.id), c.value, (range.end - range.start) * 1.0e-5f)
            << c.row << " " << c.id;
    }

    // Row 47's tempo checked on its own. The tree keeps the stored value, and the bus must carry
    // the float product 2.1f × 30.0f. That product rounds to the float just below 63 (about
    // 62.999996), not to 63.
    processor.loadFactoryPatch (47);
    EXPECT_NEAR ((double) processor.parameters.state["generationTempo"], 62.999996, 1.0e-5);
    EXPECT_EQ (processor.ioBus.generationTempo.load(), 2.1f * 30.0f);
}

// Counts, per parameter, the changes the host would be sent.
struct HostNotifications : juce::AudioProcessorParameter::Listener
{
    // Creates one zeroed counter per parameter and registers as a listener on every parameter of
    // the processor.
    explicit HostNotifications (juce::AudioProcessor& p) : processor (p), counts ((size_t) p.getParameters().size(), 0)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }
    // Unregisters from every parameter, so the processor keeps no listener pointing at an object
    // that leaves scope at the end of each loop pass.
    ~HostNotifications() override
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }
    // The index is the parameter's position in getParameters() and is used directly as the counter
    // slot; the new value is not needed.
    void parameterValueChanged (int index, float) override { ++counts[(size_t) index]; }
    void parameterGestureChanged (int, bool) override {}

    // Normalised values in getParameters() order, so two snapshots compare slot by slot.
    std::vector<float> values() const
    {
        std::vector<float> v;
        for (auto* parameter : processor.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }

    juce::AudioProcessor& processor;
    std::vector<int> counts;
};

// A program load tells the host only of knobs it moves, each once: a knob already where the
// program puts it (its default, or the same program loaded again) is not sent at all.
TEST (FactoryLoad, AProgramLoadNotifiesOnlyTheKnobsItMoves)
{
    TulvexProcessor processor;
    // Row 72 twice checks a reload that should move nothing; 1 then 90 and 90 then 32 check real
    // changes.
    for (const auto& [first, second] : { std::pair { 72, 72 }, std::pair { 1, 90 }, std::pair { 90, 32 } })
    {
        SCOPED_TRACE (juce::String (first) + " then " + juce::String (second));
        processor.loadFactoryPatch (first);
        // Attached only after the first load, so the counts hold the second load alone.
        const HostNotifications notifications (processor);
        const auto before = notifications.values();
        processor.loadFactoryPatch (second);
        const auto after = notifications.values();

        int moved = 0, sent = 0;
        for (size_t i = 0; i < before.size(); ++i)
        {
            const bool changed = before[i] != after[i];
            moved += changed ? 1 : 0;
            sent += notifications.counts[i];
            // A knob that changed must be sent exactly once, and an unchanged one not at all.
            EXPECT_EQ (notifications.counts[i], changed ? 1 : 0) << processor.getParameters()[(int) i]->getName (40);
        }
        // More than ten moved knobs keeps the distinct-row cases from passing trivially with
        // almost nothing sent.
        if (first == second)
            EXPECT_EQ (moved, 0);
        else
            EXPECT_GT (moved, 10);
        EXPECT_EQ (sent, moved);
    }
}

TEST (FactoryLoad, RootPropertiesAreWrittenAndRemoved)
{
    TulvexProcessor processor;
    auto& root = processor.parameters.state;
    // Seeded with leftovers so the load's clearing of each can be seen.
    for (auto* name : { "libraryFile", "patchName", "generationNotice", "smartArrangement", "patchIdea", "smartIdea" })
        root.setProperty (name, "left over", nullptr);
    // Seeded opposite to what the load writes, so each expectation below can only pass if the load
    // wrote it.
    root.setProperty ("patchHints", true, nullptr);
    root.setProperty ("flowMode", 0, nullptr);
    root.setProperty ("flow", false, nullptr);

    processor.loadFactoryPatch (0);

    EXPECT_EQ (root["libraryCollection"].toString(), "Factory / MIDI Instruments");
    for (auto* name : { "libraryFile", "patchName", "generationNotice", "smartArrangement", "patchIdea" })
        EXPECT_FALSE (root.hasProperty (name)) << name;
    EXPECT_EQ (root["smartIdea"].toString(), row (0).description);
    EXPECT_FALSE ((bool) root["patchHints"]);
    EXPECT_EQ ((int) root["flowMode"], 2);
    EXPECT_TRUE ((bool) root["flow"]);
    EXPECT_EQ ((int) root["theme"], 4);
    EXPECT_EQ ((int) root["cableway"], 5);
    EXPECT_EQ ((double) root["generationTempo"], 0.0);

    // The program travels with the next state taken.
    EXPECT_EQ (processor.createStateXml()->getIntAttribute ("preset", -1), 0);

    // A patch without a description leaves no idea behind.
    FactoryPatch quiet ("Sound Effects", "Quiet", 2, {}, {});
    quiet.tempo = 90.0f;
    // The program index comes from the caller, not from the patch, so a custom patch can report
    // any program number.
    processor.applyFactoryPatch (quiet, 7);
    EXPECT_FALSE (root.hasProperty ("smartIdea"));
    EXPECT_EQ (root["libraryCollection"].toString(), "Factory / Sound Effects");
    EXPECT_EQ ((double) root["generationTempo"], 90.0);
    EXPECT_EQ (processor.ioBus.generationTempo.load(), 90.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 7);
}

TEST (FactoryLoad, OutOfRangeIndicesChangeNothing)
{
    TulvexProcessor processor;
    processor.loadFactoryPatch (3);
    setPlainValue (processor, "osc1.timbre", 9.5f);
    processor.parameters.state.setProperty ("patchName", "Mine", nullptr);

    const auto before = processor.parameters.state.toXmlString();
    const auto cablesBefore = engineCables (processor);

    // 144 is one past the last row, alongside a negative and a far-out index.
    for (const auto index : { -1, 144, 1000 })
    {
        processor.loadFactoryPatch (index);
        // setCurrentProgram must also refuse these indices, leaving program 3 current.
        processor.setCurrentProgram (index);
        EXPECT_EQ (processor.parameters.state.toXmlString(), before) << index;
        EXPECT_EQ (engineCables (processor), cablesBefore) << index;
        EXPECT_EQ (processor.getCurrentProgram(), 3) << index;
        EXPECT_FLOAT_EQ (plainValue (processor, "osc1.timbre"), 9.5f) << index;
    }
}

TEST (FactoryLoad, TemplateRowsKeepTheRackSizeAndRackRowsSetTheirOwn)
{
    TulvexProcessor processor;
    processor.setRackSize (12);
    processor.loadFactoryPatch (0);
    EXPECT_EQ (processor.getRackSize(), 12);

    // No cables at first; a single cable is added below, after placement.
    FactoryPatch rack ("Pads & Drones", "Own Rack", 0, {}, { { "osc1.timbre", 6 } });
    rack.placeModules ({ { "osc1", 1 },
                         { "envA", 1 },
                         { "lpgA", 1 },
                         { "seq", 2 },
                         { "revA", 1 },
                         { "spcA", 2 },
                         { "dlyA", 1 },
                         { "atlA", 1 },
                         { "atlB", 1 },
                         { "mmA", 1 },
                         { "out", 1 } });
    rack.addCable ("osc1", 0, "lpgA", 0);
    // Asserted before use, because placeModules derives the size from the placements.
    ASSERT_EQ (rack.rackSize, 18);

    // A row with its own modules replaces the rack size with its own 18.
    processor.applyFactoryPatch (rack, 20);
    EXPECT_EQ (processor.getRackSize(), 18);

    // A template row after it keeps 18 spaces and gets its starter rack.
    processor.loadFactoryPatch (72);
    EXPECT_EQ (processor.getRackSize(), 18);
    EXPECT_EQ (cabinetModules (processor), starters[2].modules);
}

TEST (FactoryLoad, OwnCablesAreCheckedColouredAndStoredInOrder)
{
    TulvexProcessor processor;
    // Counts the processor's rack and state notifications during the load, checked at the end.
    CallbackCounter callbacks (processor);

    // lpgA1.mode is given twice; the later 2 must win.
    FactoryPatch patch ("Sound Effects", "Wired", 0, {}, { { "lpgA1.mode", 0 }, { "lpgA1.mode", 2 } });
    patch.placeModules ({ { "osc1", 1 }, { "envA", 1 }, { "lpgA", 1 }, { "out", 1 } });
    patch.addCable ("osc1", 0, "lpgA", 0); // final -> in1
    patch.addCable ("envA", 0, "lpgA", 4); // env1 -> cv1
    patch.addCable ("osc1", 0, "lpgA", 0); // repeated: skipped
    patch.addCable ("nope", 0, "out", 0);  // unknown key: skipped
    patch.addCable ("osc1", 0, "lpgA", 4); // audio into a CV input: skipped
    patch.addCable ("lpgA", 0, "out", 99); // no such input: skipped
    patch.addCable ("lpgA", 0, "out", 0);  // out1 -> in1
    patch.addCable ("lpgA", 0, "out", 1);  // out1 -> in2

    processor.applyFactoryPatch (patch, 30);

    std::vector<CableRow> expected;
    for (const auto& [sk, sp, dk, dp] : { std::tuple { "osc1", 0, "lpgA", 0 }, std::tuple { "envA", 0, "lpgA", 4 },
                                          std::tuple { "lpgA", 0, "out", 0 }, std::tuple { "lpgA", 0, "out", 1 } })
    {
        const auto s = processor.moduleIndexForKey (sk);
        const auto d = processor.moduleIndexForKey (dk);
        // The expected colour mixes both module indices and both ports, then takes it modulo 6, so
        // it is one of six slots.
        expected.emplace_back (sk, sp, dk, dp, (s * 31 + sp * 7 + d * 13 + dp) % 6);
    }
    EXPECT_EQ (engineCables (processor), expected);
    // Every cable in the graph must carry the slot cableColourSlot computes from its own ends.
    for (const auto& cable : processor.graph.getCables())
        EXPECT_EQ (cable.colourSlot,
                   cableColourSlot ({ cable.srcModule, cable.srcPort, cable.dstModule, cable.dstPort, -1 }));

    // Four one-space modules end up at slots 0 to 3 in the order they were placed.
    EXPECT_EQ (cabinetModules (processor), "osc1@0,envA@1,lpgA@2,out@3");
    // The rack keeps 12 spaces even though the modules fill only four.
    EXPECT_EQ (processor.getRackSize(), 12);
    expectTreeMirrorsEngine (processor);
    EXPECT_GE (callbacks.rackChanges, 1);
    EXPECT_GE (callbacks.stateChanges, 1);
    EXPECT_FLOAT_EQ (plainValue (processor, "lpgA1.mode"), 2.0f);
}

//==============================================================================================
TEST (FactoryLoad, ProgramChangesOnAndOffTheMessageThread)
{
    TulvexProcessor processor;
    // A fresh processor reports program 0 before any load.
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Program 0 is already current: nothing loads.
    setPlainValue (processor, "osc1.timbre", 9.9f);
    // Setting the program that is already current loads nothing, so the hand-set timbre survives.
    processor.setCurrentProgram (0);
    EXPECT_FLOAT_EQ (plainValue (processor, "osc1.timbre"), 9.9f);

    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_NEAR (plainValue (processor, "envA1.decay"), 0.55f, 1.0e-4f);
    EXPECT_NEAR (plainValue (processor, "osc1.timbre"), 8.2f, 1.0e-4f);

    // From another thread the index is stored at once and the load waits for the message thread.
    std::thread host ([&] { processor.setCurrentProgram (5); });
    host.join();
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    // The posted load has not run yet, so the knobs still hold row 1's values.
    EXPECT_NEAR (plainValue (processor, "osc1.modindex"), 8.5f, 1.0e-4f); // still row 1

    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_NEAR (plainValue (processor, "osc1.modindex"), 2.5f, 1.0e-4f); // row 5
    EXPECT_EQ (processor.parameters.state["smartIdea"].toString(), row (5).description);

    // A change made on the message thread supersedes one still waiting.
    std::thread late ([&] { processor.setCurrentProgram (9); });
    late.join();
    processor.setCurrentProgram (7);
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    EXPECT_EQ (processor.getCurrentProgram(), 7);
    EXPECT_NEAR (plainValue (processor, "osc1.modindex"), 4.5f, 1.0e-4f); // row 7

    // A processor deleted with a load still posted never runs it.
    {
        // Destroyed while a load it posted is still queued. Running the queue afterwards must not
        // reach it, and the run still returns true.
        TulvexProcessor shortLived;
        std::thread other ([&] { shortLived.setCurrentProgram (9); });
        other.join();
    }
    EXPECT_TRUE (tulvex::test::runPostedMessages());
}

} // namespace
} // namespace tulvex::test
