/*
 * Tests the AI roll. buildRollRequest reads a processor's parameter state and a seed, then returns
 * a request; the tests check its prompt, rack capacity, tempo and forced finish and cable style.
 * rollCapacity picks an even rack size from a min/max range. applyRollOverrides rewrites a parsed
 * AI reply so the request's choices and locks win. The last test drives the editor, where a stored
 * toolbar file turns Random into an AI roll that opens the assistant and leaves the patch as it
 * was.
 */
#include "ai/AiRoll.h"
#include "editor/GuiTestSupport.h"
#include "engine/TulvexProcessor.h"
#include "library/LibraryTestSupport.h"
#include "library/PatchDigest.h"
#include "panels/LookColours.h"

#include <gtest/gtest.h>
#include <set>

using namespace tulvex;
using namespace tulvex::ai;

TEST (AiRoll, TheSameSeedSettingsAndPatchGiveTheSamePrompt)
{
    TulvexProcessor first, second;
    for (auto* p : { &first, &second })
        p->parameters.state.setProperty ("soundDirection", 4, nullptr);

    // Two processors with equal state and the same seed must give identical requests, so the
    // result depends only on state and seed.
    const auto a = buildRollRequest (first, false, 1234);
    const auto b = buildRollRequest (second, false, 1234);
    EXPECT_EQ (a.prompt, b.prompt);
    EXPECT_EQ (a.rackCapacity, b.rackCapacity);
    EXPECT_EQ (a.theme, b.theme);
    EXPECT_TRUE (a.prompt.startsWith ("AI Random / "));
    EXPECT_TRUE (
        a.prompt.endsWith ("discovery 1234; this number is only a variation cue. Return a short original name."));
    EXPECT_TRUE (a.prompt.contains ("Rack capacity: " + juce::String (a.rackCapacity) + " spaces;"));
    EXPECT_TRUE (a.prompt.contains ("Cable density range: 0.12 to 1.00. "));
    // A seed one apart changes the prompt, so the seed drives the rolled choices and not only the
    // trailing discovery number.
    EXPECT_NE (buildRollRequest (first, false, 1235).prompt, a.prompt);

    // Passing true asks for a repatch: it keeps the current rack size and leaves finish and cable
    // style unforced at -1.
    const auto r = buildRollRequest (first, true, 99);
    EXPECT_TRUE (r.prompt.startsWith ("AI Repatch / "));
    EXPECT_EQ (r.rackCapacity, first.getRackSize()) << "a repatch keeps the rack";
    EXPECT_EQ (r.theme, -1);
    EXPECT_EQ (r.cableTheme, -1);
    EXPECT_TRUE (r.prompt.contains ("Knob variation preference: 25%. "));
}

TEST (AiRoll, AFollowedMidiClockSetsTheTempo)
{
    struct Case
    {
        bool ioClock;
        float clockBpm;
        bool fromClock;
    };
    // Only the first case follows the clock. With the flag off a valid BPM is ignored, and a
    // reading of 0 BPM counts as no clock, so the tempo falls back to a rolled value between 40
    // and 220.
    for (const auto& c : { Case { true, 123.4f, true }, Case { false, 123.4f, false }, Case { true, 0.0f, false } })
    {
        SCOPED_TRACE (juce::String ((int) c.ioClock) + " " + juce::String (c.clockBpm));
        TulvexProcessor processor;
        processor.parameters.state.setProperty ("ioClock", c.ioClock, nullptr);
        processor.ioBus.clockBpm.store (c.clockBpm);
        const auto roll = buildRollRequest (processor, false, 77);
        EXPECT_EQ (roll.tempoFromClock, c.fromClock);
        EXPECT_EQ (roll.prompt.contains ("Tempo 123.4 BPM from the external MIDI clock. "), c.fromClock);
        EXPECT_EQ (roll.prompt.contains ("from the external MIDI clock"), c.fromClock);
        if (c.fromClock)
            EXPECT_NEAR (roll.tempo, 123.4, 1.0e-4);
        else
            EXPECT_TRUE (roll.tempo >= 40.0 && roll.tempo <= 220.0) << roll.tempo;
    }
}

TEST (AiRoll, CapacityFollowsTheRackSizeSettings)
{
    struct Case
    {
        int sizeMin, sizeMax, lowest, highest;
    };
    // Each case is min, max, then the lowest and highest capacity expected. A reversed range (10,
    // 6) is swapped, (3, 30) is held to 4..24, and an odd pair (7, 7) rounds up to 8.
    for (const auto& c : { Case { 10, 6, 6, 10 }, Case { 3, 30, 4, 24 }, Case { 24, 24, 24, 24 }, Case { 7, 7, 8, 8 } })
    {
        std::set<int> seen;
        for (int seed = 0; seed < 400; ++seed)
        {
            juce::Random rng ((juce::int64) seed * 2654435761LL);
            const int capacity = rollCapacity (c.sizeMin, c.sizeMax, rng);
            EXPECT_EQ (capacity % 2, 0);
            EXPECT_GE (capacity, c.lowest);
            EXPECT_LE (capacity, c.highest);
            seen.insert (capacity);
        }
        // Every even value in range must turn up over 400 seeds; for example, 4..24 gives (24 - 4)
        // / 2 + 1 = 11 distinct capacities.
        EXPECT_EQ ((int) seen.size(), (c.highest - c.lowest) / 2 + 1) << c.sizeMin << ".." << c.sizeMax;
    }

    TulvexProcessor processor;
    // juce::ValueTree copies share one underlying tree, so properties set through this copy reach
    // the processor.
    auto state = processor.parameters.state;
    state.setProperty ("randSizeMin", 10, nullptr);
    state.setProperty ("randSizeMax", 6, nullptr);
    // The stored finish is 16, and the roll must force a different one, which here falls in 0..15.
    state.setProperty ("theme", 16, nullptr);
    for (int seed = 0; seed < 40; ++seed)
    {
        const auto roll = buildRollRequest (processor, false, seed);
        EXPECT_TRUE (roll.rackCapacity == 6 || roll.rackCapacity == 8 || roll.rackCapacity == 10);
        EXPECT_GE (roll.theme, 0);
        EXPECT_LE (roll.theme, 15) << "the forced finish differs from the current one";
    }
    // With randCaseSize off the roll keeps the processor's current rack size instead of rolling
    // one.
    state.setProperty ("randCaseSize", false, nullptr);
    EXPECT_EQ (buildRollRequest (processor, false, 5).rackCapacity, processor.getRackSize());
}

TEST (AiRoll, ANewInstanceIsNeverForcedToTheLookItAlreadyShows)
{
    // The editor of a new instance shows its default finish and cable style; an AI Random roll
    // always picks another of each, and over many seeds every other one.
    tulvex::test::EditorRig rig;
    // Without stored theme or cableway properties the editor shows finish 4 and cable style 5,
    // which are the values every roll must avoid.
    const int shownFinish = tulvex::currentFinish, shownCableStyle = tulvex::currentCableStyle;
    ASSERT_EQ (shownFinish, 4);
    ASSERT_EQ (shownCableStyle, 5);
    ASSERT_FALSE (rig.state().hasProperty ("theme"));
    ASSERT_FALSE (rig.state().hasProperty ("cableway"));

    std::set<int> finishes, cableStyles;
    // Across these 600 seeds, negative ones included, the rolls must cover every other finish in
    // 0..16 and every other cable style in 0..6.
    for (int seed = -300; seed < 300; ++seed)
    {
        const auto roll = buildRollRequest (*rig.processor, false, seed * 7919);
        EXPECT_NE (roll.theme, shownFinish) << seed;
        EXPECT_NE (roll.cableTheme, shownCableStyle) << seed;
        finishes.insert (roll.theme);
        cableStyles.insert (roll.cableTheme);
    }
    std::set<int> otherFinishes, otherCableStyles;
    for (int i = 0; i <= 16; ++i)
        if (i != shownFinish)
            otherFinishes.insert (i);
    for (int i = 0; i <= 6; ++i)
        if (i != shownCableStyle)
            otherCableStyles.insert (i);
    EXPECT_EQ (finishes, otherFinishes);
    EXPECT_EQ (cableStyles, otherCableStyles);
}

TEST (AiRoll, OverridesForceTheLooksAndDropLockedRows)
{
    TulvexProcessor processor;
    // A knob variation of 0 makes the repatch lock every float control, so out.master lands in
    // roll.locked.
    processor.parameters.state.setProperty ("rpKnobVar", 0.0, nullptr);
    const auto roll = buildRollRequest (processor, true, 7);
    ASSERT_TRUE (roll.locked.count ("out.master") > 0) << "no knob variation locks every float control";

    auto reply = juce::JSON::parse (
        R"({"theme":3,"cableTheme":2,"caseSize":20,"midiRequired":true,"parameters":[{"id":"out.master","value":0.5},{"id":"not.a.knob","value":1}]})");
    // The overrides reset theme and cable theme to -1 as a repatch leaves them, set the case size
    // to the request's capacity and clear midiRequired. They also drop the locked out.master row,
    // while the unknown id passes through.
    applyRollOverrides (roll, reply);
    EXPECT_EQ ((int) reply["theme"], -1);
    EXPECT_EQ ((int) reply["cableTheme"], -1);
    EXPECT_EQ ((int) reply["caseSize"], roll.rackCapacity);
    EXPECT_FALSE ((bool) reply["midiRequired"]);
    ASSERT_EQ (reply["parameters"].size(), 1);
    EXPECT_EQ (reply["parameters"][0]["id"].toString(), "not.a.knob");
}

namespace
{
class AiToolbarRoll : public tulvex::test::TemporaryHome
{
};
} // namespace

TEST_F (AiToolbarRoll, RandomWithTheAiChoiceOpensTheAssistantAndLeavesThePatchAlone)
{
    // random="1" makes Random an AI roll while repatch="0" leaves Repatch plain, as the button
    // texts show. The file has to exist before the rig builds the editor.
    tulvex::test::writeText (archive().getChildFile ("AI Prompts/Toolbar.xml"),
                             R"(<AIToolbar random="1" repatch="0"/>)");
    tulvex::test::EditorRig rig;
    auto& editor = *rig.editor;
    editor.aiWindowShows = false;
    EXPECT_TRUE (editor.randomButton.getButtonText().startsWith ("AI RANDOM / "));
    EXPECT_EQ (editor.repatchButton.getButtonText(), "REPATCH");

    // This is the patch's digest before the click. The roll only hands its prompt to the assistant
    // and the clipboard, so the digest must be the same afterwards.
    const auto before = patchDigest (*rig.processor->createStateXml(), false);
    editor.randomButton.onClick();
    ASSERT_NE (editor.aiWindow, nullptr);
    auto* panel = editor.aiWindow->panel;
    EXPECT_TRUE (panel->assistant.record.prompt.startsWith ("AI Random / "));
    EXPECT_TRUE (panel->assistant.waitingForPaste) << "the default connection is the other AI app";
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("AI Random / "));
    EXPECT_EQ (patchDigest (*rig.processor->createStateXml(), false), before);

    // A second click while the first request still waits for a paste is refused with a message
    // instead of starting another roll.
    editor.randomButton.onClick();
    EXPECT_EQ (panel->messageLabel.getText(),
               "An AI request is already running. Cancel it before starting another AI roll.");
}
