/*
 * Drives patch-assistant replies through extractPatchFromReply and applyPatchCandidate, and checks
 * either the exact error text for each rule or an empty string when the patch is accepted.
 * replyText builds a compact reply whose tables are rows of arrays, and the Mode constants pick
 * the edit, new-rack or current-rack checks. The fixture applies each candidate to a scratch
 * processor, starting from the state saved from a live processor in SetUp. Further tests cover
 * already expanded objects, stray and excess cables, packing of a new rack, and provider
 * envelopes. They also check that a successful apply writes the name, look and controls to the
 * scratch processor while the live one stays as it was.
 */
#include "ai/PatchCandidate.h"
#include "ai/ReplyExtraction.h"
#include "engine/TulvexProcessor.h"

#include "ai/AiTestSupport.h"

#include <gtest/gtest.h>
#include <map>

using namespace tulvex;
using namespace tulvex::ai;

namespace
{
using Fields = std::map<juce::String, juce::String>; // property -> JSON text

// A compact reply: the minimal edit with some properties replaced by JSON text.
juce::String replyText (const Fields& changes = {})
{
    // changes overrides these defaults, and an empty value drops the property, which is how
    // missing settings and tables are made. std::map sorts the keys, so properties appear in
    // order: addCables first, theme last, and an added aaa before all of them.
    Fields fields { { "name", R"("Quiet Glass")" },
                    { "summary", R"("Soft.")" },
                    { "basePreset", "-1" },
                    { "caseSize", "0" },
                    { "modules", "[]" },
                    { "parameters", "[]" },
                    { "removeCables", "[]" },
                    { "addCables", "[]" },
                    { "theme", "-1" },
                    { "cableTheme", "-1" },
                    { "midiRequired", "false" } };
    for (const auto& [key, value] : changes)
        fields[key] = value;

    juce::StringArray parts;
    for (const auto& [key, value] : fields)
        if (value.isNotEmpty())
            parts.add ("\"" + key + "\":" + value);
    return "{" + parts.joinIntoString (",") + "}";
}

// Both flags go straight to applyPatchCandidate. Neither set edits the current patch, fresh alone
// builds a new rack, and both keep the rack for a new sound.
struct Mode
{
    bool fresh = false;
    bool keepRack = false;
};
constexpr Mode edit {};
constexpr Mode fresh { true, false };
constexpr Mode currentRack { true, true };

class ReplyValidation : public ::testing::Test
{
protected:
    // before is the state every run starts from, so a test that changes live must capture it
    // again.
    void SetUp() override
    {
        before = live.createStateXml();
        ASSERT_NE (before, nullptr);
    }

    // Extraction and expansion, then application; the first error or empty.
    juce::String run (const juce::String& text, Mode mode)
    {
        // An extraction error ends the run before application, so it hides every later rule.
        const auto reply = extractPatchFromReply (text, false, otherAppKind);
        if (reply.error.isNotEmpty())
            return reply.error;
        // Only scratch is changed; live only supplies before.
        return applyPatchCandidate (scratch, *before, reply.patch, mode.fresh, mode.keepRack);
    }

    // An already expanded reply given as JSON objects, straight to application.
    juce::String runExpanded (const juce::String& json, Mode mode)
    {
        // Skipping extraction reaches shapes that row expansion never makes, and these have their
        // own error texts.
        return applyPatchCandidate (scratch, *before, juce::JSON::parse (json), mode.fresh, mode.keepRack);
    }

    // Gives the live rack slot of key, which is used to aim another module at it, or -100 when key
    // is not racked.
    int slotOf (const juce::String& key)
    {
        for (const auto& entry : live.getRackEntries())
            if (entry.key == key)
                return entry.slot;
        return -100;
    }

    TulvexProcessor live;
    TulvexProcessor scratch;
    std::unique_ptr<juce::XmlElement> before;
};

// For example, rows (2, "[1]") gives [[1],[1]].
juce::String rows (int count, const juce::String& row)
{
    juce::StringArray items;
    for (int i = 0; i < count; ++i)
        items.add (row);
    return "[" + items.joinIntoString (",") + "]";
}
} // namespace

// The table covers extraction, whole-reply settings, layout, controls and cables in turn. Control
// ids name a module instance, as in envA1.mode, and prgA controls are refused just like those of
// an unracked module.
TEST_F (ReplyValidation, EveryRuleHasItsText)
{
    // 65 opening and 65 closing brackets nest one level past the depth of 64 that the case label
    // names.
    const auto deep = juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65);
    // This is osc2's live slot, so placing osc1 there must overlap it.
    const auto osc2Slot = juce::String (slotOf ("osc2"));

    // expected is the exact error text, or empty when the patch must apply.
    struct Case
    {
        const char* label;
        juce::String text;
        Mode mode;
        juce::String expected;
    };
    // A case passes only when the first rule it breaks gives its text, so the order of checks
    // matters: a 3.5 choice gets the range error before the whole-number one, and colour 6 gets
    // the port text. Slot -1 unracks a module and -2 asks for placement, while -3 gets the
    // unknown-module text. The passing cases mark the edges: the current rack at its own size of
    // 24, width 2 at slot 4 of 6, removing a cable that is not there, and CV into a gate input.
    const Case cases[] {
        // Extraction and row expansion.
        { "fenced with a language tag", "```json\n" + replyText() + "\n```", edit, "" },
        { "fence without a line feed", "```" + replyText() + "```", edit,
          "The response is not a complete JSON patch. Copy the full JSON response or try generating again." },
        { "not an object", "[1,2,3]", edit,
          "The response is not a complete JSON patch. Copy the full JSON response or try generating again." },
        { "nested deeper than 64", replyText ({ { "summary", deep } }), edit,
          "The response is not a complete JSON patch. Copy the full JSON response or try generating again." },
        { "table not an array", replyText ({ { "modules", "{}" } }), edit, "Invalid patch table." },
        { "table missing", replyText ({ { "addCables", "" } }), edit, "Invalid patch table." },
        { "513 rows", replyText ({ { "parameters", rows (513, R"(["out.master",5])") } }), edit,
          "Invalid patch table." },
        { "row of the wrong length", replyText ({ { "modules", R"([["osc1"]])" } }), edit, "Invalid patch row." },
        { "row not an array", replyText ({ { "modules", R"([{"key":"osc1","slot":1}])" } }), edit,
          "Invalid patch row." },
        { "key not a string", replyText ({ { "modules", "[[1,2]]" } }), edit, "Invalid patch row value." },
        { "cable target not a string", replyText ({ { "addCables", R"([["osc1",0,3,0,1]])" } }), edit,
          "Invalid patch row value." },
        { "value not a number", replyText ({ { "parameters", R"([["out.master","5"]])" } }), edit,
          "Invalid patch row value." },
        { "slot 2.5", replyText ({ { "modules", R"([["osc1",2.5]])" } }), edit, "Invalid integer in patch row." },
        { "slot beyond 32 bits", replyText ({ { "modules", R"([["osc1",1e10]])" } }), edit,
          "Invalid integer in patch row." },
        { "slot infinite", replyText ({ { "modules", R"([["osc1",1e999]])" } }), edit,
          "Invalid integer in patch row." },

        // Whole-reply settings.
        { "caseSize 4.0", replyText ({ { "caseSize", "4.0" } }), edit, "Invalid numeric setting: caseSize" },
        { "basePreset missing", replyText ({ { "basePreset", "" } }), edit, "Invalid numeric setting: basePreset" },
        { "theme text", replyText ({ { "theme", R"("1")" } }), edit, "Invalid numeric setting: theme" },
        { "blank name", replyText ({ { "name", R"("   ")" } }), edit, "Missing patch name or description." },
        { "name of 101", replyText ({ { "name", "\"" + juce::String::repeatedString ("n", 101) + "\"" } }), edit,
          "Missing patch name or description." },
        { "summary of 2001", replyText ({ { "summary", "\"" + juce::String::repeatedString ("s", 2001) + "\"" } }),
          edit, "Missing patch name or description." },
        { "midiRequired text", replyText ({ { "midiRequired", R"("yes")" } }), edit,
          "Missing patch name or description." },
        { "fresh start when editing", replyText ({ { "basePreset", "-2" } }), edit,
          "The response selected an invalid starting patch." },
        { "edit start for a new rack", replyText(), fresh, "The response selected an invalid starting patch." },
        { "new rack start for the current rack", replyText ({ { "basePreset", "-2" } }), currentRack,
          "The response selected an invalid starting patch." },
        { "current rack with modules", replyText ({ { "modules", R"([["osc1",1]])" } }), currentRack,
          "Use current rack must preserve all modules, positions and case size." },
        { "current rack resized", replyText ({ { "caseSize", "12" } }), currentRack,
          "Use current rack must preserve all modules, positions and case size." },
        { "current rack at its own size", replyText ({ { "caseSize", "24" } }), currentRack, "" },
        { "caseSize 5", replyText ({ { "caseSize", "5" } }), edit,
          "Case size or appearance is outside supported values." },
        { "caseSize 26", replyText ({ { "caseSize", "26" } }), edit,
          "Case size or appearance is outside supported values." },
        { "caseSize 2", replyText ({ { "caseSize", "2" } }), edit,
          "Case size or appearance is outside supported values." },
        { "theme 17", replyText ({ { "theme", "17" } }), edit, "Case size or appearance is outside supported values." },
        { "cableTheme 7", replyText ({ { "cableTheme", "7" } }), edit,
          "Case size or appearance is outside supported values." },
        { "theme -2", replyText ({ { "theme", "-2" } }), edit, "Case size or appearance is outside supported values." },

        // Modules and layout.
        { "unknown module", replyText ({ { "modules", R"([["nope",1]])" } }), edit,
          "Unknown or duplicate module: nope" },
        { "program computer", replyText ({ { "modules", R"([["prgA",-2]])" } }), edit,
          "Unknown or duplicate module: prgA" },
        { "module twice", replyText ({ { "modules", R"([["atlA",-2],["atlA",-2]])" } }), edit,
          "Unknown or duplicate module: atlA" },
        { "slot -3", replyText ({ { "modules", R"([["atlA",-3]])" } }), edit, "Unknown or duplicate module: atlA" },
        { "crossing a row", replyText ({ { "basePreset", "-2" }, { "modules", R"([["out",0],["seq",5]])" } }), fresh,
          "A module does not fit in the case: seq" },
        { "past the rack",
          replyText ({ { "basePreset", "-2" }, { "caseSize", "6" }, { "modules", R"([["out",0],["atlA",6]])" } }),
          fresh, "A module does not fit in the case: atlA" },
        { "overlap", replyText ({ { "modules", "[[\"osc1\"," + osc2Slot + "]]" } }), edit,
          "Modules overlap in the case." },
        { "too many for the rack",
          replyText (
              { { "basePreset", "-2" },
                { "modules",
                  R"([["out",-2],["seq",-2],["seq2",-2],["seq3",-2],["seq4",-2],["seq5",-2],)"
                  R"(["seq6",-2],["seq7",-2],["seq8",-2],["seq9",-2],["seq10",-2],["seq11",-2],["seq12",-2]])" } }),
          fresh, "The selected modules need more rack space. Try fewer modules." },
        { "no output module", replyText ({ { "basePreset", "-2" }, { "modules", R"([["osc1",-2]])" } }), fresh,
          "The patch needs The Bridge output module." },
        { "output unracked", replyText ({ { "modules", R"([["out",-1]])" } }), edit,
          "The patch needs The Bridge output module." },
        { "width 2 at slot 4 of 6",
          replyText ({ { "basePreset", "-2" }, { "caseSize", "6" }, { "modules", R"([["out",0],["seq",4]])" } }), fresh,
          "" },
        { "unracking drops its cables", replyText ({ { "modules", R"([["osc1",-1]])" } }), edit, "" },

        // Controls.
        { "unknown control", replyText ({ { "parameters", R"([["nope.level",1]])" } }), edit,
          "Unknown, unracked or duplicate control: nope.level" },
        { "control of an unracked module", replyText ({ { "parameters", R"([["atlA.model",1]])" } }), edit,
          "Unknown, unracked or duplicate control: atlA.model" },
        { "control twice", replyText ({ { "parameters", R"([["out.master",5],["out.master",6]])" } }), edit,
          "Unknown, unracked or duplicate control: out.master" },
        { "program slot control",
          replyText ({ { "modules", R"([["atlA",-2]])" }, { "parameters", R"([["prgA.run",0]])" } }), edit,
          "Unknown, unracked or duplicate control: prgA.run" },
        { "non-finite value", replyText ({ { "parameters", R"([["out.master",1e999]])" } }), edit,
          "Control value is out of range: out.master" },
        { "above the range", replyText ({ { "parameters", R"([["out.master",10.5]])" } }), edit,
          "Control value is out of range: out.master" },
        { "choice beyond its range first", replyText ({ { "parameters", R"([["envA1.mode",3.5]])" } }), edit,
          "Control value is out of range: envA1.mode" },
        { "choice 1.5", replyText ({ { "parameters", R"([["envA1.mode",1.5]])" } }), edit,
          "Switch value must be a whole number: envA1.mode" },
        { "choice 1.0 and a float 2.5", replyText ({ { "parameters", R"([["envA1.mode",1.0],["out.master",2.5]])" } }),
          edit, "" },

        // Cables.
        { "audio into a gate", replyText ({ { "addCables", R"([["osc1",0,"envA",0,1]])" } }), edit,
          "Invalid cable ports or incompatible signal types." },
        { "output port past the end", replyText ({ { "addCables", R"([["osc1",9,"out",0,1]])" } }), edit,
          "Invalid cable ports or incompatible signal types." },
        { "negative input", replyText ({ { "addCables", R"([["osc1",0,"out",-1,1]])" } }), edit,
          "Invalid cable ports or incompatible signal types." },
        { "colour 6", replyText ({ { "addCables", R"([["osc1",0,"out",3,6]])" } }), edit,
          "Invalid cable ports or incompatible signal types." },
        { "unknown module in a cable", replyText ({ { "removeCables", R"([["nope",0,"out",3,1]])" } }), edit,
          "Invalid cable ports or incompatible signal types." },
        { "cable from an unracked module", replyText ({ { "addCables", R"([["atlA",0,"out",3,1]])" } }), edit,
          "Cable refers to a module outside the rack." },
        { "the same connection twice",
          replyText ({ { "addCables", R"([["osc1",0,"out",3,1],["osc1",0,"out",3,2]])" } }), edit,
          "Duplicate cable in the proposed patch." },
        { "removing a cable that is not there", replyText ({ { "removeCables", R"([["osc1",0,"out",3,1]])" } }), edit,
          "" },
        { "a cv cable into a gate input", replyText ({ { "addCables", R"([["souA",3,"envA",0,2]])" } }), edit, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (run (c.text, c.mode), c.expected) << c.label;
}

TEST_F (ReplyValidation, IntegerEdgesTrailingTextAndSurrogatePairs)
{
    // The wide-number cases expect this text rather than success. 2^32+3 would wrap to 3 in a
    // 32-bit setting, and 2^63 is one past the largest signed 64-bit value.
    const auto rangeText = juce::String ("Case size or appearance is outside supported values.");
    // Any text before or after the single JSON object, even a second object, gives this message.
    // White space alone is allowed, and a } or ] inside a string does not end the object.
    const auto notComplete = juce::String (
        "The response is not a complete JSON patch. Copy the full JSON response or try generating again.");
    // This is the character escapedEmoji must decode to, as the stored-name checks require.
    const auto emoji = juce::String::charToString ((juce::juce_wchar) 0x1F600);
    // One character written as two JSON escapes. 100 of them fit the 100-character name limit and
    // 101 do not, so length is counted after decoding.
    const auto escapedEmoji = juce::String ("\\ud83d\\ude00");
    // Adds quotes without escaping, so the escapes reach the parser as written.
    const auto quoted = [] (const juce::String& s) { return "\"" + s + "\""; };

    // Among the text cases, the aaa key sorts before deep, so a double quote inside single quotes
    // comes before the 65 brackets, and the reply is still refused as incomplete. Leading zeros
    // count for nothing, so 23 digits can still be 3.
    struct Case
    {
        const char* label;
        juce::String text;
        Mode mode;
        juce::String expected;
        juce::String storedName {}; // checked when the reply passes
    };
    // 2^64 + n is taken as n by a parser that wraps, so each wide number below lands on a value
    // that would pass.
    const Case cases[] {
        // Slots at the integer limit: slot + width would overflow.
        { "width-1 slot at the int limit", replyText ({ { "modules", R"([["atlA",2147483647]])" } }), edit,
          "A module does not fit in the case: atlA" },
        { "width-2 slot at the int limit, new rack",
          replyText ({ { "basePreset", "-2" }, { "modules", R"([["out",0],["seq",2147483646]])" } }), fresh,
          "A module does not fit in the case: seq" },
        { "width-1 slot at the int limit, new rack",
          replyText ({ { "basePreset", "-2" }, { "modules", R"([["out",0],["atlA",2147483647]])" } }), fresh,
          "A module does not fit in the case: atlA" },
        { "last slot of a full rack still fits",
          replyText ({ { "basePreset", "-2" }, { "caseSize", "24" }, { "modules", R"([["out",0],["seq",22]])" } }),
          fresh, "" },

        // Integers wider than 64 bits, or wider than the setting's type.
        { "theme 2^64+3", replyText ({ { "theme", "18446744073709551619" } }), edit, rangeText },
        { "cableTheme 2^64+1", replyText ({ { "cableTheme", "18446744073709551617" } }), edit, rangeText },
        { "theme 2^32+3", replyText ({ { "theme", "4294967299" } }), edit, rangeText },
        { "caseSize 2^64+12", replyText ({ { "caseSize", "18446744073709551628" } }), edit, rangeText },
        { "caseSize 2^63", replyText ({ { "caseSize", "9223372036854775808" } }), edit, rangeText },
        { "basePreset -(2^64+1)", replyText ({ { "basePreset", "-18446744073709551617" } }), edit,
          "The response selected an invalid starting patch." },
        { "control value 2^64+4", replyText ({ { "parameters", R"([["out.master",18446744073709551620]])" } }), edit,
          "Control value is out of range: out.master" },
        { "slot 2^64+1", replyText ({ { "modules", R"([["atlA",18446744073709551617]])" } }), edit,
          "Invalid integer in patch row." },
        { "cable input 2^64+3", replyText ({ { "addCables", R"([["osc1",0,"out",18446744073709551619,1]])" } }), edit,
          "Invalid integer in patch row." },
        { "leading zeros are still small", replyText ({ { "theme", "00000000000000000000003" } }), edit, "" },

        // Text around the object.
        { "words after the object", replyText() + " Hope this helps!", edit, notComplete },
        { "a second object after it", replyText() + "{}", edit, notComplete },
        { "words before the object", "Here it is: " + replyText(), edit, notComplete },
        { "white space around it", " \n\t" + replyText() + " \r\n ", edit, "" },
        { "a closing bracket in a string", replyText ({ { "summary", R"("ends with } and ]")" } }), edit, "" },
        { "deep nesting after a single-quoted quote",
          replyText ({ { "aaa", R"('"')" },
                       { "deep", juce::String::repeatedString ("[", 65) + juce::String::repeatedString ("]", 65) } }),
          edit, notComplete },

        // Escaped surrogate pairs are one character each.
        { "100 escaped emoji fit the name",
          replyText ({ { "name", quoted (juce::String::repeatedString (escapedEmoji, 100)) } }), edit, "",
          juce::String::repeatedString (emoji, 100) },
        { "101 escaped emoji do not",
          replyText ({ { "name", quoted (juce::String::repeatedString (escapedEmoji, 101)) } }), edit,
          "Missing patch name or description." },
        { "pair beside plain text", replyText ({ { "name", R"("A\uD83D\uDE00B")" } }), edit, "", "A" + emoji + "B" },
        { "a lone high surrogate", replyText ({ { "name", R"("A\ud83dB")" } }), edit, "",
          "A" + juce::String::charToString ((juce::juce_wchar) 0xFFFD) + "B" },
        { "a lone low surrogate", replyText ({ { "name", R"("\ude00")" } }), edit, "",
          juce::String::charToString ((juce::juce_wchar) 0xFFFD) },
        { "an escaped backslash before u", replyText ({ { "name", R"("a\\ud83d")" } }), edit, "", "a\\ud83d" },
    };

    // live is captured as text first, so the last check proves that no case, passing or failing,
    // changed the live processor.
    const auto liveBefore = live.createStateXml()->toString();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (run (c.text, c.mode), c.expected);
        if (c.expected.isEmpty())
        {
            // A lone surrogate of either half is stored as the replacement character U+FFFD, and
            // an escaped backslash keeps the following u as plain text.
            if (c.storedName.isNotEmpty())
            {
                EXPECT_EQ (scratch.parameters.state["patchName"].toString(), c.storedName);
            }
            // Every accepted rack keeps slot plus width within the rack size. seq, with width 2,
            // at slot 22 of 24 ends exactly at 24, while the int-limit slots above are refused.
            for (const auto& entry : scratch.getRackEntries())
                EXPECT_LE (entry.slot + TulvexProcessor::moduleWidth (entry.key), scratch.getRackSize()) << entry.key;
        }
    }
    EXPECT_EQ (live.createStateXml()->toString(), liveBefore) << "the live processor saw none of it";
}

// Builds replies in the expanded shape, as objects with key, slot, id and source fields, which
// only runExpanded can reach.
TEST_F (ReplyValidation, ShapesThatRowExpansionNeverProduces)
{
    struct Case
    {
        const char* label;
        juce::String json;
        juce::String expected;
    };
    const auto base = [] (const juce::String& change) {
        // The change text begins with a comma and goes last, just before the closing brace.
        return R"({"name":"N","summary":"S","basePreset":-1,"caseSize":0,"modules":[],"parameters":[],)"
               R"("removeCables":[],"addCables":[],"theme":-1,"cableTheme":-1,"midiRequired":false)"
               + change + "}";
    };
    // A non-object reply, a non-array table, a bad placement and bad cable data each get texts
    // that the compact path never shows. A numeric control id is echoed as 4 in the control error.
    const Case cases[] {
        { "not an object", "5", "Codex did not return a patch object." },
        { "edits not an array", base (R"(,"modules":{})"), "Invalid or oversized patch edits." },
        { "module key not a string", base (R"(,"modules":[{"key":3,"slot":1}])"), "Invalid module placement." },
        { "module slot fractional", base (R"(,"modules":[{"key":"osc1","slot":1.5}])"), "Invalid module placement." },
        { "control id not a string", base (R"(,"parameters":[{"id":4,"value":1}])"),
          "Unknown, unracked or duplicate control: 4" },
        { "cable port as text",
          base (R"(,"addCables":[{"source":"osc1","output":"0","target":"out","input":3,"colour":1}])"),
          "Invalid cable data." },
        { "cable colour fractional",
          base (R"(,"addCables":[{"source":"osc1","output":0,"target":"out","input":3,"colour":1.5}])"),
          "Invalid cable data." },
    };
    // JSON keeps the last of two equal keys, so each case's change replaces the base table.
    for (const auto& c : cases)
        EXPECT_EQ (runExpanded (c.json, edit), c.expected) << c.label;
}

TEST_F (ReplyValidation, CablesToUnrackedModulesAndTooManyCablesAreRefused)
{
    // A start state whose cable reaches a module outside the rack (an old patch file may hold one).
    const juce::XmlElement original (*before);
    // Copies the start state and adds a cable from atlA, which is not racked, to input 3 of out.
    auto withStray = std::make_unique<juce::XmlElement> (*before);
    auto* cables = withStray->getChildByName ("CABLES");
    ASSERT_NE (cables, nullptr);
    auto* stray = cables->createNewChildElement ("CABLE");
    stray->setAttribute ("sk", "atlA");
    stray->setAttribute ("sp", 0);
    stray->setAttribute ("dk", "out");
    stray->setAttribute ("dp", 3);
    stray->setAttribute ("colourSlot", 1);
    // The restore keeps the stray cable, as the assertion below checks, so the edit starts with
    // it.
    ASSERT_TRUE (live.restoreStateXml (*withStray));
    // before now holds the stray cable, so the runs below start from it.
    before = live.createStateXml();
    ASSERT_EQ (live.graph.getCables().size(), (size_t) cables->getNumChildElements())
        << "the restore kept the stray cable";
    // Edit mode keeps the start cables, so even a reply that changes nothing is refused.
    EXPECT_EQ (run (replyText(), edit), "The patch contains a cable to an unracked module.");

    // Current rack mode starts without cables, so the stray one is gone there.
    EXPECT_EQ (run (replyText(), currentRack), "");

    // Enough CV connections among the racked modules to pass 256 with the start cables.
    ASSERT_TRUE (live.restoreStateXml (original));
    // Back to the clean start, so only the cable count can fail.
    before = live.createStateXml();
    const auto existing = live.graph.getCables();
    // If the limit were 256 and 20 cables existed, needed would be 237, bringing the total to 257.
    const auto needed = mostCandidateCables + 1 - (int) existing.size();
    juce::StringArray fresh;
    // Every racked output meets every racked input, a module's own inputs included. Pairs with
    // audio on either end, or already cabled, are skipped, and rows stop once needed is reached.
    for (const auto& source : live.getRackModuleKeys())
        for (const auto& target : live.getRackModuleKeys())
        {
            const auto* from = live.graph.getModule (live.moduleIndexForKey (source));
            const auto* to = live.graph.getModule (live.moduleIndexForKey (target));
            for (size_t o = 0; o < from->outputs.size(); ++o)
                for (size_t i = 0; i < to->inputs.size(); ++i)
                {
                    const tulvex::Cable c { live.moduleIndexForKey (source), (int) o, live.moduleIndexForKey (target),
                                            (int) i, 0 };
                    const auto present = std::any_of (existing.begin(), existing.end(),
                                                      [&] (const tulvex::Cable& x) { return x.sameEnds (c); });
                    if (from->outputs[o].kind != PortKind::audio && to->inputs[i].kind != PortKind::audio && ! present
                        && fresh.size() < needed)
                        fresh.add ("[\"" + source + "\"," + juce::String ((int) o) + ",\"" + target + "\","
                                   + juce::String ((int) i) + ",0]");
                }
        }
    // The rack must offer enough free non-audio pairings, or the limit could never be reached.
    ASSERT_EQ (fresh.size(), needed);
    EXPECT_EQ (run (replyText ({ { "addCables", "[" + fresh.joinIntoString (",") + "]" } }), edit),
               "The patch has too many cables.");
    // One fewer brings the total to exactly the limit, which is accepted.
    fresh.remove (0);
    EXPECT_EQ (run (replyText ({ { "addCables", "[" + fresh.joinIntoString (",") + "]" } }), edit), "");
}

TEST_F (ReplyValidation, ANewRackIsPackedInReplyOrderAndSizedEven)
{
    struct Case
    {
        juce::String modules;
        std::vector<std::pair<juce::String, int>> slots;
        int size;
    };
    // Slot -2 in a new rack packs modules from slot 0 in reply order and sizes the case to an even
    // count. out 1, seq 2, osc1 1, kbd 2 and rotA 1 take 7 slots, so the size is 8. Two width-1
    // modules still get 4, and five width-1 modules take 5, so 6.
    const Case cases[] {
        { R"([["out",-2],["seq",-2],["osc1",-2],["kbd",-2],["rotA",-2]])",
          { { "out", 0 }, { "seq", 1 }, { "osc1", 3 }, { "kbd", 4 }, { "rotA", 6 } },
          8 },
        { R"([["out",-2],["osc1",-2]])", { { "out", 0 }, { "osc1", 1 } }, 4 },
        { R"([["osc1",-2],["osc2",-2],["osc3",-2],["envA",-2],["out",-2]])",
          { { "osc1", 0 }, { "osc2", 1 }, { "osc3", 2 }, { "envA", 3 }, { "out", 4 } },
          6 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.modules);
        // A new rack needs basePreset -2 together with the fresh mode; otherwise the start check
        // refuses it.
        ASSERT_EQ (run (replyText ({ { "basePreset", "-2" }, { "modules", c.modules } }), fresh), "");
        const auto entries = scratch.getRackEntries();
        ASSERT_EQ (entries.size(), c.slots.size());
        for (size_t i = 0; i < entries.size(); ++i)
        {
            EXPECT_EQ (entries[i].key, c.slots[i].first);
            EXPECT_EQ (entries[i].slot, c.slots[i].second);
        }
        EXPECT_EQ (scratch.getRackSize(), c.size);
        EXPECT_TRUE (scratch.graph.getCables().empty()) << "a new rack starts without cables";
    }
}

TEST_F (ReplyValidation, SuccessWritesNameAndLookAndStopsProgramSlots)
{
    // The live state gets a library link and a running program slot, and neither may carry over to
    // the applied patch.
    live.parameters.state.setProperty ("libraryFile", "/somewhere/Old.q480q", nullptr);
    live.parameters.state.setProperty ("libraryCollection", "My Patches", nullptr);
    auto* run = live.parameters.getParameter ("prgA.run");
    ASSERT_NE (run, nullptr);
    run->setValueNotifyingHost (1.0f);
    // Recaptured so that the library link and prgA.run are part of the start state.
    before = live.createStateXml();

    // The tolerance below is 1e-4 of this range, which allows for rounding in the stored value.
    const auto masterRange = live.parameters.getParameter ("out.master")->getNormalisableRange();
    // Edit mode, with false and false, keeps the live rack, so osc1 and out are racked for the new
    // cable.
    ASSERT_EQ (applyPatchCandidate (scratch, *before,
                                    extractPatchFromReply (replyText ({ { "name", R"("  Glass Harbour  ")" },
                                                                        { "theme", "3" },
                                                                        { "cableTheme", "0" },
                                                                        { "parameters", R"([["out.master",4.5]])" },
                                                                        { "addCables", R"([["osc1",0,"out",3,4]])" } }),
                                                           false, otherAppKind)
                                        .patch,
                                    false, false),
               "");

    const auto state = scratch.parameters.state;
    // Surrounding spaces are trimmed from the name.
    EXPECT_EQ (state["patchName"].toString(), "Glass Harbour");
    EXPECT_FALSE (state.hasProperty ("libraryFile"));
    EXPECT_FALSE (state.hasProperty ("libraryCollection"));
    EXPECT_EQ ((int) state["theme"], 3);
    // cableTheme is stored under the cableway property.
    EXPECT_EQ ((int) state["cableway"], 0);
    EXPECT_FLOAT_EQ (scratch.parameters.getRawParameterValue ("prgA.run")->load(), 0.0f);
    EXPECT_NEAR (scratch.parameters.getRawParameterValue ("out.master")->load(), 4.5f,
                 1.0e-4f * (masterRange.end - masterRange.start));

    const tulvex::Cable added { scratch.moduleIndexForKey ("osc1"), 0, scratch.moduleIndexForKey ("out"), 3, 4 };
    const auto cables = scratch.graph.getCables();
    const auto found =
        std::find_if (cables.begin(), cables.end(), [&] (const tulvex::Cable& c) { return c.sameEnds (added); });
    ASSERT_NE (found, cables.end());
    // The added cable keeps its requested colour.
    EXPECT_EQ (found->colourSlot, 4);

    // The live processor saw none of it.
    EXPECT_EQ (live.parameters.state["libraryFile"].toString(), "/somewhere/Old.q480q");
    EXPECT_FLOAT_EQ (live.parameters.getRawParameterValue ("prgA.run")->load(), 1.0f);
}

TEST (ReplyExtraction, ProviderEnvelopes)
{
    // Claude: every text block, in order, makes the patch text.
    const auto patch = tulvex::test::minimalPatchText ("Two Blocks");
    // The patch is split across two text blocks with a tool_use block between them. To pass,
    // extraction must join the text blocks in order and skip the other block.
    const auto half = patch.length() / 2;
    const auto claude = juce::String (R"({"content":[{"type":"text","text":)")
                        + juce::JSON::toString (patch.substring (0, half))
                        + R"(},{"type":"tool_use","text":"ignored"},{"type":"text","text":)"
                        + juce::JSON::toString (patch.substring (half)) + "}]}";
    const auto fromClaude = extractPatchFromReply (claude, true, claudeApiKind);
    EXPECT_EQ (fromClaude.error, "");
    EXPECT_EQ (fromClaude.patch["name"].toString(), "Two Blocks");

    // envelopeFor builds the aiApiKind reply body around the patch.
    const auto openAi =
        extractPatchFromReply (juce::String (tulvex::test::envelopeFor (aiApiKind, patch)), true, aiApiKind);
    EXPECT_EQ (openAi.error, "");
    EXPECT_EQ (openAi.patch["modules"].size(), 0);

    // An empty choices array, text that is not JSON, and a blank text block all give the same
    // no-patch-text message.
    for (const auto* empty : { R"({"choices":[]})", "not json", R"({"content":[{"type":"text","text":"  "}]})" })
        EXPECT_EQ (extractPatchFromReply (empty, true, aiApiKind).error,
                   "The provider returned no patch text. Check model support or try another model.")
            << empty;

    // 2097153 is one byte past 2 MiB, and the size error wins even though the text is only spaces.
    const juce::String huge (std::string (2097153, ' ').c_str());
    EXPECT_EQ (extractPatchFromReply (huge, false, otherAppKind).error, "The AI response is too large.");
}
