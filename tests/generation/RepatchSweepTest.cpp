/*
 * Runs generation in bulk. A parameterised sweep makes 200 patches per setting 0..4, alternating
 * RANDOM and Repatch on one processor, and checks each for legality, the form of its idea text,
 * rack size, master level and cable count. A second part renders generated patches at 48 kHz, with
 * and without a held note, and checks that the audio is finite, that no block after the first
 * allocates, and that at least half the patches are audible. A disabled test prints the same
 * figures for 50 patches per direction.
 */
#include "generation/MusicTables.h"
#include "generation/PatchIdeas.h"
#include "generation/RepatchTestSupport.h"
#include "generation/SoundDirection.h"
#include "library/LibraryTestSupport.h"
#include "support/AllocationCounter.h"

#include <iostream>

namespace
{
using tulvex::test::makeGenerator;

int spreadSeed (int i)
{
    // Same spreading as the other test file but with another multiplier; i = 0 gives 2246822519,
    // read as the int -2048144777.
    return (int) ((uint32_t) (i + 1) * 2246822519u);
}

// The forms "patchIdea" takes: Random names the direction and palette or scene (or, in Explore,
// the patch idea), Repatch the palette or "Explore"; then the density word.
bool ideaHasItsForm (const juce::String& idea, bool repatchMode, int direction)
{
    // Splits on "  -  "; with no separator the density part is empty and the check below fails.
    const auto frame = idea.upToFirstOccurrenceOf ("  -  ", false, false);
    const auto density = idea.fromFirstOccurrenceOf ("  -  ", false, false);
    if (! juce::StringArray { "lightly patched", "moderately patched", "densely patched" }.contains (density))
        return false;

    juce::StringArray palettes, scenes, ideas;
    for (int p = 0; p < tulvex::paletteCount; ++p)
        palettes.add (tulvex::palette (p).name);
    for (int s = 0; s < tulvex::rhythmSceneCount; ++s)
        scenes.add (tulvex::rhythmScene (s).name);
    for (const auto& row : tulvex::patchIdeas())
        ideas.add (row.name);

    // "repatched / " is 12 characters, so substring (12) is the palette name or "Explore".
    if (repatchMode)
        return frame.startsWith ("repatched / ")
               && (palettes.contains (frame.substring (12)) || frame.substring (12) == "Explore");
    if (direction == 0)
        return ideas.contains (frame);
    // RANDOM outside Explore begins with the direction name and " / ", then a palette or a rhythm
    // scene.
    const auto name = tulvex::soundDirections()[direction] + " / ";
    return frame.startsWith (name)
           && (palettes.contains (frame.substring (name.length()))
               || scenes.contains (frame.substring (name.length())));
}

class RepatchSweep : public tulvex::test::TemporaryHome, public ::testing::WithParamInterface<int>
{
};

TEST_P (RepatchSweep, EveryGeneratedPatchKeepsTheRules)
{
    const auto setting = GetParam();
    auto processor = makeGenerator ({ { "soundDirection", setting } });
    for (int i = 0; i < 200; ++i)
    {
        // Odd indices use Repatch, so each Repatch run rewires the rack the RANDOM run before it
        // made.
        const auto repatchMode = i % 2 == 1;
        processor->repatch (spreadSeed (i), repatchMode);
        const auto where = "setting " + juce::String (setting) + " seed " + juce::String (spreadSeed (i));
        tulvex::test::expectLegalPatch (*processor, where);

        const auto root = processor->parameters.state;
        const auto direction = (int) root["lastSoundDirection"];
        // Setting 4 lets the generator choose a direction itself, so only 0..3 must be recorded
        // unchanged.
        if (setting != 4)
        {
            EXPECT_EQ (direction, setting) << where;
        }
        EXPECT_TRUE (ideaHasItsForm (root["patchIdea"].toString(), repatchMode, direction))
            << where << " \"" << root["patchIdea"].toString() << "\"";

        const auto size = processor->getRackSize();
        EXPECT_TRUE (size >= 4 && size <= 24 && size % 2 == 0) << where << " size " << size;
        const auto master = tulvex::test::plainValue (*processor, "out.master");
        EXPECT_TRUE (master > 0.0f && master <= 7.0f) << where << " master " << master;
        if (repatchMode)
        {
            EXPECT_EQ ((int) root["rpLastCableCount"], (int) processor->copyCables().size()) << where;
        }
        // Stops at the first failure, so one broken rule does not report 200 times.
        if (::testing::Test::HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P (Directions, RepatchSweep, ::testing::Values (0, 1, 2, 3, 4));

//==============================================================================================
// Sound: generated patches rendered as a host would play them.

struct Level
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
};

// Renders `seconds` at 48 kHz in 512-sample blocks; with `held`, one note is held throughout.
// Counts allocations made on this (the audio) thread after the first block.
Level render (TulvexProcessor& processor, double seconds, bool held, int64_t& allocations)
{
    // 4 s makes (int) (4 × 48000 / 512) = 375 blocks.
    constexpr int blockSize = 512;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Reserves event space before the loop.
    midi.ensureSize (4096);

    Level level;
    double sum = 0.0;
    int64_t frames = 0;
    const auto blocks = (int) (seconds * 48000.0 / blockSize);
    for (int b = 0; b < blocks; ++b)
    {
        midi.clear();
        if (held && b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        buffer.clear();
        // The first block is not counted, so any setup done on the first call does not count as an
        // allocation.
        if (b == 0)
        {
            processor.processBlock (buffer, midi);
        }
        else
        {
            tulvex::test::AllocationCounter counter;
            processor.processBlock (buffer, midi);
            allocations += counter.allocations();
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto x = buffer.getSample (ch, i);
                // A non-finite sample clears the flag but is left out of peak and RMS.
                level.finite = level.finite && std::isfinite (x);
                if (std::isfinite (x))
                {
                    level.peak = juce::jmax (level.peak, std::abs (x));
                    sum += (double) x * x;
                }
            }
        // Counts samples over both channels, the divisor of the RMS.
        frames += blockSize * 2;
    }
    // jmax guards against zero blocks when seconds is shorter than one block.
    level.rms = std::sqrt (sum / (double) juce::jmax<int64_t> (1, frames));
    return level;
}

struct SoundFigures
{
    int patches = 0, fullScale = 0, audibleQuiet = 0, audibleHeld = 0;
    int64_t allocations = 0;
};

SoundFigures measureSound (int setting, int firstSeed, int seeds, double seconds)
{
    SoundFigures figures;
    // -60 dBFS as a linear RMS, 0.001.
    const auto audible = std::pow (10.0, -60.0 / 20.0);
    for (int i = firstSeed; i < firstSeed + seeds; ++i)
    {
        // Each seed is rendered twice on fresh processors; only the pass without MIDI counts
        // patches, full scale and quiet audibility.
        for (const auto held : { false, true })
        {
            // Generated while the processor runs, as the toolbar does.
            auto processor = makeGenerator ({ { "soundDirection", setting } });
            // Prepared before repatch, so the patch is generated while the processor runs, as from
            // the toolbar.
            processor->prepareToPlay (48000.0, 512);
            processor->repatch (spreadSeed (i), false);
            const auto level = render (*processor, seconds, held, figures.allocations);
            processor->releaseResources();

            EXPECT_TRUE (level.finite) << "setting " << setting << " seed " << spreadSeed (i);
            if (held)
            {
                figures.audibleHeld += level.rms > audible ? 1 : 0;
            }
            else
            {
                ++figures.patches;
                figures.fullScale += level.peak >= 1.0f ? 1 : 0;
                figures.audibleQuiet += level.rms > audible ? 1 : 0;
            }
        }
    }
    return figures;
}

void printFigures (int setting, const SoundFigures& f)
{
    // A percentage of the patches with no decimals; jmax avoids dividing by zero.
    const auto share = [&f] (int n) { return juce::String (100.0 * n / juce::jmax (1, f.patches), 0) + " %"; };
    std::cout << "direction " << tulvex::soundDirections()[setting] << ": " << f.patches << " patches, full scale "
              << share (f.fullScale) << ", audible without MIDI " << share (f.audibleQuiet)
              << ", audible with a held note " << share (f.audibleHeld) << "\n";
}

struct SoundCase
{
    int setting;
    int firstSeed;
};

class RepatchSound : public tulvex::test::TemporaryHome, public ::testing::WithParamInterface<SoundCase>
{
};

TEST_P (RepatchSound, RandomPatchesRenderFiniteMostlyAudibleAudioWithoutAllocating)
{
    const auto [setting, firstSeed] = GetParam();
    const auto figures = measureSound (setting, firstSeed, 5, 4.0);
    printFigures (setting, figures);

    EXPECT_EQ (figures.allocations, 0);
    // With five patches, max × 2 ≥ 5 needs three audible in one pass, since two would give 4.
    EXPECT_GE (juce::jmax (figures.audibleQuiet, figures.audibleHeld) * 2, figures.patches)
        << "fewer than half the patches are audible";
}

// Two blocks of five seeds per setting, 1000..1004 and 1005..1009, so ten cases.
std::vector<SoundCase> soundCases()
{
    std::vector<SoundCase> cases;
    for (int setting = 0; setting <= 4; ++setting)
        for (int block = 0; block < 2; ++block)
            cases.push_back ({ setting, 1000 + 5 * block });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Seeds, RepatchSound, ::testing::ValuesIn (soundCases()));

// The figures for a closing note: 50 patches per direction, 8 s each. Run by hand with
// --gtest_also_run_disabled_tests.
TEST (RepatchSoundFigures, DISABLED_FiftyPatchesPerDirection)
{
    for (int setting = 0; setting <= 4; ++setting)
    {
        // Fifty seeds from 2000, 8 s each, with and without a held note.
        const auto figures = measureSound (setting, 2000, 50, 8.0);
        printFigures (setting, figures);
        EXPECT_EQ (figures.allocations, 0);
    }
}

} // namespace
