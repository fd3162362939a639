/*
 * Unit tests for the generator's small pure tools, each given fixed seeds or fixed states. They
 * cover the shuffle bag kept as comma text in a ValueTree, reading the sound direction, tempo
 * picking, patch names, in-place shuffling, bounded draws, the pattern and cable predicates, and
 * the percussion voice and patch idea tables. Many tests run a second juce::Random with the same
 * seed beside the one under test, to pin down exactly how many draws a function uses and in what
 * order.
 */
#include "engine/RackEntry.h"
#include "generation/PatchIdeas.h"
#include "generation/PatchNames.h"
#include "generation/PatternTests.h"
#include "generation/PercussionVoice.h"
#include "generation/RandomDraw.h"
#include "generation/Shuffle.h"
#include "generation/ShuffleBag.h"
#include "generation/SoundDirection.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
const juce::Identifier stateType ("PARAMS");
// bagKey holds the values still to be handed out; lastKey holds the most recent draw.
const juce::Identifier bagKey ("paletteBag"), lastKey ("lastPalette");

// Neighbouring small seeds give juce::Random nearly equal first draws; spread them out.
juce::Random seeded (juce::int64 n)
{
    // Used wherever a test sweeps through consecutive seeds and needs the draws to vary between
    // them.
    return juce::Random (n * 2654435761LL);
}

TEST (ShuffleBag, DamagedListsReadAsTheirDistinctInRangeValues)
{
    struct Case
    {
        const char* text;
        int count;
        std::vector<int> expected;
    };
    // readBag keeps the first copy of each value from 0 to count-1. In "5,2,2,9,-1,x" with count
    // 6, the repeated 2, the 9 and the -1 are dropped, and "x" reads as 0, giving 5,2,0. Empty
    // fields read 0 once, "1.5" truncates to 1, and "4,4,4" with count 4 is empty because 4 is out
    // of range.
    for (const auto& c :
         { Case { "5,2,2,9,-1,x", 6, { 5, 2, 0 } }, Case { "", 4, {} }, Case { "3,0,7", 8, { 3, 0, 7 } },
           Case { ",,1,,", 3, { 0, 1 } }, Case { "1.5,2", 3, { 1, 2 } }, Case { "4,4,4", 4, {} } })
        EXPECT_EQ (tulvex::readBag (c.text, c.count), c.expected) << c.text;
}

TEST (ShuffleBag, AnEmptyBagRefillsAndTheRestIsStoredInOrder)
{
    juce::ValueTree root (stateType);
    juce::Random rng (11);
    // With no bag stored, the draw refills 0..3, removes one value, stores the rest in ascending
    // order and records the drawn value as last.
    const auto first = tulvex::drawFromBag (root, rng, bagKey, lastKey, 4);

    juce::StringArray rest;
    for (int v = 0; v < 4; ++v)
        if (v != first)
            rest.add (juce::String (v));
    EXPECT_EQ (root[bagKey].toString(), rest.joinIntoString (","));
    EXPECT_EQ ((int) root[lastKey], first);
}

TEST (ShuffleBag, EachRoundHandsOutEveryValueOnceAndNeverRepeatsAcrossTheRefill)
{
    // 40 seeds, each with five rounds of seven draws. Every round hands out all seven values and
    // leaves the bag empty, and no draw equals the one before it, even across a refill.
    for (juce::int64 seed = 1; seed <= 40; ++seed)
    {
        juce::ValueTree root (stateType);
        juce::Random rng (seed);
        auto previous = -1;
        for (int round = 0; round < 5; ++round)
        {
            std::set<int> drawn;
            for (int i = 0; i < 7; ++i)
            {
                const auto value = tulvex::drawFromBag (root, rng, bagKey, lastKey, 7);
                ASSERT_NE (value, previous) << "seed " << seed;
                drawn.insert (value);
                previous = value;
            }
            EXPECT_EQ (drawn.size(), 7u);
            EXPECT_EQ (root[bagKey].toString(), "");
        }
    }
}

TEST (ShuffleBag, SingleValueBagsAndEmptyCounts)
{
    juce::ValueTree root (stateType);
    juce::Random rng (5);
    root.setProperty (bagKey, "2", nullptr);
    root.setProperty (lastKey, 2, nullptr);
    // When the bag holds only 2 and last is also 2, 2 is still handed out: avoiding a repeat gives
    // way when nothing else is left.
    EXPECT_EQ (tulvex::drawFromBag (root, rng, bagKey, lastKey, 4), 2);

    // A count of 0 returns 0 and leaves the bag empty.
    EXPECT_EQ (tulvex::drawFromBag (root, rng, bagKey, lastKey, 0), 0);
    EXPECT_EQ (root[bagKey].toString(), "");
}

TEST (ShuffleBag, SameSeedAndStateGiveTheSameDraws)
{
    // Two runs from the same seed and empty trees; all 30 draws must match.
    std::vector<int> runs[2];
    for (auto& run : runs)
    {
        juce::ValueTree root (stateType);
        juce::Random rng (0x5EED);
        for (int i = 0; i < 30; ++i)
            run.push_back (tulvex::drawFromBag (root, rng, bagKey, lastKey, 12));
    }
    EXPECT_EQ (runs[0], runs[1]);
}

TEST (SoundDirection, SettingEffectiveDirectionAndCaption)
{
    struct Case
    {
        juce::var direction;
        juce::var last;
        int setting;
        int effective;
        const char* caption;
    };
    // Missing or out-of-range settings clamp into 0..4, and an empty tree reads 4. For setting 4
    // the effective direction is lastSoundDirection clamped to 0..3 (9 gives 3, -5 gives 0,
    // missing gives 0); for any other setting it ignores last. The caption follows the setting,
    // not the effective direction.
    for (const auto& c :
         { Case { {}, {}, 4, 0, "ANY" }, Case { 0, {}, 0, 0, "EXPLORE" }, Case { 1, 2, 1, 1, "MELODIC" },
           Case { 2, {}, 2, 2, "RHYTHMIC" }, Case { 3, {}, 3, 3, "MELODY + RHYTHM" }, Case { 7, {}, 4, 0, "ANY" },
           Case { -2, {}, 0, 0, "EXPLORE" }, Case { 4, 9, 4, 3, "ANY" }, Case { 4, 2, 4, 2, "ANY" },
           Case { 4, -5, 4, 0, "ANY" } })
    {
        juce::ValueTree root (stateType);
        if (! c.direction.isVoid())
            root.setProperty ("soundDirection", c.direction, nullptr);
        if (! c.last.isVoid())
            root.setProperty ("lastSoundDirection", c.last, nullptr);
        EXPECT_EQ (tulvex::soundDirection (root), c.setting) << c.direction.toString();
        EXPECT_EQ (tulvex::effectiveSoundDirection (root), c.effective) << c.direction.toString();
        EXPECT_EQ (tulvex::soundDirectionCaption (root), c.caption) << c.direction.toString();
    }
    EXPECT_EQ (tulvex::soundDirections().size(), 5);
}

TEST (PickTempo, StaysInItsClampedRangeAndAvoidsThePreviousTempo)
{
    struct Case
    {
        juce::var low, high, previous;
        int expectedLow, expectedHigh;
        int avoided; // -1: none
    };
    // Defaults are 60..160. Bounds clamped to 220 and 40 are put in order as 40..220, and 120/80
    // becomes 80..120. The previous tempo is rounded before it is avoided: 100.4 and 100.5 count
    // as 100, and 100.6 counts as 101. A previous tempo of 0 avoids nothing, since it lies outside
    // every range.
    for (const auto& c : { Case { {}, {}, {}, 60, 160, -1 }, Case { 300, 10, {}, 40, 220, -1 },
                           Case { 120, 80, 100, 80, 120, 100 }, Case { 100, 101, 100.4, 101, 101, 100 },
                           Case { 100, 101, 100.5, 101, 101, 100 }, Case { 100, 101, 100.6, 100, 100, 101 },
                           Case { 90, 95, 0, 90, 95, -1 }, Case { 60, 160, 140.0, 60, 160, 140 } })
    {
        std::set<int> seen;
        for (juce::int64 seed = 0; seed < 300; ++seed)
        {
            juce::ValueTree root (stateType);
            if (! c.low.isVoid())
                root.setProperty ("soundTempoMin", c.low, nullptr);
            if (! c.high.isVoid())
                root.setProperty ("soundTempoMax", c.high, nullptr);
            if (! c.previous.isVoid())
                root.setProperty ("generationTempo", c.previous, nullptr);
            auto rng = seeded (seed);
            const auto tempo = tulvex::pickTempo (root, rng);
            ASSERT_GE (tempo, c.expectedLow);
            ASSERT_LE (tempo, c.expectedHigh);
            ASSERT_NE (tempo, c.avoided);
            seen.insert (tempo);
        }
        // Every other tempo of a small range turns up.
        if (c.expectedHigh - c.expectedLow < 8)
        {
            const auto avoidedInRange = c.avoided >= c.expectedLow && c.avoided <= c.expectedHigh;
            EXPECT_EQ ((int) seen.size(), c.expectedHigh - c.expectedLow + 1 - (avoidedInRange ? 1 : 0));
        }
    }
}

TEST (PickTempo, EqualBoundsDrawNothing)
{
    juce::ValueTree root (stateType);
    root.setProperty ("soundTempoMin", 90, nullptr);
    root.setProperty ("soundTempoMax", 90, nullptr);
    // Equal bounds return 90 without drawing, so the used generator stays in step with its
    // untouched twin.
    juce::Random used (3), untouched (3);
    EXPECT_EQ (tulvex::pickTempo (root, used), 90);
    EXPECT_EQ (used.nextInt(), untouched.nextInt());

    // Both ends of 100..101 occur when the previous tempo lies outside.
    std::set<int> seen;
    root.setProperty ("soundTempoMin", 100, nullptr);
    root.setProperty ("soundTempoMax", 101, nullptr);
    for (juce::int64 seed = 0; seed < 50; ++seed)
    {
        auto rng = seeded (seed);
        seen.insert (tulvex::pickTempo (root, rng));
    }
    EXPECT_EQ (seen, (std::set<int> { 100, 101 }));
}

TEST (PatchNames, AnAdjectiveThenANounFromTheWordLists)
{
    ASSERT_EQ (tulvex::patchNameAdjectives().size(), 40);
    ASSERT_EQ (tulvex::patchNameNouns().size(), 36);
    EXPECT_EQ (tulvex::patchNameAdjectives()[0], "Velvet");
    EXPECT_EQ (tulvex::patchNameNouns()[35], "Anchor");

    for (juce::int64 seed = 0; seed < 50; ++seed)
    {
        // rng and twin show the name is deterministic; order reproduces the draws by hand.
        juce::Random rng (seed), twin (seed), order (seed);
        const auto name = tulvex::randomPatchName (rng);
        EXPECT_EQ (name, tulvex::randomPatchName (twin));

        // The adjective takes the first draw, the noun the second.
        const auto adjective = order.nextInt (40);
        const auto noun = order.nextInt (36);
        EXPECT_EQ (name, tulvex::patchNameAdjectives()[adjective] + " " + tulvex::patchNameNouns()[noun]);
    }
}

TEST (Shuffle, PermutesInPlaceAndLeavesShortListsAndTheGeneratorAlone)
{
    std::vector<int> values { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    juce::Random rng (42);
    tulvex::shuffleInPlace (rng, values);
    auto sorted = values;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_EQ (sorted, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));

    // A hand-run Fisher-Yates from the last index down gives the same order.
    std::vector<int> byHand { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    juce::Random twin (42);
    // Swaps from index 9 down to 1 using nextInt (i + 1). shuffleInPlace must use this exact order
    // and draw range to produce the same result.
    for (int i = 9; i >= 1; --i)
        std::swap (byHand[(size_t) i], byHand[(size_t) twin.nextInt (i + 1)]);
    EXPECT_EQ (values, byHand);

    std::vector<tulvex::RackEntry> single { { "osc1", 0 } };
    juce::Random a (9), b (9);
    // A one-entry list uses no draw, so a and b stay in step.
    tulvex::shuffleInPlace (a, single);
    EXPECT_EQ (a.nextInt(), b.nextInt());
}

TEST (RandomDraw, AnEmptyRangeGivesZeroAndStillAdvances)
{
    juce::Random rng (77), twin (77);
    // drawBelow returns 0 for a bound of zero or below but still uses one draw each time, so the
    // twin skips two draws.
    EXPECT_EQ (tulvex::drawBelow (rng, 0), 0);
    EXPECT_EQ (tulvex::drawBelow (rng, -3), 0);
    twin.nextInt();
    twin.nextInt();
    EXPECT_EQ (rng.nextInt(), twin.nextInt());
}

TEST (PatternTests, PureTestsOfPairsCablesModelsAndRhythms)
{
    EXPECT_FALSE (tulvex::pairsDiffer ({ 1, 2 }, { 1, 2 }));
    EXPECT_TRUE (tulvex::pairsDiffer ({ 1, 2 }, { 1, 3 }));
    // An empty list gives false, as does a list whose first values all equal 3.
    EXPECT_FALSE (tulvex::anyFirstDiffers ({}, 3));
    EXPECT_FALSE (tulvex::anyFirstDiffers ({ { 3, 0 }, { 3, 9 } }, 3));
    EXPECT_TRUE (tulvex::anyFirstDiffers ({ { 3, 0 }, { 4, 9 } }, 3));
    EXPECT_TRUE (tulvex::containsIndex ({ { 2, "osc1" }, { 7, "envA" } }, 7));
    EXPECT_FALSE (tulvex::containsIndex ({ { 2, "osc1" } }, 3));

    // The first cable starts 4, 0, which outputZeroPatched accepts for module 4; module 6 appears
    // first only next to 1. Module 9 appears in a destination position only in the first cable,
    // which satisfies atlasTriggerPatched; module 4 in a destination position does not.
    const std::vector<tulvex::Cable> cables { { 4, 0, 9, 5, -1 }, { 6, 1, 4, 2, -1 } };
    EXPECT_TRUE (tulvex::outputZeroPatched (cables, 4));
    EXPECT_FALSE (tulvex::outputZeroPatched (cables, 6));
    EXPECT_TRUE (tulvex::atlasTriggerPatched (cables, 9));
    EXPECT_FALSE (tulvex::atlasTriggerPatched (cables, 4));

    // Over models 0 to 46, only 28 and 32 to 36 count as percussive.
    for (int model = 0; model <= 46; ++model)
        EXPECT_EQ (tulvex::isPercussiveAtlasModel (model), model == 28 || (model >= 32 && model <= 36)) << model;

    // E(3, 8): hits at 0, 3 and 6 (3 x position mod 8 < 3).
    std::vector<int> hits;
    for (int step = 0; step < 8; ++step)
        if (tulvex::euclidHit (step, 8, 3, 0))
            hits.push_back (step);
    EXPECT_EQ (hits, (std::vector<int> { 0, 3, 6 }));
    EXPECT_TRUE (tulvex::euclidHit (7, 8, 3, 1)); // rotated by one: step 7 reads position 0
    // A step count of zero never gives a hit.
    EXPECT_FALSE (tulvex::euclidHit (0, 0, 3, 0));

    // 0x8001: first and last of 16; over 8 steps each step reads every second bit.
    EXPECT_TRUE (tulvex::patternHit (0x8001, 0, 16));
    EXPECT_TRUE (tulvex::patternHit (0x8001, 15, 16));
    EXPECT_FALSE (tulvex::patternHit (0x8001, 7, 8)); // reads bit 14 - 14 = bit 1
    // Over 16 steps, step s reads bit 15 - s, so 0x4000 (bit 14) is step 1.
    EXPECT_TRUE (tulvex::patternHit (0x4000, 1, 16));
    EXPECT_TRUE (tulvex::patternHit (0x2000, 1, 8)); // step 1 of 8 reads i = 2
}

TEST (PercussionVoice, TableRowsInOrder)
{
    const char* names[] = { "Round body",  "Punch",      "Skin drum", "Wood block", "Rim",         "Soft mallet",
                            "Hollow tone", "Muted bell", "Brush",     "Air tick",   "Machine tom", "Dub knock" };
    // names lists the table's twelve row names in order.
    for (int i = 0; i < tulvex::percussionVoiceCount; ++i)
        EXPECT_STREQ (tulvex::percussionVoice (i).name, names[i]);
    // Spot checks of single fields in four different rows.
    EXPECT_EQ (tulvex::percussionVoice (0).oscOut, 1);
    EXPECT_EQ (tulvex::percussionVoice (6).transpose, -12);
    EXPECT_TRUE (tulvex::percussionVoice (7).pitched);
    EXPECT_FLOAT_EQ (tulvex::percussionVoice (4).decay, 0.045f);
}

TEST (PatchIdeas, FifteenIdeasEachRequiringTheOutput)
{
    const auto& ideas = tulvex::patchIdeas();
    // Exactly 15 ideas, and every one requires the output type.
    ASSERT_EQ (ideas.size(), 15u);
    for (const auto& idea : ideas)
        EXPECT_TRUE (idea.requiredTypes.contains ("out")) << idea.name;

    EXPECT_EQ (ideas[3].name, "Macro Ensemble");
    EXPECT_TRUE (ideas[3].requiredTypes.contains ("atl"));
    EXPECT_TRUE (ideas[3].optionalTypes.contains ("atl"));
    // removeString removes every "osc", so the size difference counts the oscillators: ideas 7, 12
    // and 14 each require exactly two.
    for (const auto index : { 7, 12, 14 })
    {
        juce::StringArray oscs = ideas[(size_t) index].requiredTypes;
        oscs.removeString ("osc");
        EXPECT_EQ (ideas[(size_t) index].requiredTypes.size() - oscs.size(), 2) << ideas[(size_t) index].name;
    }
}

} // namespace
