/*
 * Checks the patch-hint engine, from its string helpers up to ranked suggestions. stripSuffix and
 * wordListMatch are tested on their own. The rule table from patchRules is then checked by row
 * position and against the ports that every pool type really declares. HintRack clears all cables
 * and passes suggestPatches an anchor jack and a list of candidate jacks. Each expected score can
 * then be traced as a rule's score plus or minus the adjustments for a free jack, an existing
 * cable and feedback.
 */
#include "engine/ModuleTypes.h"
#include "engine/PatchRules.h"
#include "engine/PatchSuggestions.h"
#include "engine/RackTestSupport.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/ThrusterArray.h"
#include "modules/WaveformReactor.h"

#include <gtest/gtest.h>
#include <set>

namespace tulvex::test
{
namespace
{

TEST (PatchHints, StripSuffixAndWordLists)
{
    // Trailing digits are removed, or else a single trailing capital. A name is never cut to
    // nothing, so "A" stays and "12" keeps its first digit. "clkIn" and "panCv" end in lower case
    // and keep their letters.
    const std::vector<std::pair<const char*, const char*>> stripped {
        { "osc1", "osc" },    { "osc24", "osc" },    { "envA", "env" }, { "cvA", "cv" }, { "outL", "out" },
        { "clkIn", "clkIn" }, { "panCv1", "panCv" }, { "A", "A" },      { "A1", "A" },   { "12", "1" },
        { "", "" },
    };
    for (const auto& [name, expected] : stripped)
        EXPECT_EQ (stripSuffix (name), juce::String (expected)) << name;

    // "*" matches any name. Otherwise the name must equal one space-separated word exactly, case
    // included, so "Out", the prefix "fin" and "clkin" all fail.
    EXPECT_TRUE (wordListMatch ("*", "anything"));
    EXPECT_TRUE (wordListMatch ("final out", "out"));
    EXPECT_FALSE (wordListMatch ("final out", "Out"));
    EXPECT_FALSE (wordListMatch ("final out", "fin"));
    EXPECT_FALSE (wordListMatch ("clk clkIn", "clkin"));
}

TEST (PatchHints, TableRowsSitWhereTheyBelong)
{
    const auto& rules = patchRules();
    // The table holds exactly 61 rows. The row checks below index it by written number minus one.
    ASSERT_EQ (rules.size(), 61u);

    // Rows checked by their number in the written table.
    struct Row
    {
        int number;
        const char* destinationJacks;
        float score;
        const char* textStart;
    };
    // Each row gives the written number, the rule's destination jack list verbatim, its score and
    // how its text begins.
    const std::vector<Row> rows {
        { 1, "in", 10.0f, "The classic struck voice." },
        { 16, "cv", 10.0f, "This is what makes the gate strike" },
        { 29, "srvPulse qrvPulse", 6.0f, "Each pulse samples a fresh random voltage" },
        { 44, "level", 5.0f, "Raises this channel's level" },
        { 61, "in mod", 2.0f, "Through a Utility Bay, to scale or invert it first." },
    };
    for (const auto& row : rows)
    {
        const auto& rule = rules[(size_t) row.number - 1];
        EXPECT_STREQ (rule.destinationJacks, row.destinationJacks) << row.number;
        EXPECT_FLOAT_EQ (rule.score, row.score) << row.number;
        EXPECT_TRUE (juce::String (rule.text).startsWith (row.textStart)) << row.number;
    }

    // First match wins: an oscillator's final out into an Iris Gate is rule 1, its sine rule 2.
    EXPECT_EQ (findPatchRule ("osc", "final", "lpg", "in"), 0);
    // findPatchRule returns a zero-based index, so rule 2 is 1 and rule 21 is 20. It returns -1
    // when no rule matches, as for an oscillator output into the gate's cv.
    EXPECT_EQ (findPatchRule ("osc", "sine", "lpg", "in"), 1);
    EXPECT_EQ (findPatchRule ("env", "env", "osc", "pitch"), 20);
    EXPECT_EQ (findPatchRule ("osc", "final", "lpg", "cv"), -1);
}

// Every word of every rule names something real: each type is a registry type, and each jack
// name is, after stripSuffix, a port on the right side of at least one of the rule's types.
TEST (PatchHints, EveryRuleNamesPortsTheModulesDeclare)
{
    TulvexProcessor processor;
    // Keyed by stripped type key, each entry holds the stripped names of that type's outputs
    // (first) and inputs (second). Only the first pool instance of each type is read.
    std::map<juce::String, std::pair<std::set<juce::String>, std::set<juce::String>>> portsByType;
    for (const auto& type : poolTypes())
    {
        const auto* module = processor.graph.getModule (firstPoolIndex (type.typeKey));
        ASSERT_NE (module, nullptr) << type.typeKey;
        // Type keys that strip to the same name pool their ports into one entry.
        auto& [outs, ins] = portsByType[stripSuffix (type.typeKey)];
        for (const auto& port : module->outputs)
            outs.insert (stripSuffix (port.name));
        for (const auto& port : module->inputs)
            ins.insert (stripSuffix (port.name));
    }

    const auto words = [] (const char* list) {
        juce::StringArray result;
        result.addTokens (list, " ", "");
        return result;
    };
    const auto typesOf = [&] (const char* list) {
        juce::StringArray result;
        // "*" as a type list stands for every type found in the pool.
        if (juce::String (list) == "*")
            for (const auto& entry : portsByType)
                result.add (entry.first);
        else
            result = words (list);
        return result;
    };
    // Every type named on a side must exist. Unless the jack list is "*", each jack must then
    // appear on that side of at least one listed type: outputs for the source, inputs for the
    // destination.
    const auto checkSide = [&] (int number, const char* typeList, const char* jackList, bool outputs) {
        const auto types = typesOf (typeList);
        for (const auto& type : types)
            EXPECT_TRUE (portsByType.count (type) > 0) << "rule " << number << ": unknown type " << type;
        if (juce::String (jackList) == "*")
            return;
        for (const auto& jack : words (jackList))
        {
            bool found = false;
            for (const auto& type : types)
                if (const auto it = portsByType.find (type); it != portsByType.end())
                    found = found || (outputs ? it->second.first : it->second.second).count (jack) > 0;
            EXPECT_TRUE (found) << "rule " << number << ": no " << (outputs ? "output " : "input ") << jack;
        }
    };

    // Counting from 1, so failures name the row as it is written in the table.
    int number = 1;
    for (const auto& rule : patchRules())
    {
        checkSide (number, rule.sourceTypes, rule.sourceJacks, true);
        checkSide (number, rule.destinationTypes, rule.destinationJacks, false);
        EXPECT_GT (rule.score, 0.0f) << number;
        ++number;
    }
}

// Fixture holding a full processor whose cables are all removed under the graph's edit lock. Every
// input therefore starts free and earns the free-input bonus unless a test cables it.
struct HintRack
{
    HintRack()
    {
        const juce::ScopedLock edit (processor.graph.editLock);
        processor.graph.setCables ({});
    }

    // The third JackRef field is true for an input and false for an output.
    JackRef input (const char* key, int port) const { return { processor.moduleIndexForKey (key), port, true }; }
    JackRef output (const char* key, int port) const { return { processor.moduleIndexForKey (key), port, false }; }

    // Wraps suggestPatches with the processor's index-to-key lookup. limit caps how many
    // suggestions come back, 3 by default.
    std::vector<SuggestedPatch> suggest (const JackRef& anchor, const std::vector<JackRef>& candidates, int limit = 3)
    {
        return suggestPatches (
            processor.graph, [this] (int index) { return processor.moduleKeyForIndex (index); }, anchor, candidates,
            limit);
    }

    TulvexProcessor processor;
};

TEST (PatchHints, OscillatorIntoAFreeIrisGateScoresTwelve)
{
    HintRack rack;
    const auto osc = rack.output ("osc1", WaveformReactor::finalOut);
    // The candidates mix the gate's two audio inputs, its cv, another oscillator's pitch input and
    // an output. The output cannot be patched from an output anchor.
    const std::vector<JackRef> candidates {
        rack.input ("fltA", Prism::in1),
        rack.input ("lpgA", IrisGate::in1),
        rack.input ("lpgA", IrisGate::in2),
        rack.input ("lpgA", IrisGate::cv1),
        rack.input ("osc2", WaveformReactor::pitchIn),
        rack.output ("osc2", WaveformReactor::finalOut),
    };
    const auto results = rack.suggest (osc, candidates);

    // Iris Gate in (10 + 2 free), then the Prism (7 + 2); the second gate input repeats rule 1
    // and the cv inputs refuse audio or match no rule.
    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].module, rack.processor.moduleIndexForKey ("lpgA"));
    EXPECT_EQ (results[0].port, (int) IrisGate::in1);
    EXPECT_FLOAT_EQ (results[0].score, 12.0f);
    EXPECT_TRUE (results[0].text.startsWith ("The classic struck voice."));
    EXPECT_EQ (results[1].module, rack.processor.moduleIndexForKey ("fltA"));
    EXPECT_FLOAT_EQ (results[1].score, 9.0f);

    // With a limit of 1, only one suggestion is returned.
    EXPECT_EQ (rack.suggest (osc, candidates, 1).size(), 1u);
}

TEST (PatchHints, StackingFeedbackAndInputAnchors)
{
    HintRack rack;
    // A cable from osc2's port 0 into lpgA's port 0 takes that gate input. It no longer earns the
    // free bonus, and its hint gains a note on stacking.
    rack.processor.addCable (cableByKeys (rack.processor, "osc2", 0, "lpgA", 0));

    const auto osc = rack.output ("osc1", WaveformReactor::finalOut);
    auto results = rack.suggest (osc, { rack.input ("lpgA", IrisGate::in1) });
    ASSERT_EQ (results.size(), 1u);
    // This is rule 1's 10 alone, without the 2 for a free input.
    EXPECT_FLOAT_EQ (results[0].score, 10.0f);
    EXPECT_TRUE (results[0].text.endsWith (" That input already has 1 cable; stacking adds them together."))
        << results[0].text;

    // A second cable on the same input raises the count to 2 and makes the noun plural.
    rack.processor.addCable (cableByKeys (rack.processor, "osc3", 0, "lpgA", 0));
    results = rack.suggest (osc, { rack.input ("lpgA", IrisGate::in1) });
    ASSERT_EQ (results.size(), 1u);
    EXPECT_TRUE (results[0].text.endsWith (" That input already has 2 cables; stacking adds them together."));

    // An envelope into its own attack: rule 57's 5, less 4 for feedback, plus 2 for a free input.
    results = rack.suggest (rack.output ("envA", ThrusterArray::env1), { rack.input ("envA", ThrusterArray::attack1) });
    ASSERT_EQ (results.size(), 1u);
    EXPECT_FLOAT_EQ (results[0].score, 3.0f);
    EXPECT_TRUE (results[0].text.contains ("It feeds the module back into itself"));

    // From an input: the free output gains 1, the used one nothing; a repeated cable is skipped.
    results = rack.suggest (rack.input ("lpgB", IrisGate::in1), { rack.output ("osc2", WaveformReactor::finalOut),
                                                                  rack.output ("osc1", WaveformReactor::finalOut) });
    ASSERT_EQ (results.size(), 1u); // both match rule 1: only the better one stays
    EXPECT_EQ (results[0].module, rack.processor.moduleIndexForKey ("osc1"));
    // osc1's free output scores rule 1's 10 plus 1. osc2's output, already cabled, stays at 10 and
    // is dropped as the lesser match for the same rule.
    EXPECT_FLOAT_EQ (results[0].score, 11.0f);

    // The osc2-to-lpgA cable already exists from the setup above, so it is not offered again.
    results = rack.suggest (rack.input ("lpgA", IrisGate::in1), { rack.output ("osc2", WaveformReactor::finalOut) });
    EXPECT_TRUE (results.empty());
}

} // namespace
} // namespace tulvex::test
