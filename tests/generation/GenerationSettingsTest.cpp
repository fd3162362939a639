/*
 * Checks how generation settings are read from and reset in the PARAMS state tree. readSetting
 * takes typed Bool, Int and Real keys: a missing or unreadable property gives a per-key default,
 * and a stored number is clamped into that key's range. readRackSizeBound additionally rounds rack
 * sizes up to an even number. migrateRandomDefaults rewrites unmarked states once and records the
 * marker randomDefaultsVersion. The repatch, animate and reknob key lists remove only their own
 * properties, so the next read returns the defaults. Each test builds its own tree, so no state
 * passes between tests.
 */
#include "generation/GenerationSettings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace
{
namespace s = tulvex::settings;

const juce::Identifier stateType ("PARAMS");

TEST (GenerationSettings, EveryKeyReadsItsDefaultFromAnEmptyTree)
{
    // An empty tree, so every read below must return the key's default.
    const juce::ValueTree root (stateType);

    struct BoolCase
    {
        s::BoolKey key;
        bool expected;
    };
    for (const auto& c : { BoolCase { s::rpDensityRandom, false },
                           BoolCase { s::rpMelodicRandom, false },
                           BoolCase { s::rpAllModules, false },
                           BoolCase { s::rpAllOsc, false },
                           BoolCase { s::rpReverb, true },
                           BoolCase { s::rpDelay, true },
                           BoolCase { s::rpMidi, true },
                           BoolCase { s::rpReorder, false },
                           BoolCase { s::rpFlowOrder, false },
                           BoolCase { s::rpUseAnimLocks, false },
                           BoolCase { s::randCaseSize, true },
                           BoolCase { s::randCaseVary, false },
                           BoolCase { s::randomMidi, true },
                           BoolCase { s::randReverb, true },
                           BoolCase { s::randDelay, true },
                           BoolCase { s::randTheme, true },
                           BoolCase { s::randCableWay, true },
                           BoolCase { s::soundVaryKeyScale, true },
                           BoolCase { s::rkMelodic, true },
                           BoolCase { s::rkUseAnimLocks, false },
                           BoolCase { s::animOn, false },
                           BoolCase { s::animAmountRandom, false },
                           BoolCase { s::animVarianceRandom, false },
                           BoolCase { s::animMelodic, true } })
        EXPECT_EQ (s::readSetting (root, c.key), c.expected) << c.key.name;

    struct IntCase
    {
        s::IntKey key;
        int expected;
    };
    // soundDirection defaults to 4, the setting shown as ANY. soundPalette is the only key here
    // that defaults to a negative value.
    for (const auto& c :
         { IntCase { s::randSizeMin, 4 }, IntCase { s::randSizeMax, 24 }, IntCase { s::randomDefaultsVersion, 0 },
           IntCase { s::soundDirection, 4 }, IntCase { s::soundPalette, -1 }, IntCase { s::soundRoot, 0 },
           IntCase { s::soundScale, 11 }, IntCase { s::soundTempoMin, 60 }, IntCase { s::soundTempoMax, 160 },
           IntCase { s::lastSoundDirection, 0 } })
        EXPECT_EQ (s::readSetting (root, c.key), c.expected) << c.key.name;

    struct RealCase
    {
        s::RealKey key;
        double expected;
    };
    for (const auto& c :
         { RealCase { s::rpDensity, 0.6 }, RealCase { s::rpMelodic, 0.7 }, RealCase { s::rpKnobVar, 0.25 },
           RealCase { s::rpStack, 0.45 }, RealCase { s::randCaseMin, 0.55 }, RealCase { s::randCaseMax, 1.0 },
           RealCase { s::randPatchMin, 0.12 }, RealCase { s::randPatchMax, 1.0 }, RealCase { s::randKnobVar, 0.3 },
           RealCase { s::randStack, 0.2 }, RealCase { s::rkAmount, 0.45 }, RealCase { s::animAmount, 0.35 },
           RealCase { s::animVariance, 0.5 }, RealCase { s::animSpeed, 0.5 }, RealCase { s::generationTempo, 0.0 } })
        EXPECT_DOUBLE_EQ (s::readSetting (root, c.key), c.expected) << c.key.name;

    EXPECT_EQ (s::readSetting (root, s::knobHeld), "");
    EXPECT_EQ (s::readSetting (root, s::animKnobMode), "");
}

TEST (GenerationSettings, StoredValuesAreClampedAndUnreadableOnesReadTheDefault)
{
    juce::ValueTree root (stateType);
    // NaN and infinity read as the default (0.6) and are not clamped, so infinity does not become
    // 1.0. Text counts only if all of it is a number: "0.25" reads 0.25, but "0.3x" and "inf" read
    // the default. rkAmount's lower bound is 0.05, so a stored 0 reads 0.05. A void var reads the
    // default.
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();

    struct RealCase
    {
        s::RealKey key;
        juce::var stored;
        double expected;
    };
    for (const auto& c : { RealCase { s::rpDensity, 3.0, 1.0 }, RealCase { s::rpDensity, -2.0, 0.0 },
                           RealCase { s::rpDensity, nan, 0.6 }, RealCase { s::rpDensity, inf, 0.6 },
                           RealCase { s::rpDensity, "0.25", 0.25 }, RealCase { s::rpDensity, "lots", 0.6 },
                           RealCase { s::rpDensity, "inf", 0.6 }, RealCase { s::rpDensity, "0.3x", 0.6 },
                           RealCase { s::rpKnobVar, 5.0, 1.0 }, RealCase { s::randKnobVar, -1.0, 0.0 },
                           RealCase { s::randStack, 1.5, 1.0 }, RealCase { s::rkAmount, 0.0, 0.05 },
                           RealCase { s::animSpeed, 9.0, 1.0 }, RealCase { s::animAmount, "-3", 0.0 },
                           RealCase { s::animVariance, juce::var(), 0.5 } })
    {
        // One shared tree; each case overwrites its own key before reading, so earlier cases
        // cannot affect the key being checked.
        root.setProperty (c.key.name, c.stored, nullptr);
        EXPECT_DOUBLE_EQ (s::readSetting (root, c.key), c.expected) << c.key.name << " " << c.stored.toString();
    }

    struct IntCase
    {
        s::IntKey key;
        juce::var stored;
        int expected;
    };
    // soundDirection clamps to 0..4, and NaN or text give 4. Both tempo keys clamp to 40..220, so
    // 300 reads 220 and 10 reads 40. 99.7 reads 99, so fractions are dropped, not rounded. Scale
    // tops out at 15, and lastSoundDirection tops out at 3, one below soundDirection.
    for (const auto& c : { IntCase { s::soundDirection, 7, 4 }, IntCase { s::soundDirection, -2, 0 },
                           IntCase { s::soundDirection, "2", 2 }, IntCase { s::soundDirection, nan, 4 },
                           IntCase { s::soundDirection, "x", 4 }, IntCase { s::soundTempoMin, 300, 220 },
                           IntCase { s::soundTempoMax, 10, 40 }, IntCase { s::soundTempoMin, 99.7, 99 },
                           IntCase { s::soundScale, 40, 15 }, IntCase { s::soundPalette, 30, 30 },
                           IntCase { s::lastSoundDirection, 9, 3 } })
    {
        root.setProperty (c.key.name, c.stored, nullptr);
        EXPECT_EQ (s::readSetting (root, c.key), c.expected) << c.key.name << " " << c.stored.toString();
    }

    struct BoolCase
    {
        juce::var stored;
        bool expected;
    };
    // "1" and "TRUE" read true, so text is matched regardless of case. "0" and "false" read false.
    // "maybe" and NaN fall back to rpReorder's default, which is also false, so the rpReverb check
    // below shows the fallback is the default and not simply false.
    for (const auto& c : { BoolCase { "1", true }, BoolCase { "0", false }, BoolCase { "false", false },
                           BoolCase { "TRUE", true }, BoolCase { "maybe", false }, BoolCase { nan, false } })
    {
        root.setProperty (s::rpReorder.name, c.stored, nullptr);
        EXPECT_EQ (s::readSetting (root, s::rpReorder), c.expected) << c.stored.toString();
    }
    root.setProperty (s::rpReverb.name, "maybe", nullptr);
    EXPECT_TRUE (s::readSetting (root, s::rpReverb)); // unreadable: the default, true
}

TEST (GenerationSettings, RackSizeBoundsAreClampedAndMadeEven)
{
    juce::ValueTree root (stateType);
    struct Case
    {
        juce::var stored;
        int expected;
    };
    // Clamps to 4..24 and rounds odd values up: 5 becomes 6, 23 becomes 24, and the text "9"
    // becomes 10. 40 clamps to 24, and unreadable text gives the default 24.
    for (const auto& c : { Case { 2, 4 }, Case { 5, 6 }, Case { 11, 12 }, Case { 23, 24 }, Case { 40, 24 },
                           Case { "9", 10 }, Case { "junk", 24 } })
    {
        root.setProperty (s::randSizeMax.name, c.stored, nullptr);
        EXPECT_EQ (s::readRackSizeBound (root, s::randSizeMax), c.expected) << c.stored.toString();
    }
}

TEST (GenerationSettings, OldStatesMigrateOnceToAnyAndUnlockedLooks)
{
    // Before the marker: whatever was stored, direction Any and unlocked panels and cables.
    juce::ValueTree old (stateType);
    // An unmarked state whose stored choices must all be overwritten.
    old.setProperty ("soundDirection", 0, nullptr);
    old.setProperty ("randTheme", false, nullptr);
    old.setProperty ("randCableWay", false, nullptr);
    s::migrateRandomDefaults (old);
    EXPECT_EQ (s::readSetting (old, s::soundDirection), 4);
    EXPECT_TRUE (s::readSetting (old, s::randTheme));
    EXPECT_TRUE (s::readSetting (old, s::randCableWay));
    EXPECT_EQ (s::readSetting (old, s::randomDefaultsVersion), 2);

    // Marked states keep their choices; a marker read back from a patch file is text.
    juce::ValueTree marked (stateType);
    marked.setProperty ("randomDefaultsVersion", "2", nullptr);
    marked.setProperty ("soundDirection", 0, nullptr);
    marked.setProperty ("randTheme", false, nullptr);
    // The text marker "2" counts as already migrated, so the stored direction 0 and randTheme
    // false are left as they were.
    s::migrateRandomDefaults (marked);
    EXPECT_EQ (s::readSetting (marked, s::soundDirection), 0);
    EXPECT_FALSE (s::readSetting (marked, s::randTheme));
}

TEST (GenerationSettings, ResetSetsRemoveOnlyTheirPanelsKeys)
{
    juce::ValueTree root (stateType);
    const auto repatch = s::repatchResetKeys();
    // Exactly 14 repatch keys, all named with the "rp" prefix.
    EXPECT_EQ (repatch.size(), 14);
    for (const auto& key : repatch)
        EXPECT_TRUE (key.toString().startsWith ("rp")) << key.toString();

    for (const auto& key : repatch)
        root.setProperty (key, 0.1, nullptr);
    // Two properties that belong to other panels; after the repatch reset exactly these two
    // remain.
    root.setProperty ("soundDirection", 1, nullptr);
    root.setProperty ("animAmount", 0.9, nullptr);
    s::removeSettings (root, repatch);
    EXPECT_DOUBLE_EQ (s::readSetting (root, s::rpDensity), 0.6); // the next Repatch uses 0.6
    EXPECT_EQ (root.getNumProperties(), 2);

    // The animate reset brings animAmount back to its 0.35 default but leaves soundDirection at 1,
    // which belongs to another panel.
    s::removeSettings (root, s::animateResetKeys());
    EXPECT_DOUBLE_EQ (s::readSetting (root, s::animAmount), 0.35);
    EXPECT_EQ (s::readSetting (root, s::soundDirection), 1);
    EXPECT_EQ (s::animateResetKeys().size(), 6);
    EXPECT_EQ (s::reknobResetKeys().size(), 3);
}

TEST (GenerationSettings, BagNamesAppendThePaletteOnlyForPerPaletteBags)
{
    // paletteBag gets no suffix even with palette 3. The motif and groove bags, and their
    // last-draw keys, append the palette number directly.
    EXPECT_EQ (s::bagNames (s::paletteBag, 3).bag.toString(), "paletteBag");
    EXPECT_EQ (s::bagNames (s::motifBag, 2).bag.toString(), "motifBag2");
    EXPECT_EQ (s::bagNames (s::grooveBag, 11).last.toString(), "lastGroove11");
    EXPECT_EQ (s::programSlotKey (7).toString(), "prgSlot7");
}

} // namespace
