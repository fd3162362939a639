/*
 * Tests the generator's revoicing in five areas: which pitch reaches a filter input through cables
 * and gate channels, how cascade and paradox voicing redraw modes, tables and amounts within
 * bounds, that one seed reproduces one voicing, and how Atlas models and voices are drawn. The
 * Revoicing fixture racks a small fixed set of modules with no cables. Each loop pass seeds its
 * own juce::Random, so a failing seed can be rerun.
 */
#include "engine/TulvexProcessor.h"
#include "generation/AtlasVoicing.h"
#include "generation/FilterVoicing.h"
#include "library/LibraryTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
class Revoicing : public tulvex::test::TemporaryHome
{
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // Cables are cleared before racking, so minPitchFeeding sees only the cable lists each
        // test passes in.
        processor = std::make_unique<TulvexProcessor>();
        processor->graph.clearCables();
        processor->setRackModules (
            { { "casA", 0 }, { "pdxA", 1 }, { "osc1", 3 }, { "osc2", 4 }, { "lpgA", 5 }, { "out", 6 } });
    }

    void TearDown() override
    {
        processor.reset();
        TemporaryHome::TearDown();
    }

    float raw (const juce::String& id) { return processor->parameters.getRawParameterValue (id)->load(); }
    void setPlain (const juce::String& id, float value)
    {
        auto* p = processor->parameters.getParameter (id);
        // setValueNotifyingHost takes a normalised value, so the plain value is first converted
        // through the parameter's range.
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }
    int index (const char* key) { return processor->moduleIndexForKey (key); }

    std::unique_ptr<TulvexProcessor> processor;
};

TEST_F (Revoicing, LowestPitchFeedingFollowsAudioCablesAndChannels)
{
    setPlain ("osc1.coarse", 220.0f);
    setPlain ("osc1.transpose", -12.0f); // 110 Hz
    setPlain ("osc2.coarse", 100.0f);
    setPlain ("osc2.transpose", 12.0f); // 200 Hz
    const auto cas = index ("casA"), lpg = index ("lpgA");

    // Filter A hears osc2 directly; filter B hears osc1 through the gate's second channel.
    // The gate's first channel carries a third oscillator that reaches neither filter input.
    setPlain ("osc3.coarse", 60.0f);
    // Each cable gives source module and port, then destination module and port, then -1. The last
    // two cables join the gate's ports 0 and 2 into a loop.
    std::vector<tulvex::Cable> cables { { index ("osc2"), 0, cas, 0, -1 },
                                        { index ("osc1"), 0, lpg, 1, -1 },
                                        { lpg, 1, cas, 1, -1 },
                                        { index ("osc3"), 0, lpg, 0, -1 },
                                        { lpg, 0, lpg, 2, -1 },
                                        { lpg, 2, lpg, 0, -1 } };

    // Filter input 0 has osc2 cabled directly: 100 Hz raised 12 semitones is 200 Hz.
    EXPECT_NEAR (tulvex::minPitchFeeding (cas, 0, *processor, cables), 200.0, 0.01);
    // Input 1 is reached from osc1 through the gate's port-1 channel: 220 Hz lowered 12 semitones
    // is 110 Hz.
    EXPECT_NEAR (tulvex::minPitchFeeding (cas, 1, *processor, cables), 110.0, 0.01);
    // With no cables at all, the result is exactly 330 Hz.
    EXPECT_NEAR (tulvex::minPitchFeeding (cas, 0, *processor, {}), 330.0, 1.0e-9);
    // The gate's channels 1 and 3 feed each other: the walk ends and finds osc3 at 60 Hz.
    EXPECT_NEAR (tulvex::minPitchFeeding (lpg, 2, *processor, cables), 60.0, 0.01);

    setPlain ("osc2.coarse", 40.0f);
    setPlain ("osc2.transpose", -24.0f); // 10 Hz: clamped to 55
    // 40 Hz lowered 24 semitones is 10 Hz, which is below the 55 Hz floor, so the result is 55.
    EXPECT_NEAR (tulvex::minPitchFeeding (cas, 0, *processor, cables), 55.0, 1.0e-6);
}

TEST_F (Revoicing, CascadeChangesModeAndVoicesAroundTheFeedingPitch)
{
    // Fed by nothing, a filter voices around 330 Hz.
    struct Band
    {
        double low, high;
    };
    for (const auto melodic : { true, false })
    {
        // Bands for mode indices 0..3, as multiples of 330 Hz: 3x to 12x (18x when not melodic),
        // 0.85x to 2.4x, 0.12x to 0.4x, and 1.5x to 6x.
        const Band bands[] = {
            { 990.0, (melodic ? 12.0 : 18.0) * 330.0 }, { 280.5, 792.0 }, { 39.6, 132.0 }, { 495.0, 1980.0 }
        };
        for (juce::int64 seed = 1; seed <= 40; ++seed)
        {
            // Modes are read before each call, so every call must move both filters away from the
            // mode the previous seed left them in.
            const int modesBefore[] = { (int) raw ("casA1.mode"), (int) raw ("casA2.mode") };
            juce::Random rng (seed * 31337);
            processor->voiceCascades (rng, melodic, {});
            for (int n = 1; n <= 2; ++n)
            {
                const auto prefix = "casA" + juce::String (n);
                const auto mode = (int) raw (prefix + ".mode");
                EXPECT_NE (mode, modesBefore[n - 1]);
                const auto cutoff = raw (prefix + ".cutoff");
                EXPECT_GE (cutoff, bands[mode].low * 0.999) << mode;
                EXPECT_LE (cutoff, bands[mode].high * 1.001) << mode;
                if (mode == 3)
                {
                    EXPECT_EQ (raw (prefix + ".resonance"), 0.0f);
                }
                // The cv amount is checked by magnitude, so either sign is accepted within
                // 0.03..0.18.
                EXPECT_LE (std::abs (raw (prefix + ".cv")), 0.18f + 1.0e-5f);
                EXPECT_GE (std::abs (raw (prefix + ".cv")), 0.03f - 1.0e-5f);
            }
        }
    }

    // A skipped float keeps its value; the others still change.
    const auto cutoff = raw ("casA1.cutoff");
    juce::Random rng (3);
    // The third argument lists parameter IDs to leave untouched.
    processor->voiceCascades (rng, true, { "casA1.cutoff" });
    EXPECT_EQ (raw ("casA1.cutoff"), cutoff);
}

TEST_F (Revoicing, ParadoxInMelodicDirectionsAvoidsRowFiveAndHighTables)
{
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        const auto tableA = (int) raw ("pdxA.tableA"), tableB = (int) raw ("pdxA.tableB"),
                   wave = (int) raw ("pdxA.modwave");
        juce::Random rng (seed * 92821);
        processor->voiceParadoxes (rng, true, {});

        // rowFive is true only when all six values match at once; any single difference makes it
        // false.
        const bool rowFive = raw ("pdxA.range") == 0.0f && raw ("pdxA.track") == 0.0f && raw ("pdxA.sync") == 0.0f
                             && raw ("pdxA.pitchMod") == 1.0f && raw ("pdxA.warpMod") == 1.0f
                             && raw ("pdxA.morphMod") == 0.0f;
        EXPECT_FALSE (rowFive);
        const auto newA = (int) raw ("pdxA.tableA"), newB = (int) raw ("pdxA.tableB");
        EXPECT_LE (newA, 4);
        EXPECT_LE (newB, 4);
        EXPECT_NE (newA, tableA);
        EXPECT_NE (newB, tableB);
        // Both tables must move from their previous values, stay at 4 or below, and differ from
        // each other.
        EXPECT_NE (newA, newB);
        EXPECT_NE ((int) raw ("pdxA.modwave"), wave);
        EXPECT_EQ (raw ("pdxA.fm"), 0.0f); // tables below 5
        EXPECT_EQ (raw ("pdxA.modfm"), 0.0f);
    }

    // In other directions the memory tables (5..7) bring FM amounts within +-0.6.
    auto sawMemoryTable = false;
    // Non-melodic draws may pick table 5 or above. Across 60 seeds at least one must, and FM must
    // be zero whenever table A is below 5.
    for (juce::int64 seed = 1; seed <= 60; ++seed)
    {
        juce::Random rng (seed * 15485863);
        processor->voiceParadoxes (rng, false, {});
        const auto a = (int) raw ("pdxA.tableA");
        sawMemoryTable = sawMemoryTable || a >= 5;
        if (a < 5)
        {
            EXPECT_EQ (raw ("pdxA.fm"), 0.0f);
        }
        EXPECT_LE (std::abs (raw ("pdxA.fm")), 0.6f + 1.0e-5f);
    }
    EXPECT_TRUE (sawMemoryTable);
}

TEST_F (Revoicing, OneSeedGivesOneVoicingRunAfterRun)
{
    auto second = std::make_unique<TulvexProcessor>();
    second->graph.clearCables();
    second->setRackModules (
        { { "casA", 0 }, { "pdxA", 1 }, { "osc1", 3 }, { "osc2", 4 }, { "lpgA", 5 }, { "out", 6 } });
    // Each processor gets its own generator with the same seed and uses it for cascades and then
    // paradoxes, so the draw order matches.
    for (auto* p : { processor.get(), second.get() })
    {
        juce::Random rng (0xABCDEF);
        p->voiceCascades (rng, false, {});
        p->voiceParadoxes (rng, false, {});
    }
    for (int i = 0; i < processor->getParameters().size(); ++i)
        ASSERT_EQ (processor->getParameters()[i]->getValue(), second->getParameters()[i]->getValue()) << i;
}

TEST (AtlasVoicing, ModelPicksStayInTheirCategory)
{
    std::set<int> seen;
    for (juce::int64 seed = 1; seed <= 200; ++seed)
    {
        juce::Random rng (seed * 2246822519LL);
        // Starting from model 6 in category 4, 200 seeds must produce exactly the models 12, 15
        // and 24.
        seen.insert (tulvex::pickAtlasModel (rng, 6, 4, false));
    }
    EXPECT_EQ (seen, (std::set<int> { 12, 15, 24 }));

    for (int category = 0; category < tulvex::atlasModelCategoryCount; ++category)
    {
        const auto& models = tulvex::atlasModelCategory (category);
        for (juce::int64 seed = 1; seed <= 50; ++seed)
        {
            juce::Random rng (seed * 40503);
            // The current model cycles through the category's list as the seed grows, so every
            // call starts from a model inside the category.
            const auto current = models[(size_t) seed % models.size()];
            const auto model = tulvex::pickAtlasModel (rng, current, category, false);
            EXPECT_NE (std::find (models.begin(), models.end(), model), models.end());
            EXPECT_NE (model, current);
            // Models 28 and 32 to 36 must never be picked, in any category.
            EXPECT_FALSE (model == 28 || (model >= 32 && model <= 36));
        }
    }
    EXPECT_EQ (tulvex::atlasModelCategory (0).size(), 47u);

    // Nothing left: the category's first model.
    juce::Random rng (1);
    // With current model 28 in category 4, the pick must be 6.
    EXPECT_EQ (tulvex::pickAtlasModel (rng, 28, 4, false), 6);
}

TEST (AtlasVoicing, VoicesDrawTheDefaultsThenTheModelsOwnValues)
{
    for (juce::int64 seed = 1; seed <= 20; ++seed)
    {
        // Model 26 without the flag: the default colour stands, one more draw for the timbre.
        juce::Random rng (seed), twin (seed);
        const auto voice = tulvex::atlasVoiceFor (rng, 26, false);
        // The twin replays the same draws. The first draw is skipped, then colour is 2 + 4u in
        // 2..6 and timbre is 0.8 + 1.4u in 0.8..2.2.
        twin.nextFloat();
        const auto colour = 2.0f + 4.0f * twin.nextFloat();
        const auto timbre = 0.8f + twin.nextFloat() * (2.2f - 0.8f);
        EXPECT_NEAR (voice.colour, colour, 1.0e-5f);
        EXPECT_NEAR (voice.timbre, timbre, 1.0e-5f);
        EXPECT_FLOAT_EQ (voice.timbreCv, 0.12f);
        EXPECT_FLOAT_EQ (voice.colourCv, 0.12f);
        // Equal next draws show that atlasVoiceFor consumed exactly three values from the
        // generator.
        EXPECT_EQ (rng.nextInt(), twin.nextInt());

        juce::Random flagged (seed);
        const auto fixed = tulvex::atlasVoiceFor (flagged, 26, true);
        // With the flag set, the colour is one of four fixed values, compared exactly, and carries
        // no cv.
        EXPECT_TRUE (fixed.colour == 4.0625f || fixed.colour == 5.0f || fixed.colour == 5.5484f
                     || fixed.colour == 5.9375f);
        EXPECT_FLOAT_EQ (fixed.colourCv, 0.0f);
    }

    juce::Random rng (4);
    const auto kick = tulvex::atlasVoiceFor (rng, 32, false);
    EXPECT_FLOAT_EQ (kick.decay, 1.4f);
    EXPECT_FLOAT_EQ (kick.attack, 0.001f);
    EXPECT_GE (kick.timbre, 3.5f);
    EXPECT_LE (kick.timbre, 6.5f);
    // This draw continues from the generator already used for model 32.
    const auto plain = tulvex::atlasVoiceFor (rng, 3, false);
    EXPECT_FLOAT_EQ (plain.decay, 0.45f);
    EXPECT_FLOAT_EQ (plain.timbreCv, 0.18f);
}

} // namespace
