/*
 * Builds one processor for the whole suite and checks its parameter list: the total count, the IDs
 * and names at both ends and at the borders between groups, and that IDs stay distinct even after
 * being cut to 31-bit hash codes. It also checks the names, ranges, defaults, skews, kinds and
 * choice lists of sample parameters. A final test confirms that building the processor left no
 * module without its parameters. The fixture's static members are shared by every test, and no
 * test here moves a knob, so checks of current values still see the defaults.
 */
#include "engine/ParameterLayout.h"
#include "engine/TulvexProcessor.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
// One processor for the whole suite: building 5469 parameters and 446 modules takes a moment.
class ParameterLayout : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Taken before the processor exists, so the last test compares against the count from
        // before construction rather than against zero.
        bindingsBefore = tulvex::missingParameterBindings();
        processor = new TulvexProcessor();
    }
    static void TearDownTestSuite()
    {
        delete processor;
        processor = nullptr;
    }

    // Returns null for an unknown ID; NamesRangesAndDefaults checks for that before use.
    static juce::RangedAudioParameter* parameter (const juce::String& id)
    {
        return processor->parameters.getParameter (id);
    }

    static inline TulvexProcessor* processor = nullptr;
    static inline int bindingsBefore = 0;
};

TEST_F (ParameterLayout, CountOrderAndEnds)
{
    const auto& all = processor->getParameters();
    ASSERT_EQ (all.size(), 5469);

    // Every entry is cast to a ranged parameter to reach its ID. The index is a position in
    // getParameters(), so these checks fix the order the host sees.
    auto id = [&] (int i) { return dynamic_cast<juce::RangedAudioParameter*> (all[i])->getParameterID(); };
    EXPECT_EQ (id (0), "osc1.coarse");
    EXPECT_EQ (all[0]->getName (100), "Waveform Reactor A Frequency");
    EXPECT_EQ (id (5468), "casX2.mode");
    EXPECT_EQ (all[5468]->getName (100), "Cascade X2 Mode");

    // The Bridge follows the last Flight Path rows and comes before the first gate length.
    const auto bridgeStart = all.indexOf (parameter ("out.lev1"));
    EXPECT_EQ (id (bridgeStart - 1), "seq12B.s16");
    EXPECT_EQ (id (bridgeStart + 8), "out.master");
    EXPECT_EQ (id (bridgeStart + 9), "seqA.gate");

    // The later passes: seq gates, rot gates, seq steps (A then B), rot steps; then atl, pdx, cas.
    const auto firstPlay = all.indexOf (parameter ("seqA.play1"));
    EXPECT_EQ (id (firstPlay - 1), "rotL.gate");
    // Each sequencer has sixteen step-play parameters: seqA's fill offsets 0 to 15, so seqB.play1
    // lands at 16.
    EXPECT_EQ (id (firstPlay + 16), "seqB.play1");
    EXPECT_EQ (id (all.indexOf (parameter ("atlA.coarse")) - 1), "rotL.play12");
    EXPECT_EQ (id (all.indexOf (parameter ("pdxA.coarse")) - 1), "atlX.colourCv");
    EXPECT_EQ (id (all.indexOf (parameter ("casA1.cutoff")) - 1), "pdxL.modfm");
}

TEST_F (ParameterLayout, IdsAreUniqueAndDistinctUnderHostHashing)
{
    std::set<juce::String> ids;
    std::set<juce::int32> hashes;
    for (auto* p : processor->getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (p)->getParameterID();
        // set::insert reports false in second for a value already present, which fails the check
        // and prints the ID.
        EXPECT_TRUE (ids.insert (id).second) << id;
        // The VST3 client derives 31-bit parameter numbers from the ID's hash code.
        EXPECT_TRUE (hashes.insert (id.hashCode() & 0x7fffffff).second) << id;
    }
}

// A value of -1 means not checked. The range is skipped only when both ends are -1, and the
// default is skipped whenever it is -1.
struct NamedCase
{
    const char* id;
    const char* name;
    float minValue, maxValue, defaultValue;
};

TEST_F (ParameterLayout, NamesRangesAndDefaults)
{
    const NamedCase cases[] = {
        { "osc12.timbre", "Waveform Reactor L Timbre", 0.0f, 10.0f, -1.0f },
        { "osc12.transpose", "Waveform Reactor L Transpose", -24.0f, 24.0f, 0.0f },
        { "kbd.transpose", "Contact Plate A Transpose", -24.0f, 24.0f, 0.0f },
        { "seq3B.s16", "Flight Path CB Stage 16", -1.0f, -1.0f, -1.0f },
        { "seq2A.rate", "Flight Path BA Rate", 0.1f, 30.0f, 2.0f },
        { "seq2A.gate", "Flight Path BA Gate Length", 0.0f, 95.0f, 0.0f },
        { "seqA.play3", "Flight Path AA Step 3 Play", 0.0f, 1.0f, 1.0f },
        { "rotL.play12", "Orbit L Step 12 Play", 0.0f, 1.0f, 1.0f },
        { "rotA.gate", "Orbit A Gate Length", 0.0f, 95.0f, 0.0f },
        { "pdxB.warpMod", "Paradox B warpMod", 0.0f, 1.0f, 0.0f },
        { "rtrB4.angle", "Vector Field B 4 Angle", 0.0f, 10.0f, 7.5f },
        { "rtrA3.angle", "Vector Field A 3 Angle", 0.0f, 10.0f, 5.0f },
        { "rtrC2.rate", "Vector Field C 2 Rate", 0.0f, 10.0f, 0.0f },
        { "mixA6.pan", "Conflux A 6 Pan", -1.0f, -1.0f, -1.0f },
        { "mixC1.level", "Conflux C 1 Level", -1.0f, -1.0f, -1.0f },
        { "out.lev3", "Bridge 3 Level", 0.0f, 10.0f, 5.0f },
        { "out.pan3", "Bridge 3 Pan", -1.0f, 1.0f, -0.7f },
        { "out.master", "Bridge Master", -1.0f, -1.0f, -1.0f },
        { "envA1.attack", "Thruster Array A1 Attack", 0.0005f, 10.0f, 0.003f },
        { "casC2.cutoff", "Cascade C2 Cutoff", 20.0f, 18000.0f, 1600.0f },
        { "prgA.slots", "Flight Computer A Slots", 2.0f, 8.0f, 8.0f },
        { "dlyA.timeB", "Time Rift A Time B", 0.01f, 2.5f, 0.48f },
        { "spcB.b16", "Spectra B Band 16", -1.0f, -1.0f, -1.0f },
        { "atlA.model", "Atlas A Model", 0.0f, 46.0f, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* p = parameter (c.id);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), c.name);
        const auto& range = p->getNormalisableRange();
        // Because of the OR, out.pan3 is still range-checked even though its range starts at -1,
        // since its end is 1. Cases like seq3B.s16, with -1 everywhere, test the name alone.
        if (c.minValue != -1.0f || c.maxValue != -1.0f)
        {
            EXPECT_FLOAT_EQ (range.start, c.minValue);
            EXPECT_FLOAT_EQ (range.end, c.maxValue);
        }
        if (c.defaultValue != -1.0f)
        {
            // The default is stored normalised, so it is converted to the plain range first. The
            // tolerance grows with the value: 1600 for casC2.cutoff allows 1.0e-4 + 0.016, about
            // 0.0161, while 0.003 for envA1.attack allows just over 1.0e-4.
            EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), c.defaultValue,
                         1.0e-4f + std::abs (c.defaultValue) * 1.0e-5f);
        }
    }
}

TEST_F (ParameterLayout, KindsSkewsAndChoiceItems)
{
    // Centre skews: v = 0.5 sits at the centre; parameters without a centre are linear.
    const std::pair<const char*, float> centred[] = { { "osc1.coarse", 261.63f }, { "envB2.attack", 0.05f },
                                                      { "casA1.cutoff", 900.0f }, { "rtrA1.rate", 0.5f },
                                                      { "pdxA.modfreq", 440.0f }, { "atlA.coarse", 261.6256f } };
    // The allowed error is 0.1% of the centre, so osc1.coarse at 261.63 may be off by about 0.26.
    for (const auto& [id, centre] : centred)
        EXPECT_NEAR (parameter (id)->convertFrom0to1 (0.5f), centre, centre * 1.0e-3f) << id;

    // A skew below 1 gives more of the 0-to-1 travel to the low end of the range; atlA.timbre, at
    // exactly 1, is linear.
    EXPECT_NEAR (parameter ("osc1.coarse")->getNormalisableRange().skew, 0.2565f, 1.0e-3f);
    EXPECT_NEAR (parameter ("envA1.attack")->getNormalisableRange().skew, 0.1306f, 1.0e-3f);
    EXPECT_FLOAT_EQ (parameter ("atlA.timbre")->getNormalisableRange().skew, 1.0f);

    EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (parameter ("atlA.transpose")), nullptr);
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (parameter ("dlyA.sync")), nullptr);
    // An interval of 1 makes prgA.slots, with its range of 2 to 8, snap to whole numbers.
    EXPECT_FLOAT_EQ (parameter ("prgA.slots")->getNormalisableRange().interval, 1.0f);

    struct ChoiceCase
    {
        const char* id;
        int count;
        const char* first;
        const char* last;
        int defaultIndex;
    };
    // The default index counts from 0, so seqA.scale starts on its third name and dlyA.divA on the
    // ninth of its 13 divisions.
    const ChoiceCase choices[] = {
        { "seqA.scale", 16, "CHROMATIC", "PHRYG DOM", 2 },
        { "rotA.root", 12, "C", "B", 0 },
        { "dlyA.divA", 13, "1/1", "1/32", 8 },
        { "dlyA.divB", 13, "1/1", "1/32", 5 },
        { "atlA.model", 47, "CS Saw", "Digital Mod", 1 },
        { "pdxA.tableB", 8, "Sine", "Memory C", 1 },
        { "pdxA.morphMod", 2, "Off", "On", 0 },
    };
    for (const auto& c : choices)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter (c.id));
        ASSERT_NE (choice, nullptr) << c.id;
        EXPECT_EQ (choice->choices.size(), c.count) << c.id;
        EXPECT_EQ (choice->choices[0], c.first) << c.id;
        EXPECT_EQ (choice->choices[c.count - 1], c.last) << c.id;
        // getIndex reads the current value, which is still the default because no test in this
        // suite changes one.
        EXPECT_EQ (choice->getIndex(), c.defaultIndex) << c.id;
    }
}

TEST_F (ParameterLayout, EveryModuleFindsItsParameters)
{
    // Equal counts mean that building the processor added no module that failed to find its
    // parameters.
    EXPECT_EQ (tulvex::missingParameterBindings(), bindingsBefore);
}

} // namespace
