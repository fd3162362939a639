/*
 * Tests how the processor writes its state and reads it back. On the message thread,
 * createStateXml first brings the live parameter tree up to date with the engine's cables, loop
 * recorders and preset, then returns XML equivalent to that tree. getStateInformation on another
 * thread writes only a copy. The restore paths rebuild cables by module key, loop events by
 * recorder key, root properties and parameter values, dropping bad input without failing the
 * restore. restoreEdited and replaceChild let each case take the current state, change one part of
 * its XML and restore it.
 */
#include "engine/RackTestSupport.h"
#include "engine/StateInput.h"
#include "generation/Animator.h"
#include "modules/MemoryCore.h"

#include <optional>
#include <thread>

namespace tulvex::test
{
namespace
{

// The current state with `edit` applied to its XML, restored into the processor.
void restoreEdited (TulvexProcessor& processor, const std::function<void (juce::XmlElement&)>& edit)
{
    // Starts from the state as it now stands, so only the part that edit touches differs.
    auto xml = processor.createStateXml();
    ASSERT_NE (xml, nullptr);
    edit (*xml);
    // A failed ASSERT here returns only from this helper. The calling test then carries on with
    // the unrestored processor.
    ASSERT_TRUE (processor.restoreStateXml (*xml));
}

void replaceChild (juce::XmlElement& root, const juce::String& name, const char* text)
{
    // Every child of that name is removed, not just the first, so no duplicate survives.
    while (auto* old = root.getChildByName (name))
        root.removeChildElement (old, true);
    // Null text leaves the element absent. Otherwise release passes ownership of the parsed
    // element to root.
    if (text != nullptr)
        root.addChildElement (juce::parseXML (text).release());
}

//==============================================================================================
TEST (RackState, TakingAStateOnTheMessageThreadUpdatesTheLiveTree)
{
    TulvexProcessor processor;
    auto& live = processor.parameters.state;
    // A fresh processor has no LOOPS child yet.
    EXPECT_FALSE (live.getChildWithName ("LOOPS").isValid()) << "LOOPS comes with the first state taken";

    // loop[1] is the recorder saved under the key "loopB".
    processor.modulePointers.loop[1]->setEventsFromText ("0:1.5000:1,480:0.0000:0,");
    {
        // A cable the tree has not heard of yet.
        const juce::ScopedLock edit (processor.graph.editLock);
        // Added straight to the graph under its edit lock, so the tree has not heard of it until a
        // state is taken.
        processor.graph.addCable (cableByKeys (processor, "osc2", 0, "out", 1, 3));
    }

    const auto xml = processor.createStateXml();
    ASSERT_NE (xml, nullptr);

    // Taking the state on the message thread pushed the engine's cables, the new one included,
    // into the live tree.
    EXPECT_EQ (treeCables (live), engineCables (processor));
    const auto loops = live.getChildWithName ("LOOPS");
    // Only the recorder that has events gets a LOOP child; empty recorders are left out.
    ASSERT_EQ (loops.getNumChildren(), 1);
    EXPECT_EQ (loops.getChild (0)["key"].toString(), "loopB");
    EXPECT_EQ (loops.getChild (0)["ev"].toString(), "0:1.5000:1,480:0.0000:0,");
    EXPECT_EQ ((int) live["preset"], 0);
    // The returned XML and the live tree now hold the same state.
    EXPECT_TRUE (juce::ValueTree::fromXml (*xml).isEquivalentTo (live));
}

TEST (RackState, TakingAStateOffTheMessageThreadOnlyWritesTheCopy)
{
    TulvexProcessor processor;
    // A first state is taken so the live tree is current before the snapshot.
    processor.createStateXml();
    const auto liveBefore = processor.parameters.state.toXmlString();

    processor.modulePointers.loop[0]->setEventsFromText ("5:0.2500:1,");
    {
        const juce::ScopedLock edit (processor.graph.editLock);
        processor.graph.addCable (cableByKeys (processor, "osc2", 0, "out", 1, 3));
    }

    juce::MemoryBlock offThread;
    // getStateInformation runs on a thread of its own, not the message thread, so it must not
    // touch the live tree.
    std::thread host ([&] { processor.getStateInformation (offThread); });
    host.join();

    // The live tree is unchanged, still lacking both the new loop events and the new cable.
    EXPECT_EQ (processor.parameters.state.toXmlString(), liveBefore);

    const auto xml = readStateBlock (offThread.getData(), (int) offThread.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("LOOPS")->getChildByAttribute ("key", "loopA"), nullptr);
    // The copy still carries the edits: loopA's events and the added cable, among 9 cables.
    EXPECT_EQ (xml->getChildByName ("CABLES")->getNumChildElements(), 9);

    // The same state as the message thread takes it.
    EXPECT_EQ (offThread, stateBlock (processor));
}

TEST (RackState, CablesAreRestoredByKeyAndRefusedSilently)
{
    struct Case
    {
        const char* name;
        const char* cables; // the CABLES element, or null for none
        std::vector<CableRow> expected;
        // When true, a fresh processor's cables are expected instead of the expected list.
        bool defaults = false; // the default cabling instead
    };

    // Automatic colours are computed from pool indices; these are those of this pool.
    TulvexProcessor processor;
    // The colour slot a cable gets when none is stored, computed from its pool indices in this
    // processor.
    const auto autoColour = [&] (const char* s, int sp, const char* d, int dp) {
        return cableColourSlot (cableByKeys (processor, s, sp, d, dp));
    };

    // A missing CABLES element, or one whose cables are all unknown or refused, falls back to the
    // default cabling. An empty CABLES element means no cables at all.
    const Case cases[] {
        { "no CABLES: default cabling", nullptr, {}, true },
        { "empty CABLES: no cables", "<CABLES/>", {} },
        { "only unknown keys: default cabling",
          "<CABLES><CABLE sk='nope' sp='0' dk='out' dp='0'/><CABLE sk='osc1' sp='0' dk='osc99' dp='0'/></CABLES>",
          {},
          true },
        { "only refused cables: default cabling",
          "<CABLES><CABLE sk='osc1' sp='0' dk='lpgA' dp='4'/><CABLE sk='osc1' sp='77' dk='out' dp='0'/></CABLES>",
          {},
          true },
        { "no colourSlot: automatic colour, written as computed",
          "<CABLES><CABLE sk='osc1' sp='0' dk='out' dp='0'/></CABLES>",
          { { "osc1", 0, "out", 0, autoColour ("osc1", 0, "out", 0) } } },
        { "colour outside 0..5 is automatic",
          "<CABLES><CABLE sk='osc1' sp='0' dk='out' dp='0' colourSlot='9'/>"
          "<CABLE sk='osc2' sp='0' dk='out' dp='1' colourSlot='-4'/><CABLE sk='osc3' sp='0' dk='out' dp='2' "
          "colourSlot='3'/></CABLES>",
          { { "osc1", 0, "out", 0, autoColour ("osc1", 0, "out", 0) },
            { "osc2", 0, "out", 1, autoColour ("osc2", 0, "out", 1) },
            { "osc3", 0, "out", 2, 3 } } },
        { "no sk: skipped even with a valid dk",
          "<CABLES><CABLE sp='0' dk='out' dp='0' colourSlot='1'/><CABLE sk='osc1' sp='0' dk='out' dp='1' "
          "colourSlot='1'/></CABLES>",
          { { "osc1", 0, "out", 1, 1 } } },
        { "missing and unreadable ports read as 0",
          "<CABLES><CABLE sk='osc1' dk='out' colourSlot='2'/><CABLE sk='osc2' sp='x' dk='out' dp='y' "
          "colourSlot='2'/></CABLES>",
          { { "osc1", 0, "out", 0, 2 }, { "osc2", 0, "out", 0, 2 } } },
        { "bad ports, wrong kinds and duplicates are dropped, the rest kept in order",
          "<CABLES><CABLE sk='osc1' sp='-1' dk='out' dp='0'/><CABLE sk='osc1' sp='99999999999999999999' dk='out' "
          "dp='0'/>"
          "<CABLE sk='envA' sp='0' dk='out' dp='0'/><CABLE sk='osc1' sp='0' dk='out' dp='0' colourSlot='5'/>"
          "<CABLE sk='osc1' sp='0' dk='out' dp='0' colourSlot='1'/><THING sk='envA' sp='0' dk='lpgA' dp='4' "
          "colourSlot='0'/>"
          "<CABLE sk='osc1' sp='0' dp='0'/></CABLES>",
          { { "osc1", 0, "out", 0, 5 }, { "envA", 0, "lpgA", 4, 0 } } },
        { "keys are case-sensitive", "<CABLES><CABLE sk='OSC1' sp='0' dk='out' dp='0'/></CABLES>", {}, true },
    };

    // A separate, untouched processor supplies the default cabling for the fallback cases.
    TulvexProcessor reference;
    const auto defaults = engineCables (reference);

    for (const auto& c : cases)
    {
        // A new counter for each case, so each restore must send exactly one state change and one
        // rack change.
        CallbackCounter callbacks (processor);
        restoreEdited (processor, [&] (juce::XmlElement& xml) { replaceChild (xml, "CABLES", c.cables); });

        // In the bad-ports case, -1 and a number too large for an int are dropped as source ports.
        // envA into out is dropped as the wrong kind. The second osc1-to-out cable is dropped as a
        // duplicate, so the first one's colour 5 stands. A child named THING is still read as a
        // cable, and the one without dk is skipped.
        EXPECT_EQ (engineCables (processor), c.defaults ? defaults : c.expected) << c.name;
        EXPECT_EQ (callbacks.stateChanges, 1) << c.name;
        EXPECT_EQ (callbacks.rackChanges, 1) << c.name;

        // Taking the state writes the engine's cables, with their computed colours.
        processor.createStateXml();
        // After the state is taken, the tree's cables, with their computed colours, must match the
        // engine's.
        expectTreeMirrorsEngine (processor, c.name);
    }
}

TEST (RackState, LoopsAreRestoredByRecorderKey)
{
    struct Case
    {
        const char* name;
        const char* loops;                                  // the LOOPS element, or null for none
        std::vector<std::pair<int, juce::String>> expected; // recorder index, its saved text
    };

    // Restored events are written back with four decimals, so "5:0.25:1" reads back as
    // "5:0.2500:1". Recorder keys loopA to loopL map to indices 0 to 11.
    const Case cases[] {
        { "empty items and bad items are skipped",
          "<LOOPS><LOOP key='loopA' ev='5:0.25:1,,7:1:0,bad'/></LOOPS>",
          { { 0, "5:0.2500:1,7:1.0000:0," } } },
        { "no LOOPS: every recorder empty", nullptr, {} },
        { "unknown and wrong-case keys are dropped",
          "<LOOPS><LOOP key='loopZ' ev='1:1:1,'/><LOOP key='LOOPA' ev='1:1:1,'/><LOOP key='loopL' "
          "ev='2:-0.5:1,'/></LOOPS>",
          { { 11, "2:-0.5000:1," } } },
        { "a later LOOP with the same key replaces an earlier one",
          "<LOOPS><LOOP key='loopC' ev='1:1:1,'/><LOOP key='loopC' ev='9:2:0,'/></LOOPS>",
          { { 2, "9:2.0000:0," } } },
        { "non-finite values and negative positions are dropped",
          "<LOOPS><LOOP key='loopD' ev='1:nan:1,2:inf:1,-5:1:1,3:1e999:0,4:0.5:1,'/></LOOPS>",
          { { 3, "4:0.5000:1," } } },
        { "numbers that do not parse read as 0",
          "<LOOPS><LOOP key='loopE' ev='x:y:1,'/></LOOPS>",
          { { 4, "0:0.0000:1," } } },
    };

    TulvexProcessor processor;
    for (const auto& c : cases)
    {
        // Something recorded everywhere beforehand, which the restore must clear.
        for (auto* recorder : processor.modulePointers.loop)
            recorder->setEventsFromText ("100:1:1,");

        restoreEdited (processor, [&] (juce::XmlElement& xml) { replaceChild (xml, "LOOPS", c.loops); });

        // All 12 recorders are checked. One without an expected entry must read empty, which
        // proves the restore cleared the events set above.
        for (int i = 0; i < 12; ++i)
        {
            juce::String expected;
            for (const auto& [index, text] : c.expected)
                if (index == i)
                    expected = text;
            EXPECT_EQ (processor.modulePointers.loop[(size_t) i]->eventsToText(), expected) << c.name << ", loop " << i;
        }
    }

    // The gate-on count follows the restored events.
    EXPECT_EQ (processor.modulePointers.loop[4]->recordedCount.load(), 1);
}

TEST (RackState, RootPropertiesSetProgramTempoAndAnimation)
{
    struct Case
    {
        const char* name;
        std::optional<juce::String> preset;
        int program;
    };

    // The preset is clamped to 0..143. A missing or unparsable value keeps the program from the
    // case before, which is why three cases expect 17.
    const Case cases[] {
        { "negative", "-3", 0 },
        { "past the end", "1000", 143 },
        { "in range", "17", 17 },
        { "missing keeps the current", {}, 17 },
        { "not a number keeps the current", "abc", 17 },
        { "huge", "99999999999999999999", 143 },
    };

    TulvexProcessor processor;
    for (const auto& c : cases)
    {
        restoreEdited (processor, [&] (juce::XmlElement& xml) {
            if (c.preset)
                xml.setAttribute ("preset", *c.preset);
            else
                xml.removeAttribute ("preset");
        });
        EXPECT_EQ (processor.getCurrentProgram(), c.program) << c.name;
    }

    // A non-finite tempo keeps the previous 96.5, while a missing attribute sets 0.
    for (const auto& [text, tempo] :
         { std::pair<const char*, float> { "96.5", 96.5f }, { "nan", 96.5f }, { "", 0.0f } })
    {
        restoreEdited (processor, [&] (juce::XmlElement& xml) {
            // An empty text stands for removing the attribute.
            if (*text != 0)
                xml.setAttribute ("generationTempo", text);
            else
                xml.removeAttribute ("generationTempo");
        });
        EXPECT_EQ (processor.ioBus.generationTempo.load(), tempo) << text;
    }

    // "animOn" true leaves a running Animator alone; missing or false destroys it.
    processor.setAnimating (true);
    ASSERT_NE (processor.animator, nullptr);
    // The state taken while animating is restored unchanged.
    restoreEdited (processor, [] (juce::XmlElement&) {});
    EXPECT_NE (processor.animator, nullptr);
    restoreEdited (processor, [] (juce::XmlElement& xml) { xml.removeAttribute ("animOn"); });
    EXPECT_EQ (processor.animator, nullptr);
    processor.setAnimating (true);
    restoreEdited (processor, [] (juce::XmlElement& xml) { xml.setAttribute ("animOn", 0); });
    EXPECT_EQ (processor.animator, nullptr);

    // Unknown root properties and children travel unchanged.
    restoreEdited (processor, [] (juce::XmlElement& xml) {
        xml.setAttribute ("someoneElses", "kept as it is");
        xml.createNewChildElement ("EXTRA")->setAttribute ("n", 3);
    });
    const auto xml = processor.createStateXml();
    EXPECT_EQ (xml->getStringAttribute ("someoneElses"), "kept as it is");
    EXPECT_NE (xml->getChildByName ("EXTRA"), nullptr);
}

TEST (RackState, MissingParametersKeepTheirValuesExceptSequencerSteps)
{
    TulvexProcessor processor;
    // Three sequencer step parameters and one oscillator parameter are moved from their values,
    // then left out of the restored state.
    setPlainValue (processor, "seqA.play7", 0.0f);
    setPlainValue (processor, "rotC.play12", 0.0f);
    setPlainValue (processor, "seq5B.gate", 40.0f);
    setPlainValue (processor, "osc3.coarse", 440.0f);
    // The value actually held after asking for 440 is kept for comparison.
    const auto coarse = plainValue (processor, "osc3.coarse");

    restoreEdited (processor, [] (juce::XmlElement& xml) {
        for (auto* id : { "seqA.play7", "rotC.play12", "seq5B.gate", "osc3.coarse" })
            xml.removeChildElement (xml.getChildByAttribute ("id", id), true);
    });

    // Missing step play flags come back as 1 and the missing gate as 0, while the missing coarse
    // keeps its value.
    EXPECT_EQ (plainValue (processor, "seqA.play7"), 1.0f);
    EXPECT_EQ (plainValue (processor, "rotC.play12"), 1.0f);
    EXPECT_EQ (plainValue (processor, "seq5B.gate"), 0.0f);
    EXPECT_EQ (plainValue (processor, "osc3.coarse"), coarse);

    // Every parameter is written back with its value, also the one the state lacked.
    const auto xml = processor.createStateXml();
    const auto* param = xml->getChildByAttribute ("id", "osc3.coarse");
    ASSERT_NE (param, nullptr);
    // -1.0 is returned only if the attribute is absent.
    EXPECT_EQ ((float) param->getDoubleAttribute ("value", -1.0), coarse);
}

TEST (RackState, ParameterValuesFromOutsideAreCheckedAndClamped)
{
    struct Case
    {
        const char* name;
        const char* value;
        std::function<float (juce::RangedAudioParameter&)> expected;
    };

    // A rejected value leaves the parameter's current plain value, the one set from 0.3.
    const auto kept = [] (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); };
    const Case cases[] {
        { "nan keeps the value", "nan", kept },
        { "inf keeps the value", "inf", kept },
        { "overflow keeps the value", "1e999", kept },
        { "huge clamps to the top", "1e30", [] (auto& p) { return p.getNormalisableRange().end; } },
        { "very negative clamps to the bottom", "-1e30", [] (auto& p) { return p.getNormalisableRange().start; } },
        // Written as the state writes its own numbers, so a restore may take them as they stand.
        { "far above, in the state's number form", "99999.0",
          [] (auto& p) { return juce::jmin (p.getNormalisableRange().end, 99999.0f); } },
        { "far below, in the state's number form", "-99999.0",
          [] (auto& p) { return juce::jmax (p.getNormalisableRange().start, -99999.0f); } },
        { "not a number reads 0, clamped", "abc",
          [] (auto& p) { return juce::jlimit (p.getNormalisableRange().start, p.getNormalisableRange().end, 0.0f); } },
    };

    // The parameter object clamps whatever it is given, which would hide a restore that lets an
    // outside value through; the restore's own PARAM value in the live tree shows it. Both ways
    // in: the whole-tree restore and the host block, which on the message thread is laid over the
    // live tree in place.
    const std::function<void (TulvexProcessor&, const juce::XmlElement&)> restorePaths[] {
        [] (TulvexProcessor& p, const juce::XmlElement& xml) { ASSERT_TRUE (p.restoreStateXml (xml)); },
        [] (TulvexProcessor& p, const juce::XmlElement& xml) {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (xml, block);
            p.setStateInformation (block.getData(), (int) block.getSize());
        },
    };

    // A new processor for each path, so one path's edits never carry into the other.
    for (size_t path = 0; path < std::size (restorePaths); ++path)
    {
        TulvexProcessor processor;
        // Five parameters from different modules, each put through every case.
        for (const auto* id : { "osc1.coarse", "envA1.attack", "out.master", "seqA.play3", "osc1.transpose" })
        {
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << id;

            for (const auto& c : cases)
            {
                // Reset to 0.3 before each case, so "kept" has a known value rather than the last
                // case's result.
                parameter->setValueNotifyingHost (0.3f);
                // Computed before the state is edited and restored, from the parameter as it now
                // stands.
                const auto expected = c.expected (*parameter);
                auto xml = processor.createStateXml();
                xml->getChildByAttribute ("id", id)->setAttribute ("value", c.value);
                restorePaths[path](processor, *xml);

                const auto where = juce::String (id) + ": " + c.name + ", path " + juce::String ((int) path);
                // Absolute 1e-5 for values up to 1, scaled by the value above that, so an expected
                // 99999 allows about 1.
                const auto tolerance = 1.0e-5f * juce::jmax (1.0f, std::abs (expected));
                EXPECT_NEAR (plainValue (processor, id), expected, tolerance) << where;
                ASSERT_TRUE (std::isfinite (parameter->getValue())) << where;

                // The restore's own stored value is looked up by id in the live tree.
                const auto child = processor.parameters.state.getChildWithProperty ("id", id);
                ASSERT_TRUE (child.isValid()) << where;
                const auto stored = tulvex::readFiniteNumber (child["value"]);
                ASSERT_TRUE (stored.has_value()) << where << " stored " << child["value"].toString();
                EXPECT_NEAR ((float) *stored, expected, tolerance) << where << " stored in the tree";
                // The raw parameter value, as read through getRawParameterValue, must agree too.
                EXPECT_NEAR (processor.parameters.getRawParameterValue (id)->load(), expected, tolerance) << where;
            }
        }
    }
}

} // namespace
} // namespace tulvex::test
