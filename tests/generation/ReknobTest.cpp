/*
 * Tests Reknob, which rerolls the knobs of a generated patch. It must leave the cables, rack, name
 * and root alone, and keep level knobs, locked knobs and the knobs of bay channels in the audio
 * path. For a sound direction above 0 it also keeps pitch and time knobs. A seed must give the
 * same state on the same patch, one undo step must cover the whole reknob, and the stored amount
 * is clamped. loadKnobSet parses the comma-separated lock list.
 */
#include "generation/Reknob.h"
#include "modules/Bulkhead.h"
#include "generation/RepatchTestSupport.h"
#include "library/LibraryTestSupport.h"

namespace
{
using tulvex::test::knobValues;
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;
using tulvex::test::stateText;

class Reknob : public tulvex::test::TemporaryHome
{
};

// Turns the CABINET child (empty text if there is none) and every cable's ends into one string, so
// two snapshots can be compared for equality.
juce::String cablesAndRack (TulvexProcessor& processor)
{
    const auto cabinet = processor.parameters.state.getChildWithName ("CABINET");
    juce::String text = cabinet.isValid() ? cabinet.toXmlString() : juce::String();
    for (const auto& cable : processor.copyCables())
        text << cable.srcModule << ":" << cable.srcPort << ">" << cable.dstModule << ":" << cable.dstPort << ";";
    return text;
}

TEST_F (Reknob, KeepsCablesLevelsLockedKnobsAndNameAndIsRepeatable)
{
    for (const auto direction : { 0, 1 })
    {
        auto processor = makeGenerator ({ { "soundDirection", direction }, { "rkUseAnimLocks", true } });
        processor->repatch (12345 + direction, false);
        auto& p = *processor;
        const auto start = p.createStateXml();

        // Lock one free float knob of the rack that Reknob would otherwise move.
        juce::String lockedId;
        // If several fltA cutoff knobs match, the last one found is locked.
        for (auto* parameter : p.getParameters())
            if (auto* knob = dynamic_cast<juce::AudioParameterFloat*> (parameter))
                if (knob->getParameterID().startsWith ("fltA.") && knob->getParameterID().endsWith (".cutoff"))
                    lockedId = knob->getParameterID();
        // The lock list is stored comma-wrapped, one parameter ID between commas.
        p.parameters.state.setProperty ("knobHeld", "," + lockedId + ",", nullptr);

        const auto beforeValues = knobValues (p);
        const auto beforeCables = cablesAndRack (p);
        const auto name = p.parameters.state["patchName"].toString();
        const auto root = (int) p.parameters.state["soundRoot"];

        juce::String returned;
        // Wrapped in performUndoable so the whole reknob forms the single undo step checked below.
        p.performUndoable ([&] { returned = p.reknob (99); });

        // reknob returns the patch name, which stays unchanged.
        EXPECT_EQ (returned, name);
        EXPECT_EQ (p.parameters.state["patchName"].toString(), name);
        EXPECT_EQ (p.parameters.state["patchIdea"].toString(), "reknobbed");
        EXPECT_EQ ((int) p.parameters.state["soundRoot"], root);
        EXPECT_EQ (cablesAndRack (p), beforeCables);

        const auto after = knobValues (p);
        int changed = 0;
        for (const auto& [id, value] : after)
        {
            const bool level = id.endsWith (".level") || id.endsWith (".master") || id.endsWith (".gain")
                               || id.endsWith (".mix") || id.contains (".lev");
            const bool pitchOrTime = id.endsWith (".coarse") || id.endsWith (".rate") || id.endsWith (".decay")
                                     || id.endsWith (".transpose") || id.endsWith (".scale");
            // The utility bay's channels 3 and 4 are the ones Random puts in the audio path.
            const bool audioPathBay =
                id.startsWith ("mm")
                && (id.endsWith ("3.k1") || id.endsWith ("3.k2") || id.endsWith ("4.k1") || id.endsWith ("4.k2"));
            // The kept groups: levels, audio-path bay channels and the locked knob always, and
            // pitch and time knobs only when direction is above 0.
            if (level || audioPathBay || id == lockedId || (direction > 0 && pitchOrTime))
            {
                EXPECT_EQ (value, beforeValues.at (id)) << direction << " " << id;
            }
            changed += value != beforeValues.at (id) ? 1 : 0;
        }
        // At least one knob must move, so the equality checks above cannot pass just because
        // nothing happened.
        EXPECT_GT (changed, 0) << direction;

        // The same seed on the same patch gives the same state.
        TulvexProcessor again;
        // A fresh processor restored from the state before reknob, with the same lock, must reach
        // the identical state text.
        ASSERT_TRUE (again.restoreStateXml (*start));
        again.parameters.state.setProperty ("knobHeld", "," + lockedId + ",", nullptr);
        again.reknob (99);
        EXPECT_EQ (stateText (again), stateText (p)) << direction;

        // One undo step brings every knob back; redo brings the new ones.
        ASSERT_TRUE (p.stepUndoHistory (-1));
        for (const auto& [id, value] : knobValues (p))
            EXPECT_NEAR (value, beforeValues.at (id), 1.0e-4f) << direction << " undo " << id;
        ASSERT_TRUE (p.stepUndoHistory (1));
        for (const auto& [id, value] : knobValues (p))
            EXPECT_NEAR (value, after.at (id), 1.0e-4f) << direction << " redo " << id;
    }
}

TEST_F (Reknob, AmountIsClampedToItsRange)
{
    auto origin = makeGenerator ({ { "soundDirection", 0 } });
    origin->repatch (777, false);
    const auto start = origin->createStateXml();

    // (stored amount, the amount it acts as)
    for (const auto& [stored, actsAs] : { std::pair { 0.0, 0.05 }, std::pair { 3.0, 1.0 } })
    {
        // Copy 0 stores the out-of-range amount and copy 1 stores the amount it should act as.
        // Equal texts show the clamp: 0 acts as 0.05, and 3 acts as 1.
        juce::String texts[2];
        for (int copy = 0; copy < 2; ++copy)
        {
            TulvexProcessor processor;
            ASSERT_TRUE (processor.restoreStateXml (*start));
            processor.parameters.state.setProperty ("rkAmount", copy == 0 ? stored : actsAs, nullptr);
            processor.reknob (5);
            // The property is removed so the two texts differ only by what reknob did.
            processor.parameters.state.removeProperty ("rkAmount", nullptr);
            texts[copy] = stateText (processor);
        }
        EXPECT_EQ (texts[0], texts[1]) << stored;
    }
}

// Repatch routes voices through the utility bay's channels 3 and 4 (an attenuator or a VCA in
// the audio path). Their knobs set a voice's level like any level knob: Reknob keeps them, so a
// voice never drops out or jumps in level.
TEST_F (Reknob, KeepsTheKnobsOfBayChannelsInTheAudioPath)
{
    for (int run = 0; run < 8; ++run)
    {
        // Eight runs, covering directions 0 to 3 twice, each on the same fixed twelve-space rack.
        const auto direction = run % 4;
        auto processor = makeGenerator ({ { "soundDirection", direction } });
        auto& p = *processor;
        p.setRackSize (12);
        p.setRackModules ({ { "seq", 0 },
                            { "osc1", 2 },
                            { "osc2", 3 },
                            { "envA", 4 },
                            { "lpgA", 5 },
                            { "fltA", 6 },
                            { "mmA", 7 },
                            { "atlA", 8 },
                            { "out", 9 } });
        p.repatch (1000 + 37 * run, true);

        // The bay channels that carry audio, found from the cables.
        const auto bay = p.moduleIndexForKey ("mmA");
        // Bay knobs are taken from cables that land on inputs 3 and 4, and both knobs of each such
        // channel are collected.
        std::set<juce::String> bayKnobs;
        for (const auto& cable : p.copyCables())
            for (const auto& [input, channel] :
                 { std::pair { tulvex::Bulkhead::in3, "3" }, std::pair { tulvex::Bulkhead::in4, "4" } })
                if (cable.dstModule == bay && cable.dstPort == input)
                    for (const auto* knob : { ".k1", ".k2" })
                        bayKnobs.insert (juce::String ("mmA") + channel + knob);
        ASSERT_FALSE (bayKnobs.empty()) << run << ": the fixture must put the bay in the audio path";

        const auto before = knobValues (p);
        p.reknob (77 + run);
        const auto after = knobValues (p);

        for (const auto& id : bayKnobs)
            EXPECT_EQ (after.at (id), before.at (id)) << run << " " << id;
        int changed = 0;
        // Only mmA knobs are counted, so a change must come from the bay's other channels.
        for (const auto& [id, value] : after)
            changed += value != before.at (id) && id.startsWith ("mmA") ? 1 : 0;
        EXPECT_GT (changed, 0) << run << ": the bay's other channels vary, so the fixture can show a change";
    }
}

TEST (KnobSet, LoadsTheLockListOnlyWhenAsked)
{
    juce::ValueTree root ("PARAMS");
    root.setProperty ("knobHeld", "osc1.coarse,, fltA.res,osc1.coarse", nullptr);
    EXPECT_TRUE (tulvex::loadKnobSet (root, false).empty());
    // With loading on, the list is split on commas and empty items and duplicates are dropped.
    // Items are not trimmed, so " fltA.res" keeps its leading space.
    EXPECT_EQ (tulvex::loadKnobSet (root, true), (std::set<juce::String> { "osc1.coarse", " fltA.res" }));
}
} // namespace
