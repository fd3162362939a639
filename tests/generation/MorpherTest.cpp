/*
 * Tests the processor's Morpher, which watches the program computer's selected slot, loads that
 * slot's source, a factory row written f:N or a library file written l:path, and glides the float
 * knobs from their old values to the new ones over the prgA.morph time. Each fixture stops its
 * timer so the tests call timerCallback themselves; 30 calls make one second here. The helpers
 * snapshot float knobs by parameter ID, leave out the prg parameters that a morph keeps, and build
 * reference knob sets from a separately loaded factory program. Slot sources live as prgSlotN
 * properties on the parameter state, and an empty slot gets a source rolled from a seed built from
 * a roll counter and the slot number.
 */
#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"
#include "library/FactoryPatch.h"
#include "library/LibraryTestSupport.h"
#include "modules/FlightComputer.h"

#include <gtest/gtest.h>
#include <map>

namespace
{
using Values = std::map<juce::String, float>;

// Normalised values of float parameters only; choice and bool parameters are left out, so
// comparisons cover just the knobs that glide.
Values floatKnobs (TulvexProcessor& processor)
{
    Values values;
    for (auto* p : processor.getParameters())
        if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (p))
            values[f->getParameterID()] = p->getValue();
    return values;
}

// Every prg-prefixed parameter of any type, keyed by ID.
Values prgParameters (TulvexProcessor& processor)
{
    Values values;
    for (auto* p : processor.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (p);
            r != nullptr && r->getParameterID().startsWith ("prg"))
            values[r->getParameterID()] = r->getValue();
    return values;
}

// The float knobs (prg ones aside) of a processor that loaded the factory program directly.
Values knobsOfProgram (int program)
{
    // A separate processor gives the values a direct load produces, free of any morph state in the
    // processor under test.
    TulvexProcessor reference;
    reference.loadFactoryPatch (program);
    auto values = floatKnobs (reference);
    for (auto it = values.begin(); it != values.end();)
        it = it->first.startsWith ("prg") ? values.erase (it) : std::next (it);
    return values;
}

// The state as XML text without the given root attribute.
juce::String stateWithout (TulvexProcessor& processor, const juce::String& attribute)
{
    auto xml = processor.createStateXml();
    // Callers strip the attribute that a slot change is expected to alter, so the remaining text
    // must match exactly.
    xml->removeAttribute (attribute);
    return xml->toString();
}

class Morpher : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // Built after the base SetUp and reset before the base TearDown, so the processor lives
        // only while the temporary home exists.
        processor = std::make_unique<TulvexProcessor>();
        processor->morpher->stopTimer(); // ticks are driven by hand
    }

    void TearDown() override
    {
        processor.reset();
        TemporaryHome::TearDown();
    }

    void setMorphSeconds (float seconds)
    {
        auto* morph = processor->parameters.getParameter ("prgA.morph");
        // The morph time is given in seconds and converted into the parameter's normalised range.
        morph->setValueNotifyingHost (morph->convertTo0to1 (seconds));
    }

    // Points a slot at a source and makes the program computer move to it.
    void goToSlot (int slot, const juce::String& source)
    {
        processor->setSlotSource (slot, source);
        goToSlot (slot);
    }

    // Selecting a slot on the first program computer is the change the morpher notices on its next
    // tick.
    void goToSlot (int slot) { processor->modulePointers.prg[0]->selectSlot (slot); }

    juce::String slotSource (int slot) { return processor->parameters.state["prgSlot" + juce::String (slot)]; }

    TulvexProcessor::Morpher& morpher() { return *processor->morpher; }

    std::unique_ptr<TulvexProcessor> processor;
};

TEST_F (Morpher, ShortMorphTimesLoadTheSlotAtOnce)
{
    const auto expected = knobsOfProgram (5);

    for (const auto seconds : { 0.0f, 0.02f })
    {
        processor->loadFactoryPatch (0);
        setMorphSeconds (seconds);
        goToSlot (3, "f:5");
        // 0.02 s is shorter than one 1/30 s tick, so both times expect this single tick to finish
        // the load with no morph left running.
        morpher().timerCallback();

        EXPECT_FALSE (morpher().active) << seconds;
        EXPECT_EQ (processor->modulePointers.prg[0]->loadedSlot.load(), 3);
        for (const auto& [id, value] : floatKnobs (*processor))
            if (! id.startsWith ("prg"))
            {
                ASSERT_NEAR (value, expected.at (id), 1.0e-6f) << id << " at " << seconds << " s";
            }
    }
}

TEST_F (Morpher, TwoSecondMorphIsHalfWayAfterOneSecondAndArrivesAfterTwo)
{
    const auto target = knobsOfProgram (5);
    setMorphSeconds (2.0f);
    const auto start = floatKnobs (*processor);

    goToSlot (2, "f:5");
    morpher().timerCallback(); // sees the change and loads: the knobs are put back to the start
    ASSERT_TRUE (morpher().active);

    int moving = 0;
    for (int tick = 0; tick < 30; ++tick) // 1 s at 30 Hz
        morpher().timerCallback();
    for (const auto& [id, value] : floatKnobs (*processor))
    {
        if (id.startsWith ("prg"))
            continue;
        // Smoothstep at t = 0.5 is exactly one half.
        EXPECT_NEAR (value, (start.at (id) + target.at (id)) * 0.5f, 0.001f) << id;
        // Counting knobs that differ by more than 0.01 shows the halfway check compared values
        // that actually moved.
        moving += std::abs (start.at (id) - target.at (id)) > 0.01f ? 1 : 0;
    }
    EXPECT_GT (moving, 0);
    EXPECT_TRUE (morpher().active);

    // Thirty more ticks sum to a hair under 2 s; the morph ends on the tick after.
    for (int tick = 0; tick < 31; ++tick)
        morpher().timerCallback();
    EXPECT_FALSE (morpher().active);
    for (const auto& [id, value] : floatKnobs (*processor))
        if (! id.startsWith ("prg"))
        {
            EXPECT_NEAR (value, target.at (id), 0.001f) << id;
        }
}

TEST_F (Morpher, ProgramComputerSettingsNeverChange)
{
    // Away from their defaults, which every factory load would otherwise restore.
    for (const auto& [id, ignored] : prgParameters (*processor))
        if (auto* p = processor->parameters.getParameter (id))
            p->setValueNotifyingHost (0.37f);
    setMorphSeconds (1.0f);
    const auto before = prgParameters (*processor);

    goToSlot (1, "f:7");
    for (int tick = 0; tick < 40; ++tick)
        morpher().timerCallback();
    // A second slot change, ticked once, would catch a load that resets prg values as it starts.
    goToSlot (4, "f:12");
    morpher().timerCallback();

    // The maps compare IDs and exact values, so any write to a prg parameter fails the test.
    EXPECT_EQ (prgParameters (*processor), before);
}

TEST_F (Morpher, ASlotChangeMidMorphStartsFromTheHalfWayValues)
{
    setMorphSeconds (2.0f);
    goToSlot (2, "f:5");
    morpher().timerCallback();
    for (int tick = 0; tick < 30; ++tick)
        morpher().timerCallback();
    // After 31 ticks of a 2 s morph the knobs sit near halfway and the morph is still running.
    const auto halfWay = floatKnobs (*processor);

    goToSlot (6, "f:9");
    morpher().timerCallback();
    ASSERT_TRUE (morpher().active);
    // startValues is keyed by parameter pointer; a slot change mid-morph must capture the current
    // knobs, not the first morph's start.
    ASSERT_FALSE (morpher().startValues.empty());
    for (const auto& [parameter, value] : morpher().startValues)
        EXPECT_FLOAT_EQ (value, halfWay.at (parameter->getParameterID()));
}

TEST_F (Morpher, CancelStopsTheMorphAndForgetsUnseenSlotChanges)
{
    setMorphSeconds (1.0f);
    goToSlot (2, "f:5");
    morpher().timerCallback();
    ASSERT_TRUE (morpher().active);

    // Cancelling ends the glide where it stands and empties both value maps.
    processor->cancelMorph();
    EXPECT_FALSE (morpher().active);
    EXPECT_TRUE (morpher().startValues.empty());
    EXPECT_TRUE (morpher().targetValues.empty());

    goToSlot (4, "f:9");
    // Cancelling before any tick drops the pending slot change, so the next tick neither loads nor
    // alters state.
    processor->cancelMorph();
    const auto before = processor->createStateXml()->toString();
    morpher().timerCallback();
    EXPECT_FALSE (morpher().active);
    EXPECT_EQ (processor->createStateXml()->toString(), before);
}

TEST (MorpherRollSeed, WrapsAsUnsigned32BitThenReadsSigned)
{
    // 40503 + 3 × 977 = 43434, the seed of roll 1 for slot 3.
    EXPECT_EQ (tulvex::morpherRollSeed (1, 3), 40503 + 3 * 977);
    // 100001 x 40503 = 4050340503, which is 4050340503 - 2^32 = -244626793 as a signed value.
    EXPECT_EQ (tulvex::morpherRollSeed (100001, 0), -244626793);
    // Slot 2 adds 2 × 977 = 1954 to the wrapped value.
    EXPECT_EQ (tulvex::morpherRollSeed (100001, 2), -244626793 + 1954);
}

TEST_F (Morpher, AnEmptySlotRollsByItsSeedAndKeepsTheRoll)
{
    // Two library files, so the roll covers factory rows and files.
    juce::StringArray files;
    for (const auto* name : { "Alpha", "Beta" })
    {
        const auto file = patches().getChildFile ("My Patches").getChildFile (juce::String (name) + ".q480q");
        // Each file holds this processor's own state, so either one is a loadable patch.
        tulvex::test::writeText (file, processor->createStateXml()->toString());
        files.add (file.getFullPathName());
    }

    const auto n = (int) tulvex::factoryPatches().size();
    for (const auto slot : { 3, 5 })
    {
        // The roll count goes up once per roll; its seed is count x 40503 + slot x 977.
        const auto rollCount = morpher().rollCount + 1;
        juce::Random rng (rollCount * 40503 + slot * 977);
        // nextInt (n + 2) picks one of n factory rows or one of the two files; k = n + 1, for
        // example, gives l: followed by files[1].
        const auto k = rng.nextInt (n + 2);
        const auto expected = k < n ? "f:" + juce::String (k) : "l:" + files[k - n];

        goToSlot (slot, {});
        morpher().timerCallback();
        EXPECT_EQ (slotSource (slot), expected) << slot;
        EXPECT_EQ (morpher().rollCount, rollCount);
    }

    // A later visit plays the stored roll and rolls nothing.
    const auto stored = slotSource (3);
    goToSlot (0, "f:1");
    morpher().timerCallback();
    goToSlot (3);
    morpher().timerCallback();
    EXPECT_EQ (slotSource (3), stored);
    // Two rolls took place, for slots 3 and 5; slot 0 had an explicit source and slot 3 replayed
    // its stored roll.
    EXPECT_EQ (morpher().rollCount, 2);
}

TEST_F (Morpher, TwoProcessorsRollTheSameSlotAlike)
{
    TulvexProcessor other;
    other.morpher->stopTimer();

    // Both processors are fresh and share the same roll count, so the same slot draws the same
    // seed and so the same source.
    goToSlot (2, {});
    morpher().timerCallback();
    other.setSlotSource (2, {});
    other.modulePointers.prg[0]->selectSlot (2);
    other.morpher->timerCallback();

    // No library files are written in this test, so the roll can only land on a factory row.
    EXPECT_TRUE (slotSource (2).startsWith ("f:"));
    EXPECT_EQ (other.parameters.state["prgSlot2"].toString(), slotSource (2));
}

TEST_F (Morpher, ABadLibrarySlotEmptiesTheSlotAndChangesNothingElse)
{
    const auto folder = patches().getChildFile ("My Patches");
    // One file is not XML; the other is XML under a foreign root, carrying a knob value that must
    // not be applied.
    tulvex::test::writeText (folder.getChildFile ("Garbage.q480q"), "this is not xml <<<");
    tulvex::test::writeText (folder.getChildFile ("Other.q480q"),
                             "<OTHER><PARAM id=\"osc1.coarse\" value=\"900\"/></OTHER>");

    processor->loadFactoryPatch (4);
    setMorphSeconds (0.0f);

    // Missing, unparsable, foreign-rooted and relative paths must all fail the same way.
    for (const auto& path :
         { folder.getChildFile ("Missing.q480q").getFullPathName(),
           folder.getChildFile ("Garbage.q480q").getFullPathName(),
           folder.getChildFile ("Other.q480q").getFullPathName(), juce::String ("relative/Other.q480q") })
    {
        goToSlot (1, "l:" + path);
        // Captured after the source is set, so that only prgSlot1, which the failure clears, is
        // excluded from the comparison.
        const auto before = stateWithout (*processor, "prgSlot1");
        morpher().timerCallback();

        EXPECT_EQ (slotSource (1), "") << path;
        EXPECT_FALSE (morpher().active) << path;
        EXPECT_EQ (stateWithout (*processor, "prgSlot1"), before) << path;
    }
}

TEST_F (Morpher, ALibraryPatchLoadsButKeepsTheSlotSourcesInForce)
{
    // A patch file with its own knob value and its own slot sources.
    TulvexProcessor author;
    auto* coarse = author.parameters.getParameter ("osc1.coarse");
    coarse->setValueNotifyingHost (0.8f);
    // Slot sources stored in the file must not replace those of the processor that loads it.
    author.setSlotSource (0, "f:9");
    author.setSlotSource (6, "f:11");
    const auto file = patches().getChildFile ("My Patches").getChildFile ("Source.q480q");
    tulvex::test::writeText (file, author.createStateXml()->toString());

    setMorphSeconds (0.0f);
    processor->setSlotSource (0, "f:1");
    goToSlot (4, "l:" + file.getFullPathName());
    morpher().timerCallback();

    // The file's knob value arrives, while slot 0 keeps f:1, slot 4 keeps the file path, and the
    // file's slot 6 never appears.
    EXPECT_NEAR (processor->parameters.getParameter ("osc1.coarse")->getValue(), 0.8f, 1.0e-6f);
    EXPECT_EQ (slotSource (0), "f:1");
    EXPECT_EQ (slotSource (4), "l:" + file.getFullPathName());
    EXPECT_FALSE (processor->parameters.state.hasProperty ("prgSlot6"));
}

TEST_F (Morpher, FactorySourcesOutOfRangeOrNotNumbersClampToTheTable)
{
    const auto last = (int) tulvex::factoryPatches().size() - 1;
    struct Case
    {
        const char* source;
        int program;
    };
    // An index above the table clamps to its last row, negative and non-numeric text both clamp to
    // row 0, and a valid index loads as given.
    for (const auto& c : { Case { "f:99999", last }, Case { "f:-4", 0 }, Case { "f:abc", 0 }, Case { "f:7", 7 } })
    {
        setMorphSeconds (0.0f);
        goToSlot (1, c.source);
        morpher().timerCallback();
        // A zero morph time makes each load take effect on the single tick.
        EXPECT_EQ (processor->getCurrentProgram(), c.program) << c.source;
    }
}

} // namespace
