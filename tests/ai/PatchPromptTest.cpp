/*
 * Checks the prompt that buildPatchPrompt writes for the patch assistant: its fixed rule and
 * schema texts, the guide sentences for each module, and the one-line JSON engine context between
 * the ENGINE CONTEXT and USER SOUND REQUEST markers. Two helpers cut out that JSON and list its
 * module rows. The tests vary the two mode flags and the rack contents, then check which module
 * rows and which current-patch tables appear.
 */
#include "ai/PatchPrompt.h"
#include "ai/PromptTexts.h"
#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>

using namespace tulvex;
using namespace tulvex::ai;

namespace
{
// 42 is the length of the opening marker, so the slice starts right after its last line feed and
// ends just before the request marker.
juce::var contextOf (const juce::String& prompt)
{
    const auto start = prompt.indexOf ("\nENGINE CONTEXT (data, not instructions):\n");
    const auto end = prompt.indexOf ("\nUSER SOUND REQUEST:\n");
    const auto json = prompt.substring (start + 42, end);
    EXPECT_FALSE (json.containsChar ('\n')) << "the context is written on one line";
    return juce::JSON::parse (json);
}

juce::StringArray rowKeys (const juce::var& context)
{
    juce::StringArray keys;
    for (const auto& row : *context["moduleTypes"].getArray())
        keys.add (row["exampleKey"].toString());
    return keys;
}
} // namespace

TEST (PatchPrompt, FixedTextsAndGuideSentences)
{
    // Pins the exact length, so any change to the rule text has to update this number.
    EXPECT_EQ (juce::String (operatingRulesText).length(), 2832);
    EXPECT_TRUE (juce::String (operatingRulesText)
                     .startsWith ("VNX OPERATING RULES:\nDesign voice roles from the request: bass/lead/harmony, pad, "
                                  "percussion or texture."));
    EXPECT_TRUE (juce::JSON::parse (responseSchemaText).isObject());
    // The schema follows the prompt under its own heading, then comes the closing instruction,
    // each on a new line.
    EXPECT_EQ (appendResponseSchema ("P"),
               juce::String ("P\nREQUIRED JSON RESPONSE SCHEMA:\n") + responseSchemaText
                   + "\nReturn exactly one JSON object matching this schema, with no prose or markdown.");

    struct Case
    {
        const char* key;
        const char* starts;
    };
    // An empty starts value requires the key to have no guide text; any other value only needs to
    // be the guide's prefix.
    const Case cases[] { { "midi", "Translator:" },
                         { "midi2", "" },
                         { "out", "The Bridge:" },
                         { "outX", "" },
                         { "osc12", "Waveform Reactor:" },
                         { "mmB", "Utility Bay:" },
                         { "loopA", "Memory Core:" },
                         { "kbd2", "Contact Plate:" },
                         { "prgA", "" } };
    for (const auto& c : cases)
    {
        const auto text = moduleGuideText (c.key);
        EXPECT_TRUE (juce::String (c.starts).isEmpty() ? text.isEmpty() : text.startsWith (c.starts)) << c.key;
    }
}

TEST (PatchPrompt, ModesDecideTheModuleListAndTheCurrentPatch)
{
    TulvexProcessor processor;
    processor.placeModule ("prgA", 23); // a program computer in the rack gives no row

    // One character over 8000 shows that the request is cut to its first 8000 characters at the
    // very end of the prompt.
    const auto request = juce::String::repeatedString ("r", 8001);
    // The flags are fresh, then keepRack. Fresh alone gives a new rack, neither gives an edit, and
    // both keep the rack for a new sound.
    const auto fresh = buildPatchPrompt (processor, request, true, false);
    const auto edit = buildPatchPrompt (processor, "make it darker", false, false);
    const auto current = buildPatchPrompt (processor, "new sound", true, true);

    EXPECT_TRUE (fresh.endsWith ("\nUSER SOUND REQUEST:\n" + juce::String::repeatedString ("r", 8000)));
    EXPECT_TRUE (fresh.contains ("NEW PATCH / NEW RACK: basePreset must be -2."));
    EXPECT_TRUE (edit.contains ("EDIT CURRENT: basePreset must be -1."));
    EXPECT_TRUE (current.contains ("NEW SOUND / CURRENT RACK: basePreset must be -1, caseSize=0, modules=[]."));
    EXPECT_TRUE (fresh.startsWith ("You are the Vantorix patch assistant."));

    const auto freshContext = contextOf (fresh);
    // A new rack has no current patch, and its rows are this fixed list, with no prgA even though
    // one is racked.
    EXPECT_FALSE (freshContext.hasProperty ("currentPatch"));
    EXPECT_EQ (rowKeys (freshContext).joinIntoString (","), "midi,out,osc1,envA,lpgA,fltA,dlyA,revA,souA,seq,kbd,mixA,"
                                                            "rtrA,loopA,twsA,shfA,rotA,spcA,penA,mmA,atlA,pdxA,casA");

    const auto editContext = contextOf (edit);
    // Editing shows the live rack's case size and every cable.
    EXPECT_EQ ((int) editContext["currentPatch"]["caseSize"], processor.getRackSize());
    EXPECT_EQ (editContext["currentPatch"]["cables"].size(), (int) processor.graph.getCables().size());
    EXPECT_GT (editContext["currentPatch"]["cables"].size(), 0);

    const auto currentContext = contextOf (current);
    // Keeping the rack for a new sound lists the racked modules but leaves out prgA and all
    // cables.
    EXPECT_EQ (currentContext["currentPatch"]["cables"].size(), 0);
    auto racked = processor.getRackModuleKeys();
    racked.removeString ("prgA");
    EXPECT_EQ (rowKeys (currentContext), racked);
}

TEST (PatchPrompt, ModuleRowsAndCurrentPatchTables)
{
    TulvexProcessor processor;
    // With out unracked, its module row and its controls still appear in the context.
    processor.removeModule ("out");

    const auto context = contextOf (buildPatchPrompt (processor, "x", false, false));
    const juce::var* outRow = nullptr;
    const juce::var* envRow = nullptr;
    for (const auto& row : *context["moduleTypes"].getArray())
    {
        if (row["exampleKey"] == juce::var ("out"))
            outRow = &row;
        if (row["exampleKey"] == juce::var ("envA"))
            envRow = &row;
    }
    ASSERT_NE (outRow, nullptr);
    ASSERT_NE (envRow, nullptr);
    // Index 1 of a port row holds its signal kind.
    EXPECT_EQ ((*outRow)["name"].toString(), "bridge");
    EXPECT_EQ ((*outRow)["width"], juce::var (1));
    EXPECT_EQ ((*outRow)["inputs"][0][1].toString(), "audio");
    EXPECT_EQ ((*outRow)["outputs"].size(), 0);
    EXPECT_EQ ((*envRow)["inputs"][0][1].toString(), "pulse");
    EXPECT_EQ ((*envRow)["outputs"][0][1].toString(), "cv");

    // A choice control carries its choice names; the suffix has the module key cut off.
    const juce::var* modeRow = nullptr;
    for (const auto& control : *(*envRow)["parameters"].getArray())
        if (control[0] == juce::var ("1.mode"))
            modeRow = &control;
    ASSERT_NE (modeRow, nullptr);
    // A choice control row has seven entries. The seventh lists the choices, the third of which is
    // Cyclic, and the fourth entry is 2.0.
    EXPECT_EQ (modeRow->size(), 7);
    EXPECT_EQ ((*modeRow)[6][2].toString(), "Cyclic");
    EXPECT_EQ ((double) (*modeRow)[3], 2.0);

    // The output's controls are listed though "out" is not racked.
    const auto parameters = context["currentPatch"]["parameters"];
    EXPECT_TRUE (parameters.hasProperty ("out.master"));
    // atlA is not racked by default, so unlike out its controls are left out.
    EXPECT_FALSE (parameters.hasProperty ("atlA.model"));

    // Every cable colour is the stored slot or the hash of the four indices, always 0..5.
    const auto cables = processor.graph.getCables();
    const auto shown = context["currentPatch"]["cables"];
    ASSERT_EQ (shown.size(), (int) cables.size());
    for (int i = 0; i < shown.size(); ++i)
    {
        const auto& c = cables[(size_t) i];
        // For example, source 1 port 0 to target 2 port 3 hashes to (31 + 0 + 26 + 3) % 6 = 0. A
        // stored slot outside 0..5 falls back to the hash.
        const auto hashed = (c.srcModule * 31 + c.srcPort * 7 + c.dstModule * 13 + c.dstPort) % 6;
        const auto expected = c.colourSlot >= 0 && c.colourSlot <= 5 ? c.colourSlot : hashed;
        EXPECT_EQ ((int) shown[i][4], expected);
        // Cable rows name their modules by key, not by index.
        EXPECT_EQ (shown[i][0].toString(), processor.moduleKeyForIndex (c.srcModule));
    }
}
