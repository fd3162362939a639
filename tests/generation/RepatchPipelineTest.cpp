/*
 * Tests the processor's repatch call in its two modes: RANDOM (second argument false) builds a new
 * rack, and Repatch (true) rewires the rack it finds. Each test builds a processor with
 * makeGenerator and the given state properties, calls repatch with a seed, then reads what it
 * wrote into parameters.state, the ioBus and the parameters. Bags and "last" values live in that
 * state, so later calls on the same processor depend on earlier ones. Fresh processors restored
 * from one saved XML start every comparison from the same state.
 */
#include "generation/FilterVoicing.h"
#include "generation/KnobLocks.h"
#include "modules/Atlas.h"
#include "generation/PatchIdeas.h"
#include "generation/RepatchTestSupport.h"
#include "generation/ShuffleBag.h"
#include "library/LibraryTestSupport.h"

namespace
{
using tulvex::test::makeGenerator;
using tulvex::test::plainValue;
using tulvex::test::stateText;

// Adds nothing to TemporaryHome; it gives the tests below their suite name.
class Repatch : public tulvex::test::TemporaryHome
{
};

// Spread seeds, as the toolbar's system-random seeds are (JUCE's generator gives nearby small
// seeds nearly the same first draws).
int spreadSeed (int i)
{
    // Multiplies modulo 2^32 so that neighbouring indices land far apart, e.g. i = 0 gives
    // 2654435761, read as the int -1640531535, and i = 1 gives 1013904226.
    return (int) ((uint32_t) (i + 1) * 2654435761u);
}

juce::String rackText (TulvexProcessor& processor)
{
    // The rack layout as one text, so two racks can be compared as strings.
    return processor.parameters.state.getChildWithName ("CABINET")["modules"].toString();
}

TEST_F (Repatch, SameSeedAndStateGiveTheSamePatchAndAnotherSeedAnother)
{
    // Every direction 0..4, each with both RANDOM and Repatch.
    for (int direction = 0; direction <= 4; ++direction)
    {
        for (const auto repatchMode : { false, true })
        {
            // The starting state: a generated rack, so Repatch has modules to rewire.
            auto origin = makeGenerator ({ { "soundDirection", direction } });
            // RANDOM first, so the saved start state already has a rack for Repatch to rewire.
            origin->repatch (spreadSeed (100 + direction), false);
            // Each copy below restores this snapshot, so all three run from identical bags and
            // memories.
            const auto start = origin->createStateXml();

            for (int i = 0; i < 3; ++i)
            {
                const auto seed = spreadSeed (i);
                juce::String texts[3];
                for (int copy = 0; copy < 3; ++copy)
                {
                    TulvexProcessor processor;
                    ASSERT_TRUE (processor.restoreStateXml (*start));
                    // Copies 0 and 1 get the same seed and copy 2 the next one; fresh processors
                    // keep any state one run writes from reaching the next.
                    processor.repatch (copy == 2 ? seed + 1 : seed, repatchMode);
                    texts[copy] = stateText (processor);
                }
                const auto where = "direction " + juce::String (direction) + (repatchMode ? " repatch" : " random")
                                   + " seed " + juce::String (seed);
                EXPECT_EQ (texts[0], texts[1]) << where;
                EXPECT_NE (texts[0], texts[2]) << where;
            }
        }
    }
}

// Direction 0 is Explore, which draws no palette and leaves the tempo at zero.
TEST_F (Repatch, ExploreWritesNoPaletteAndAZeroGenerationTempo)
{
    auto processor = makeGenerator ({ { "soundDirection", 0 } });
    processor->repatch (spreadSeed (1), false);
    const auto root = processor->parameters.state;

    // The tempo is zero both in the saved state and on the ioBus that the audio side reads.
    EXPECT_DOUBLE_EQ ((double) root["generationTempo"], 0.0);
    EXPECT_EQ (processor->ioBus.generationTempo.load(), 0.0f);
    // None of the bags or the last palette are written, so an Explore run leaves the Melodic bags
    // as they were.
    for (const auto* key : { "lastPalette", "paletteBag", "rhythmPaletteBag", "rhythmKitBag", "voiceBag" })
        EXPECT_FALSE (root.hasProperty (key)) << key;
    EXPECT_TRUE ((bool) root["smartArrangement"] == false);

    // RANDOM in Explore names the patch idea.
    const auto idea = root["patchIdea"].toString();
    juce::StringArray ideaNames;
    for (const auto& row : tulvex::patchIdeas())
        ideaNames.add (row.name);
    // The idea reads "name  -  density"; only the part before the separator must be a patch idea
    // name.
    EXPECT_TRUE (ideaNames.contains (idea.upToFirstOccurrenceOf ("  -  ", false, false))) << idea;
}

TEST_F (Repatch, TempoFollowsFixedBoundsThePaletteRangeAndAMeasuredClock)
{
    // Equal bounds: exactly that tempo, in a direction that keeps the user's range.
    auto fixed = makeGenerator ({ { "soundDirection", 2 }, { "soundTempoMin", 100 }, { "soundTempoMax", 100 } });
    fixed->repatch (spreadSeed (2), false);
    EXPECT_DOUBLE_EQ ((double) fixed->parameters.state["generationTempo"], 100.0);
    EXPECT_FLOAT_EQ (fixed->ioBus.generationTempo.load(), 100.0f);

    // Reversed bounds 200/60 with "House" (116..130) in Melodic: narrowed to the palette.
    for (int i = 0; i < 10; ++i)
    {
        // With the bounds given reversed, every one of ten seeds must still land inside the
        // palette's range.
        auto house = makeGenerator (
            { { "soundDirection", 1 }, { "soundPalette", 4 }, { "soundTempoMin", 200 }, { "soundTempoMax", 60 } });
        house->repatch (spreadSeed (i), false);
        const auto tempo = (double) house->parameters.state["generationTempo"];
        EXPECT_GE (tempo, 116.0);
        EXPECT_LE (tempo, 130.0);
    }

    // A followed clock is used as measured.
    auto clocked = makeGenerator ({ { "soundDirection", 1 } });
    // Following a clock makes the measured bpm the generation tempo.
    clocked->ioBus.followClock.store (true);
    clocked->ioBus.clockBpm.store (97.3f);
    clocked->repatch (spreadSeed (3), false);
    // The state holds a double; comparing as float avoids the widening of 97.3f to 97.30000305…,
    // which a double compare against 97.3 would fail.
    EXPECT_FLOAT_EQ ((float) (double) clocked->parameters.state["generationTempo"], 97.3f);
}

TEST_F (Repatch, TheFirstMelodicRunDrawsFromFullBagsAndAFixedPaletteNamesTheIdea)
{
    auto processor = makeGenerator ({ { "soundDirection", 1 } });
    processor->repatch (spreadSeed (4), false);
    const auto root = processor->parameters.state;

    // A bag of 12 palettes with one drawn leaves 11, and the drawn one (lastPalette) is not among
    // them.
    const auto palettes = tulvex::readBag (root["paletteBag"].toString(), 12);
    EXPECT_EQ (palettes.size(), 11u);
    EXPECT_EQ (std::count (palettes.begin(), palettes.end(), (int) root["lastPalette"]), 0);
    // Likewise for the six voices: five remain after one draw.
    const auto voices = tulvex::readBag (root["voiceBag"].toString(), 6);
    EXPECT_EQ (voices.size(), 5u);
    EXPECT_FALSE (root.hasProperty ("rhythmKitBag")); // Melodic draws no kit

    struct Case
    {
        int direction;
        const char* prefix;
    };
    for (const auto& c :
         { Case { 1, "Melodic / Industrial  -  " }, Case { 3, "Melodic + Rhythmic / Industrial  -  " } })
    {
        // A fixed palette 7 puts "direction / palette" ahead of the density in the idea, for
        // Melodic and for Melodic + Rhythmic alike.
        auto fixed = makeGenerator ({ { "soundDirection", c.direction }, { "soundPalette", 7 } });
        fixed->repatch (spreadSeed (5), false);
        EXPECT_TRUE (fixed->parameters.state["patchIdea"].toString().startsWith (c.prefix))
            << fixed->parameters.state["patchIdea"].toString();
        EXPECT_EQ ((int) fixed->parameters.state["lastPalette"], 7);
    }
}

// The phrase bags live in the processor's state: each Melodic RANDOM on one palette takes one
// motif, bass line, harmony and groove out of them, and the motifs do not repeat until the bag
// has been used up.
TEST_F (Repatch, ConsecutiveMelodicRunsOnOnePaletteEmptyItsPhraseBagsOneByOne)
{
    // Palette 3 fixed, so every run draws from the bags whose keys end in 3.
    auto processor = makeGenerator ({ { "soundDirection", 1 }, { "soundPalette", 3 } });
    const auto root = processor->parameters.state;

    struct Bag
    {
        const char* bag;
        const char* last;
        int count;
    };
    // Each entry names a bag, the key holding its last draw and the bag's full size.
    const Bag bags[] { { "motifBag3", "lastMotif3", 16 },
                       { "bassBag3", "lastBass3", 8 },
                       { "harmonyBag3", "lastHarmony3", 4 },
                       { "grooveBag3", "lastGroove3", 8 } };

    std::set<int> motifs;
    int previousMotif = -1;
    for (int run = 1; run <= 17; ++run)
    {
        processor->repatch (spreadSeed (200 + run), false);
        ASSERT_EQ ((int) root["lastPalette"], 3) << run;

        for (const auto& b : bags)
        {
            // Taken out one per run; the bag refills only once it is empty.
            const auto left = tulvex::readBag (root[b.bag].toString(), b.count);
            // After run r a bag of n holds (n - r mod n) mod n; with n = 4, run 1 leaves 3, run 4
            // leaves 0 and run 5 leaves 3 again, as the refill happens on the draw after it
            // empties.
            EXPECT_EQ ((int) left.size(), (b.count - run % b.count) % b.count) << b.bag << " after run " << run;
            // The item just drawn is never still in the bag.
            EXPECT_EQ (std::count (left.begin(), left.end(), (int) root[b.last]), 0) << b.bag << " run " << run;
        }

        const auto motif = (int) root["musicPhrase"];
        EXPECT_EQ (motif, (int) root["lastMotif3"]) << run;
        // Even across the refill at run 17 the new motif differs from the one before it.
        EXPECT_NE (motif, previousMotif) << run;
        // Within the first 16 runs each of the 16 motifs comes up once.
        if (run <= 16)
        {
            EXPECT_TRUE (motifs.insert (motif).second) << "motif " << motif << " again in run " << run;
        }
        previousMotif = motif;
    }
    EXPECT_EQ (motifs.size(), 16u);
}

// Expected Atlas voice values for a model, from the voicing table, with `draw` giving the next
// value of the Atlas stream (the two default draws come first).
struct AtlasVoiceValues
{
    double timbre, colour, timbreCv, colourCv;
};
// Reproduces the voicing rules: two draws always set default timbre and colour in [2, 6) with cv
// 0.18 and 0.12, then a model range may draw again and override them. Models in no listed range,
// such as 0..8, 15, 16 and 24, keep the defaults. For model 26 with a third draw of 0.5, timbre is
// 0.8 + 0.5 × (2.2 - 0.8) = 1.5.
AtlasVoiceValues expectedAtlasVoice (int model, const std::function<double()>& draw)
{
    AtlasVoiceValues v { 2.0 + 4.0 * draw(), 2.0 + 4.0 * draw(), 0.18, 0.12 };
    // Draws timbre before colour; swapping them would pair each knob with the other's draw.
    const auto two = [&] (double t0, double tSpan, double c0, double cSpan) {
        v.timbre = t0 + tSpan * draw();
        v.colour = c0 + cSpan * draw();
    };
    if (model >= 9 && model <= 14)
        two (0.8, 2.2, 2.0, 3.0);
    else if (model >= 17 && model <= 20)
        two (3.5, 3.0, 1.0, 2.0);
    else if (model >= 21 && model <= 23)
        two (1.5, 5.5, 2.5, 3.5);
    else if (model >= 25 && model <= 27)
    {
        // One draw only, and colour keeps its default.
        v.timbre = 0.8 + draw() * ((model == 25 ? 3.5 : 2.2) - 0.8);
        v.timbreCv = 0.12;
    }
    else if (model == 28 || model == 32)
        two (3.5, 3.0, 1.0, 3.0);
    else if (model >= 29 && model <= 31)
        two (3.0, 3.0, 3.0, 3.0);
    else if (model >= 33 && model <= 36)
    {
        two (2.0, 3.0, 2.0, 3.0);
        v.timbreCv = 0.1;
        v.colourCv = 0.08;
    }
    else if (model >= 37 && model <= 40)
    {
        two (1.5, 6.0, 2.0, 4.0);
        v.timbreCv = 0.12;
    }
    else if (model >= 41)
    {
        two (2.0, 3.0, 3.0, 3.0);
        v.timbreCv = 0.1;
        v.colourCv = 0.08;
    }
    return v;
}

// REPATCH voices the Cascade, the Paradox and the Atlas from three streams of their own: the seed
// XOR 0x43415343, 0x50415241 and 0x41544C41. The expected knobs are worked out from those streams
// and the voicing rules, given what the stage chose by looking at the patch (the new mode, switch
// row and model), so a stream taken under another key fails.
TEST_F (Repatch, TheCascadeParadoxAndAtlasEachVoiceFromTheirOwnStream)
{
    // Seeds include a negative one, so the XOR keys are applied to negative 64-bit seeds too.
    for (const auto seed : { 4711, -90210, spreadSeed (31) })
    {
        // Explore (not melodic), every sound source a voice.
        auto processor = makeGenerator ({ { "soundDirection", 0 }, { "rpAllOsc", true } });
        auto& p = *processor;
        // Twelve spaces, with the fixed modules at spaces 0..7, so Repatch keeps this layout and
        // only rewires and voices it.
        p.setRackSize (12);
        p.setRackModules ({ { "atlA", 0 },
                            { "casA", 1 },
                            { "pdxA", 2 },
                            { "envA", 3 },
                            { "lpgA", 4 },
                            { "envB", 5 },
                            { "lpgB", 6 },
                            { "out", 7 } });
        p.repatch (seed, true);
        const auto where = "seed " + juce::String (seed);
        const auto value = [&] (const juce::String& id) { return (double) plainValue (p, id); };
        // The tolerance is relative above 1, e.g. ±5 Hz for a 5000 Hz cutoff and ±0.001 for values
        // up to 1.
        const auto expectNear = [&] (const juce::String& id, double expected) {
            EXPECT_NEAR (value (id), expected, 1.0e-3 * juce::jmax (1.0, std::abs (expected))) << where << " " << id;
        };
        // A new juce::Random on each call, so each stream starts at its first draw.
        const auto stream = [&] (juce::int64 key) { return juce::Random ((juce::int64) seed ^ key); };

        // Cascade: per filter a mode draw, r, resonance (not in mode 3), drive, |cv| and its sign.
        auto cascade = stream (0x43415343);
        const auto cas = p.moduleIndexForKey ("casA");
        for (int n = 1; n <= 2; ++n)
        {
            const auto prefix = "casA" + juce::String (n);
            const auto mode = (int) value (prefix + ".mode");
            // The mode draw is used up here; the mode itself is read back, as the stage chose it
            // by looking at the patch.
            cascade.nextInt();
            const double r = cascade.nextFloat();
            // The cutoff scales with the lowest pitch feeding this filter in the current cables.
            const auto f = tulvex::minPitchFeeding (cas, n - 1, p, p.copyCables());
            // One formula per mode 0..3, each clamped; with mode 1, r = 0.5 and f = 200 this gives
            // (0.85 + 0.775) × 200 = 325 Hz.
            const double cutoff[] { juce::jlimit (280.0, 12000.0, (3.0 + 15.0 * r) * f),
                                    juce::jlimit (90.0, 5000.0, (0.85 + 1.55 * r) * f),
                                    juce::jlimit (25.0, 850.0, (0.12 + 0.28 * r) * f),
                                    juce::jlimit (180.0, 7000.0, (1.5 + 4.5 * r) * f) };
            expectNear (prefix + ".cutoff", cutoff[mode]);
            // Mode 3 takes no resonance draw, so the stream only moves on when the mode is not 3,
            // as in the stage.
            expectNear (prefix + ".resonance", mode == 3 ? 0.0 : 0.5 + 2.7 * cascade.nextFloat());
            expectNear (prefix + ".drive", 0.2 + 1.8 * cascade.nextFloat());
            // The largest cv size depends on the mode; the size is drawn first and its sign after
            // it.
            const auto most = mode == 2 ? 0.08 : mode == 1 ? 0.12 : 0.18;
            const auto magnitude = 0.03 + (most - 0.03) * cascade.nextFloat();
            expectNear (prefix + ".cv", cascade.nextBool() ? magnitude : -magnitude);
        }

        // Paradox: row, table A, table B, wave, the mod frequency draw, then index, warp, morph.
        auto paradox = stream (0x50415241);
        // Four integer draws: row, table A, table B and wave.
        for (int i = 0; i < 4; ++i)
            paradox.nextInt();
        const auto lowRange = value ("pdxA.range") > 0.5;
        // This draw is used up in both ranges, but the mod frequency is checked only in the low
        // range.
        const double modDraw = paradox.nextFloat();
        if (lowRange)
            expectNear ("pdxA.modfreq", 27.0 + 133.0 * modDraw);
        // Either branch takes exactly one draw, so warp and morph read the same stream position in
        // both ranges.
        expectNear ("pdxA.index", lowRange ? 0.6 + 1.6 * paradox.nextFloat() : 0.3 + 1.5 * paradox.nextFloat());
        expectNear ("pdxA.warp", 0.1 + 2.4 * paradox.nextFloat());
        expectNear ("pdxA.morph", 2.0 + 6.0 * paradox.nextFloat());

        // Atlas: the model pick, then the voice of the model it picked.
        bool sounding = false;
        // The Atlas is voiced only when its output is cabled, so the test first proves the fixture
        // made it a voice.
        for (const auto& cable : p.copyCables())
            sounding =
                sounding || (cable.srcModule == p.moduleIndexForKey ("atlA") && cable.srcPort == tulvex::Atlas::out);
        ASSERT_TRUE (sounding) << where << ": the fixture's Atlas must be a patched voice";
        auto atlas = stream (0x41544C41);
        // The model pick draw; the model comes from the parameter, as with the cascade mode.
        atlas.nextInt();
        const auto voice = expectedAtlasVoice ((int) value ("atlA.model"), [&] { return (double) atlas.nextFloat(); });
        expectNear ("atlA.timbre", voice.timbre);
        expectNear ("atlA.colour", voice.colour);
        expectNear ("atlA.timbreCv", voice.timbreCv);
        expectNear ("atlA.colourCv", voice.colourCv);
    }
}

TEST_F (Repatch, KeyAndScaleNeverRepeatBetweenMelodicRuns)
{
    // The only scales a Melodic run may choose.
    const std::vector<int> scales { 1, 2, 3, 5, 8, 10, 11 };
    auto processor = makeGenerator ({ { "soundDirection", 1 } });
    auto root = -1, scale = -1;
    for (int i = 0; i < 30; ++i)
    {
        // Alternates RANDOM and Repatch on one processor, so the key memory must hold across both.
        processor->repatch (spreadSeed (i), i % 2 == 0);
        const int newRoot = processor->parameters.state["soundRoot"];
        const int newScale = processor->parameters.state["soundScale"];
        // The first run compares against -1, which no root or scale takes.
        EXPECT_NE (newRoot, root) << i;
        EXPECT_NE (newScale, scale) << i;
        EXPECT_TRUE (std::find (scales.begin(), scales.end(), newScale) != scales.end()) << newScale;
        root = newRoot;
        scale = newScale;
    }
}

TEST_F (Repatch, RackSizeFollowsTheBounds)
{
    struct Case
    {
        int low, high;
        int expectedLow, expectedHigh;
    };
    // Odd 7..7 rounds up to 8, reversed 30..1 falls back to 4..24, and 10..10 and 12..16 are kept
    // as given.
    for (const auto& c :
         { Case { 7, 7, 8, 8 }, Case { 10, 10, 10, 10 }, Case { 30, 1, 4, 24 }, Case { 12, 16, 12, 16 } })
    {
        for (int i = 0; i < 12; ++i)
        {
            auto processor = makeGenerator ({ { "randSizeMin", c.low }, { "randSizeMax", c.high } });
            processor->repatch (spreadSeed (i), false);
            const auto size = processor->getRackSize();
            // Every rack size is even.
            EXPECT_EQ (size % 2, 0);
            EXPECT_GE (size, c.expectedLow) << c.low << ".." << c.high;
            EXPECT_LE (size, c.expectedHigh) << c.low << ".." << c.high;
        }
    }
}

TEST_F (Repatch, RepatchKeepsTheRackAndItsSpacesAndCountsItsCables)
{
    for (int i = 0; i < 6; ++i)
    {
        auto processor = makeGenerator ({ { "soundDirection", i % 5 } });
        processor->repatch (spreadSeed (i), false);
        // A name set after RANDOM, which Repatch must return and keep.
        processor->parameters.state.setProperty ("patchName", "Kept Name", nullptr);
        const auto rack = rackText (*processor);
        const auto size = processor->getRackSize();

        // Repatch keeps the rack text and size, so only cables and knobs may change.
        EXPECT_EQ (processor->repatch (spreadSeed (i + 50), true), "Kept Name");
        EXPECT_EQ (rackText (*processor), rack);
        EXPECT_EQ (processor->getRackSize(), size);
        EXPECT_EQ (processor->parameters.state["patchName"].toString(), "Kept Name");
        EXPECT_TRUE (processor->parameters.state["patchIdea"].toString().startsWith ("repatched / "));

        const auto cables = processor->parameters.state.getChildWithName ("CABLES");
        // The saved cable count matches both the CABLES children and the processor's live cables.
        EXPECT_EQ ((int) processor->parameters.state["rpLastCableCount"], cables.getNumChildren());
        EXPECT_EQ (cables.getNumChildren(), (int) processor->copyCables().size());

        // RANDOM replaces the name and leaves the Repatch memories alone.
        const auto density = processor->parameters.state["rpLastDensity"];
        EXPECT_NE (processor->repatch (spreadSeed (i + 90), false), "Kept Name");
        EXPECT_EQ (processor->parameters.state["rpLastDensity"], density);
    }
}

TEST_F (Repatch, ARackOfOnlyTheInterfaceAndTheBridgeGetsNoCablesAndFullMaster)
{
    for (int direction = 0; direction <= 3; ++direction)
    {
        auto processor = makeGenerator ({ { "soundDirection", direction } });
        // Clearing leaves only midi and out, as checked below.
        processor->clearRack();
        processor->repatch (spreadSeed (direction), true);
        EXPECT_TRUE (processor->copyCables().empty()) << direction;
        // With no cables the master stays at 7.0, the top that the sweep test allows.
        EXPECT_FLOAT_EQ (plainValue (*processor, "out.master"), 7.0f);
        EXPECT_EQ (processor->getRackModuleKeys().joinIntoString (","), "midi,out");
        EXPECT_EQ ((int) processor->parameters.state["rpLastCableCount"], 0);
    }
}

TEST_F (Repatch, NoticesNameWhatTheRackMisses)
{
    const juce::String melody ("Add Orbit or Flight Path for a quantized melody.");
    const juce::String rhythm ("Add Thruster Array and Iris Gate for rhythmic articulation (6+ spaces for melody and "
                               "rhythm).");
    struct Case
    {
        int direction;
        const char* modules;
        juce::String notice;
    };
    // Rack texts list key@space. rotA is enough for the melody notice but not the rhythm one,
    // direction 3 joins both notices with a space, and Explore gives none.
    for (const auto& c : { Case { 1, "osc1@0,out@1", melody }, Case { 3, "osc1@0,out@1", melody + " " + rhythm },
                           Case { 2, "osc1@0,rotA@2,out@1", rhythm }, Case { 1, "osc1@0,rotA@2,out@1", {} },
                           Case { 0, "osc1@0,out@1", {} } })
    {
        auto processor = makeGenerator ({ { "soundDirection", c.direction } });
        // Makes sure CABINET exists before its modules are written.
        processor->ensureCabinet();
        processor->parameters.state.getChildWithName ("CABINET").setProperty ("modules", c.modules, nullptr);
        processor->repatch (spreadSeed (7), true);
        EXPECT_EQ (processor->parameters.state["generationNotice"].toString(), c.notice)
            << c.direction << " " << c.modules;
    }
}

TEST_F (Repatch, RepatchKeepsALockedKnobAndRandomResetsIt)
{
    auto processor = makeGenerator ({ { "soundDirection", 0 } });
    processor->repatch (spreadSeed (8), false);
    // The rack is cut to one oscillator and the output, so osc1.timbre is a knob in the rack.
    processor->parameters.state.getChildWithName ("CABINET").setProperty ("modules", "osc1@0,out@1", nullptr);

    auto* timbre = processor->parameters.getParameter ("osc1.timbre");
    ASSERT_NE (timbre, nullptr);
    const auto start = processor->createStateXml();

    // Each call restores the snapshot into a fresh processor, holds osc1.timbre at 0.8125, sets
    // full variation and switches the lock on or off.
    const auto afterRepatch = [&] (bool locked) {
        TulvexProcessor copy;
        copy.restoreStateXml (*start);
        copy.parameters.getParameter ("osc1.timbre")->setValueNotifyingHost (0.8125f);
        copy.parameters.state.setProperty ("knobHeld", "osc1.timbre", nullptr);
        copy.parameters.state.setProperty ("rpUseAnimLocks", locked, nullptr);
        copy.parameters.state.setProperty ("rpKnobVar", 1.0, nullptr);
        copy.repatch (spreadSeed (9), true);
        return copy.parameters.getParameter ("osc1.timbre")->getValue();
    };
    // 0.8125 is 13/16, exact in float, so an exact compare shows the locked knob was not touched.
    EXPECT_EQ (afterRepatch (true), 0.8125f);
    EXPECT_NE (afterRepatch (false), 0.8125f);

    // RANDOM resets every knob, the locked one too (a module the generator never racks).
    auto* rate = processor->parameters.getParameter ("prgA.rate");
    ASSERT_NE (rate, nullptr);
    rate->setValueNotifyingHost (0.9f);
    processor->parameters.state.setProperty ("knobHeld", "prgA.rate", nullptr);
    processor->repatch (spreadSeed (10), false);
    EXPECT_FLOAT_EQ (rate->getValue(), rate->getDefaultValue());
}

TEST_F (Repatch, OneGenerationIsOneUndoStep)
{
    auto processor = makeGenerator();
    // A first generation inside an undoable action gives both later runs a rack to work on.
    processor->performUndoable ([&] { processor->repatch (spreadSeed (11), false); });

    for (const auto repatchMode : { false, true })
    {
        const auto before = processor->getUndoEntryCount();
        const auto text = stateText (*processor);
        processor->performUndoable ([&] { processor->repatch (spreadSeed (12), repatchMode); });
        // One repatch call adds one undo entry, however many values it writes.
        EXPECT_EQ (processor->getUndoEntryCount(), before + 1);

        // Stepping back restores the whole state text; stepping forward again lets the next mode
        // start from the generated patch.
        ASSERT_TRUE (processor->stepUndoHistory (-1));
        EXPECT_EQ (stateText (*processor), text);
        ASSERT_TRUE (processor->stepUndoHistory (1));
    }
}

TEST_F (Repatch, TheParametersTheStagesWriteExist)
{
    TulvexProcessor processor;
    // Ids the generation stages write; an id with no parameter comes back as nullptr.
    for (const auto* id :
         { "seqA.run",        "seqB.steps",   "seq2A.s16",      "seqB.play16",    "rotA.s12",       "rotA.gate",
           "penA.swing",      "penX.run",     "osc1.transpose", "twsA.transpose", "atlA.transpose", "pdxA.transpose",
           "envA1.mode",      "envA4.attack", "lpgA1.level",    "lpgA4.mode",     "casA1.cutoff",   "casA2.cv",
           "casA2.resonance", "casA1.drive",  "mixA1.level",    "mixA6.pan",      "out.pan4",       "out.master",
           "loopA.tempo",     "loopA.bars",   "loopA.play",     "mmA1.type",      "mmA4.k2",        "rotL.run",
           "seq12B.run" })
        EXPECT_NE (processor.parameters.getParameter (id), nullptr) << id;
}

} // namespace
