/*
 * Checks the factory row table itself. Worked rows are compared with their written parameter and
 * cable lists, module places, tempos, rack sizes and descriptions. Rules that a whole band of rows
 * shares are then checked across each band. Finally every cable and id of all 144 rows is checked
 * against a processor's graph and parameters, with no row loaded. Small helpers turn the written
 * text into comparable form, and value() reads a row's setting with -12345 as the marker for an id
 * the row does not set.
 */
#include "engine/TulvexProcessor.h"
#include "library/FactoryTestSupport.h"

#include <gtest/gtest.h>
#include <cmath>

namespace tulvex::test
{
namespace
{

// "id value, id value, ..." as written in the row descriptions.
std::vector<std::pair<juce::String, float>> parseValues (const juce::String& text)
{
    // Splits on commas and takes each item's first word as the id and the rest as a float. An item
    // with no space gives its whole text as the id and 0 as the value.
    std::vector<std::pair<juce::String, float>> values;
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto trimmed = item.trim();
        values.emplace_back (trimmed.upToFirstOccurrenceOf (" ", false, false),
                             trimmed.fromFirstOccurrenceOf (" ", false, false).getFloatValue());
    }
    return values;
}

// "a.0>b.1, ..." into the space-separated cable text of FactoryTestSupport.
juce::String cables (const juce::String& text)
{
    // Trims each comma-separated item and joins the items with single spaces, so "a.0>b.1,
    // c.0>d.0" becomes "a.0>b.1 c.0>d.0".
    juce::StringArray items;
    for (const auto& item : juce::StringArray::fromTokens (text, ",", ""))
        items.add (item.trim());
    return items.joinIntoString (" ");
}

void expectValuesInOrder (int index, const juce::String& text)
{
    // Both order and count are checked, so an id written twice must appear twice, each time in its
    // written place.
    const auto expected = parseValues (text);
    const auto& params = factoryRow (index).params;
    // A fatal failure leaves only this helper, so entries are not compared when the counts differ.
    ASSERT_EQ (params.size(), expected.size()) << "row " << index;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (params[i].id, expected[i].first) << "row " << index << " entry " << i;
        // The rows give four or five significant digits.
        EXPECT_NEAR (params[i].value, expected[i].second, 1.0e-4f * std::max (1.0f, std::abs (expected[i].second)))
            << "row " << index << " " << expected[i].first;
    }
}

// The fallback -12345 comes back when the row lacks the id, and the tests compare against it to
// tell set ids from unset ones.
float value (int index, const juce::String& id)
{
    return factoryParamValue (factoryRow (index), id, -12345.0f);
}

//==============================================================================================
// The worked rows, copied from their written parameter and cable lists.
TEST (FactoryRack, WorkedRowsHaveTheirWrittenParametersInOrder)
{
    expectValuesInOrder (
        112, "out.master 7.3, out.lev1 7, out.lev2 6.5, out.lev3 5.5, out.lev4 5.5, out.pan1 -0.3, "
             "out.pan2 0.3, out.pan3 -1, out.pan4 1, atlA.model 45, atlA.coarse 240, atlA.level 6.5, "
             "atlA.transpose 0, atlA.timbre 4.2, atlA.colour 4.5, atlA.timbreCv 0.15, atlA.colourCv 0.08, "
             "pdxA.coarse 180, pdxA.level 6.5, pdxA.transpose 0, pdxA.tableA 5, pdxA.tableB 7, pdxA.warp 0.6, "
             "pdxA.morph 5, pdxA.range 1, pdxA.track 0, pdxA.sync 0, pdxA.modfreq 44, pdxA.index 0.7, "
             "pdxA.pitchMod 0, pdxA.warpMod 1, pdxA.morphMod 1, mmA1.type 4, mmA1.k1 3.1, mmA1.k2 1.8, "
             "mmA2.type 1, mmA2.k1 2, mmA2.k2 3, envA1.mode 0, envA1.attack 0.003, envA1.decay 1.2, "
             "lpgA1.mode 0, lpgA1.level 0, casA1.mode 2, casA1.cutoff 180, casA1.resonance 1.8, "
             "casA1.drive 0.7, casA1.cv 0.12, casA1.level 9, envA2.mode 0, envA2.attack 0.003, "
             "envA2.decay 0.45, lpgA2.mode 0, lpgA2.level 0, casA2.mode 1, casA2.cutoff 1400, "
             "casA2.resonance 1.8, casA2.drive 0.7, casA2.cv 0.08, casA2.level 9, penA.run 1, "
             "penA.rate 6.5333, penA.set 0, penA.density 10, penA.swing 0, penA.divA 1.40625, "
             "penA.divB 2.65625, dlyA.sync 1, dlyA.tempo 98, dlyA.divA 7, dlyA.divB 8, dlyA.pingpong 1, "
             "dlyA.fb 0.32, dlyA.mix 1, dlyA.damp 4600, dlyA.moddepth 0.3, revA.mix 1, revA.decay 2.5, "
             "revA.size 1.05, revA.damp 4200, revA.pre 0.035");
    expectValuesInOrder (
        120, "out.master 9, out.lev1 8, out.lev2 8, out.lev3 6, out.lev4 6, out.pan1 -0.28, out.pan2 0.28, "
             "out.pan3 -1, out.pan4 1, atlA.coarse 261.6256, atlA.level 6.5, atlA.transpose 0, "
             "atlA.fine -0.03, lpgA1.mode 0, lpgA1.level 0, envA1.mode 2, envA1.attack 1.4, envA1.decay 2.8, "
             "casA1.mode 0, casA1.cutoff 2400, casA1.resonance 1.3, casA1.drive 0.6, casA1.cv 0.12, "
             "atlA.model 14, atlA.timbre 3.7, atlA.colour 2.8, atlA.timbreCv 0.2, atlB.coarse 261.6256, "
             "atlB.level 6.5, atlB.transpose 7, atlB.fine 0.03, lpgA2.mode 0, lpgA2.level 0, envA2.mode 2, "
             "envA2.attack 2.2, envA2.decay 3.6, casA2.mode 0, casA2.cutoff 3800, casA2.resonance 1.3, "
             "casA2.drive 0.6, casA2.cv 0.12, atlB.model 24, atlB.timbre 3.7, atlB.colour 4.3, "
             "atlB.timbreCv 0.2, dlyA.sync 1, dlyA.tempo 92, dlyA.divA 7, dlyA.divB 8, dlyA.fb 0.38, "
             "dlyA.pingpong 1, dlyA.mix 1, dlyA.damp 4200, revA.mix 1, revA.decay 6, revA.damp 4200, "
             "revA.size 1.2");
    // Row 132's list ends by giving out.master and out.lev2 again, after the output stage's
    // values; both occurrences are checked in place.
    expectValuesInOrder (
        132, "pdxA.coarse 130.8128, pdxA.level 5.5, pdxA.tableA 0, pdxA.tableB 3, pdxA.warp 0.2, "
             "pdxA.morph 2.5, pdxA.range 1, pdxA.track 0, pdxA.modfreq 18, pdxA.index 1, pdxA.pitchMod 0, "
             "pdxA.warpMod 0, pdxA.morphMod 1, osc1.coarse 196, osc1.transpose 0, osc1.timbre 1.1, "
             "osc1.sym 4.8, osc1.order 0, osc1.moddest 0, osc1.modfreq 1, osc1.modindex 0, souA.rate1 0.12, "
             "souA.rate2 0.19, souA.n 3, souA.skew 4.2, mmA1.type 0, mmA1.k1 0.12, mmA1.k2 5, mmA2.type 0, "
             "mmA2.k1 0.9, mmA2.k2 5, penA.run 1, penA.rate 2.4, penA.set 0, penA.divA 1.40625, "
             "penA.divB 2.65625, envA1.mode 2, envA1.attack 2.1, envA1.decay 3.9, lpgA1.mode 1, lpgA1.level 0, "
             "envA2.mode 2, envA2.attack 1.4, envA2.decay 2.8, lpgA2.mode 1, lpgA2.level 0, out.master 6, "
             "out.lev1 6.5, out.lev2 6, out.lev3 5.8, out.lev4 5.8, out.pan1 -0.32, out.pan2 0.32, "
             "out.pan3 -1, out.pan4 1, dlyA.sync 1, dlyA.tempo 72, dlyA.divA 7, dlyA.divB 5, dlyA.mix 1, "
             "dlyA.fb 0.3, dlyA.damp 3800, dlyA.pingpong 1, dlyA.moddepth 0.12, revA.mix 1, revA.decay 6, "
             "revA.size 1.3, revA.damp 4800, revA.pre 0.024, revA.diff 0.65, out.master 7.5, out.lev2 4.5");
}

TEST (FactoryRack, WorkedRowsHaveTheirWrittenCablesAndPlaces)
{
    // Row 16's 23 cables: two filtered strips of seven, then five from the sequencer, then four
    // into the output's third and fourth inputs.
    const juce::String rowSixteen =
        cables ("atlA.0>lpgA.0, envA.0>lpgA.4, lpgA.0>casA.0, envA.0>casA.2, casA.0>out.0, casA.0>dlyA.0, "
                "casA.0>revA.0, pdxA.0>lpgA.1, envA.1>lpgA.5, lpgA.1>casA.1, envA.1>casA.3, casA.1>out.1, "
                "casA.1>dlyA.1, casA.1>revA.1, seq.0>atlA.0, seq.1>envA.0, seq.1>atlA.5, seq.2>pdxA.0, "
                "seq.3>envA.1, dlyA.0>out.2, revA.0>out.2, dlyA.1>out.3, revA.1>out.3");
    EXPECT_EQ (cableListText (factoryRow (16)), rowSixteen);

    // Row 17: row 16's cables with the drum voice and its clock before the output stage.
    auto items = juce::StringArray::fromTokens (rowSixteen, " ", "");
    // Index 19 is just after seq.3>envA.1, so the six drum cables go before the four output-stage
    // cables. That makes 29 cables, the count GroupRules expects of drum rows.
    int at = 19;
    for (const auto* cable :
         { "atlB.0>lpgA.2", "envA.2>lpgA.6", "lpgA.2>out.0", "lpgA.2>revA.0", "penA.0>atlB.5", "penA.0>envA.2" })
        items.insert (at++, cable);
    EXPECT_EQ (cableListText (factoryRow (17)), items.joinIntoString (" "));

    EXPECT_EQ (cableListText (factoryRow (112)),
               cables ("mmA.0>mmA.2, mmA.1>casA.2, mmA.0>atlA.1, mmA.1>pdxA.2, atlA.0>lpgA.0, envA.0>lpgA.4, "
                       "lpgA.0>casA.0, envA.0>casA.2, casA.0>out.0, casA.0>dlyA.0, casA.0>revA.0, penA.1>envA.0, "
                       "penA.1>atlA.5, pdxA.0>lpgA.1, envA.1>lpgA.5, lpgA.1>casA.1, envA.1>casA.3, casA.1>out.1, "
                       "casA.1>dlyA.1, casA.1>revA.1, penA.2>envA.1, dlyA.0>out.2, dlyA.1>out.3, revA.0>out.2, "
                       "revA.1>out.3"));
    EXPECT_EQ (cableListText (factoryRow (120)),
               cables ("atlA.0>lpgA.0, envA.0>lpgA.4, lpgA.0>casA.0, envA.0>casA.2, casA.0>out.0, casA.0>revA.0, "
                       "casA.0>dlyA.0, envA.0>atlA.1, atlB.0>lpgA.1, envA.1>lpgA.5, lpgA.1>casA.1, envA.1>casA.3, "
                       "casA.1>out.1, casA.1>revA.1, casA.1>dlyA.1, envA.1>atlB.1, dlyA.0>out.2, dlyA.1>out.3, "
                       "revA.0>out.2, revA.1>out.3"));
    EXPECT_EQ (cableListText (factoryRow (128)),
               cables ("envA.2>pdxA.2, pdxA.0>lpgA.0, envA.0>lpgA.4, lpgA.0>casA.0, envA.2>casA.2, casA.0>out.0, "
                       "casA.0>dlyA.0, casA.0>revA.0, envA.3>atlB.1, envA.1>atlB.2, atlB.0>lpgA.1, envA.1>lpgA.5, "
                       "lpgA.1>casA.1, envA.3>casA.3, casA.1>out.1, casA.1>dlyA.1, casA.1>revA.1, dlyA.0>out.2, "
                       "dlyA.1>out.3, revA.0>out.2, revA.1>out.3"));
    EXPECT_EQ (cableListText (factoryRow (132)),
               cables ("souA.3>mmA.0, souA.4>mmA.2, mmA.0>pdxA.0, mmA.0>osc1.0, mmA.1>pdxA.1, mmA.1>osc1.1, "
                       "penA.1>souA.2, pdxA.0>lpgA.0, envA.0>lpgA.4, lpgA.0>out.0, lpgA.0>dlyA.0, lpgA.0>revA.0, "
                       "osc1.0>lpgA.1, envA.1>lpgA.5, lpgA.1>out.1, lpgA.1>dlyA.1, lpgA.1>revA.1, dlyA.0>out.2, "
                       "revA.0>out.2, dlyA.1>out.3, revA.1>out.3"));

    // Row 138: the two filtered strips (as row 16's first fourteen), then its own.
    auto kettle = juce::StringArray::fromTokens (rowSixteen, " ", "");
    // Keeps indices 0 to 13, the two seven-cable strips, and drops the rest before row 138's own
    // cables are added.
    kettle.removeRange (14, kettle.size());
    kettle.addTokens ("atlB.0>lpgA.2 envA.2>lpgA.6 lpgA.2>out.0 lpgA.2>revA.0 seq.0>atlA.0 seq.1>envA.0 seq.1>atlA.5 "
                      "seq.2>pdxA.0 seq.3>envA.1 penA.1>seq.0 penA.2>seq.1 penA.2>atlB.5 penA.2>envA.2 mmA.0>mmA.2 "
                      "mmA.1>casA.2 mmA.1>atlA.2 dlyA.0>out.2 revA.0>out.2 dlyA.1>out.3 revA.1>out.3",
                      " ", "");
    EXPECT_EQ (cableListText (factoryRow (138)), kettle.joinIntoString (" "));

    // Each entry is "key@slot" in rack order. Gaps in the slots, such as pdxA@1 then casA@3 in row
    // 16, belong to the written placement and must match exactly.
    const std::pair<int, const char*> places[] {
        { 16, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,dlyA@8,revA@9,out@10" },
        { 17, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,seq@6,atlB@8,penA@9,dlyA@10,revA@11,out@12" },
        { 112, "atlA@0,pdxA@1,casA@3,envA@4,lpgA@5,penA@6,mmA@7,dlyA@8,revA@9,out@10" },
        { 120, "atlA@0,atlB@1,casA@2,envA@3,lpgA@4,dlyA@5,revA@6,out@7" },
        { 128, "pdxA@0,atlB@2,casA@3,envA@4,lpgA@5,dlyA@6,revA@7,out@8" },
        { 132, "pdxA@0,osc1@2,envA@4,lpgA@5,souA@6,mmA@7,penA@8,dlyA@9,revA@10,out@11" },
        { 138, "atlA@0,pdxA@1,atlB@3,casA@4,envA@5,lpgA@6,seq@7,penA@9,mmA@10,dlyA@11,revA@12,out@13" },
    };
    for (const auto& [index, text] : places)
        EXPECT_EQ (moduleListText (factoryRow (index)), text) << index;

    // Each tuple is a row, its tempo and its rack size.
    const std::tuple<int, float, int> shapes[] { { 16, 96, 12 },  { 17, 112, 18 }, { 112, 98, 18 }, { 120, 92, 12 },
                                                 { 128, 72, 12 }, { 132, 72, 12 }, { 138, 96, 18 } };
    for (const auto& [index, tempo, rackSize] : shapes)
    {
        EXPECT_EQ (factoryRow (index).tempo, tempo) << index;
        EXPECT_EQ (factoryRow (index).rackSize, rackSize) << index;
    }

    // Descriptions are compared as exact strings.
    EXPECT_EQ (factoryRow (16).description,
               "A plucked minor theme answers a warm low reed; dotted stereo echoes leave room for the rests.");
    EXPECT_EQ (factoryRow (48).description, "Deep kick, brushed metal and fine cymbal ticks in four against three. No "
                                            "MIDI or melodic sequence; stereo delay and reverb reveal the gaps.");
    EXPECT_EQ (factoryRow (120).description,
               "Wide saw cloud and harmonic air through two slowly opening ladder filters.");
}

TEST (FactoryRack, WorkedRowsKeyValues)
{
    struct Case
    {
        int row;
        const char* id;
        float value;
    };
    // Worked numbers: row 16's lane rates are 96/60 × 2 = 3.2 and 96/60 × 0.5 = 0.8. A stage value
    // is (degree + 0.25) × 10/21, so degree 2 gives about 1.071. Row 17's clock rate is 112/60 ≈
    // 1.867. Row 114's lanes are 104/60 × 2 ≈ 3.4667 and × 1 ≈ 1.7333. Row 64's cutoffs are 5 ×
    // 400 and 9 × 400.
    const Case cases[] {
        // Star Chart: lanes at 96 BPM x 2 and x 0.5; degree 2 of a seven-note scale.
        { 16, "seqA.rate", 3.2f },
        { 16, "seqB.rate", 0.8f },
        { 16, "seqA.s2", 2.25f * 10.0f / 21.0f },
        { 16, "dlyA.divA", 5 },
        { 16, "dlyA.divB", 7 },
        { 16, "revA.decay", 2.5f },
        { 16, "casA2.cutoff", 850 },
        { 16, "out.master", 9 },
        { 16, "atlA.level", 7 },
        // Trajectory Plotter: a kick on the clock's tick at the tempo in beats.
        { 17, "atlB.coarse", 58 },
        { 17, "atlB.level", 3 },
        { 17, "penA.rate", 112.0f / 60.0f },
        { 17, "seqA.glide", 0.055f },
        { 17, "revA.decay", 4.5f },
        { 17, "revA.size", 0.95f },
        // Prime Actuator.
        { 48, "atlA.coarse", 52 },
        { 48, "atlB.coarse", 145 },
        { 48, "atlC.coarse", 230 },
        { 48, "penA.divA", 2.03125f },
        { 48, "penA.divB", 1.40625f },
        { 48, "penA.rate", 7.2f },
        { 48, "dlyA.divA", 9 },
        { 48, "dlyA.divB", 7 },
        { 48, "revA.decay", 1.4f },
        { 48, "out.master", 9.5f },
        // Nebula Bank: a fifth and an octave over C3, cutoffs (4·O + 5) x 400.
        { 64, "atlA.coarse", 130.81f },
        { 64, "atlB.coarse", 196.0f },
        { 64, "atlC.coarse", 261.62f },
        { 64, "casA1.cutoff", 2000 },
        { 64, "casA2.cutoff", 3600 },
        { 64, "revA.decay", 6 },
        { 64, "revA.size", 1.3f },
        // Clockwork Melody: lanes at 104 BPM x 2 and x 1.
        { 114, "seqA.rate", 3.4667f },
        { 114, "seqB.rate", 1.7333f },
        { 114, "seqA.root", 2 },
        { 114, "seqA.scale", 2 },
        { 114, "seqA.gate", 45 },
        { 114, "seqA.glide", 0.015f },
        { 114, "seqA.steps", 5 },
        { 114, "seqB.steps", 7 },
        // Phase Loom.
        { 128, "pdxA.transpose", -12 },
        { 128, "pdxA.modfreq", 660 },
        { 128, "pdxA.track", 1 },
        { 128, "atlB.transpose", 7 },
        { 128, "atlB.model", 12 },
        { 128, "casA2.mode", 3 },
        { 128, "casA2.resonance", 0 },
        { 128, "dlyA.divB", 9 },
        { 128, "revA.decay", 7 },
        { 128, "revA.size", 1.4f },
        // Clockwork Canopy.
        { 138, "seqA.steps", 16 },
        { 138, "seqA.rate", 3.2f },
        { 138, "seqA.root", 7 },
        { 138, "seqA.scale", 2 },
        { 138, "seqB.steps", 7 },
        { 138, "seqB.rate", 1.6f },
        { 138, "penA.rate", 6.4f },
        { 138, "penA.density", 8 },
        { 138, "penA.rule", 0 },
        { 138, "penA.limit", 2 },
        { 138, "atlB.coarse", 185 },
        { 138, "dlyA.divA", 7 },
        { 138, "dlyA.fb", 0.3f },
        { 138, "revA.decay", 2.4f },
        { 138, "revA.size", 0.95f },
    };
    // The same relative tolerance as the written lists uses, so values given to four or five
    // digits still match.
    for (const auto& c : cases)
        EXPECT_NEAR (value (c.row, c.id), c.value, 1.0e-4f * std::max (1.0f, std::abs (c.value)))
            << c.row << " " << c.id;

    // Row 114: lane A's written degrees; lane A rests on stages 4, 5, 10, 12 and 15, lane B on 7 and 14.
    const int degrees[16] { 0, 2, 4, 7, 5, 4, 2, 0, 0, 3, 5, 7, 5, 3, 2, 0 };
    for (int stage = 1; stage <= 16; ++stage)
    {
        const auto s = juce::String (stage);
        // For example, stage 4 has degree 7, so it expects 7.25 × 10/21 ≈ 3.452. A stage's play
        // flag is 0 on a rest and 1 otherwise.
        EXPECT_NEAR (value (114, "seqA.s" + s), (degrees[stage - 1] + 0.25f) * 10.0f / 21.0f, 1.0e-5f) << stage;
        const auto restA = stage == 4 || stage == 5 || stage == 10 || stage == 12 || stage == 15;
        EXPECT_EQ (value (114, "seqA.play" + s), restA ? 0.0f : 1.0f) << stage;
        EXPECT_EQ (value (114, "seqB.play" + s), stage == 7 || stage == 14 ? 0.0f : 1.0f) << stage;
    }

    // Row 138: lane A plays melody 0 over 16 stages, lane B bass line 0 over 7 (degree 3 of 7 notes at stage 3).
    EXPECT_NEAR (value (138, "seqA.s5"), 7.25f * 10.0f / 21.0f, 1.0e-5f);
    EXPECT_EQ (value (138, "seqA.play4"), 0.0f);
    EXPECT_NEAR (value (138, "seqB.s3"), 3.25f * 10.0f / 21.0f, 1.0e-5f);
    // Lane B has seven stages, so stage 8 must hold the same value as stage 1.
    EXPECT_NEAR (value (138, "seqB.s8"), value (138, "seqB.s1"), 1.0e-6f); // repeats after seven
}

//==============================================================================================
// The rules each group states for all its rows.
TEST (FactoryRack, GroupRules)
{
    // Rows 16 to 31. A row counts as a drum row when it sets atlB.model at all; drum rows get 18
    // spaces and 29 cables, the others 12 and 23.
    for (int r = 0; r < 16; ++r)
    {
        const auto i = 16 + r;
        const auto& patch = factoryRow (i);
        const auto drum = value (i, "atlB.model") != -12345.0f;
        EXPECT_EQ (patch.category, drum ? "Melody & Beats" : "Melodic Sequences") << i;
        EXPECT_EQ (patch.rackSize, drum ? 18 : 12) << i;
        EXPECT_EQ (patch.cables.size(), drum ? 29u : 23u) << i;
        // Table B is 3 when table A is 0, and 4 otherwise.
        EXPECT_EQ (value (i, "pdxA.tableB"), value (i, "pdxA.tableA") == 0.0f ? 3.0f : 4.0f) << i;
        EXPECT_EQ (value (i, "seqB.steps"), 8.0f) << i;
        // A value for stage 16 means the lane is written out to sixteen stages.
        EXPECT_NE (value (i, "seqA.s16"), -12345.0f) << i; // always sixteen stages
        EXPECT_EQ (value (i, "out.master"), 9.0f) << i;
        EXPECT_EQ (value (i, "atlA.level"), 7.0f) << i;
        if (drum)
        {
            const auto model = value (i, "atlB.model");
            EXPECT_TRUE (model >= 33 && model <= 45) << i;
        }
        const auto model = value (i, "atlA.model");
        EXPECT_TRUE (model >= 9 && model <= 45) << i;
        EXPECT_TRUE (patch.tempo >= 60 && patch.tempo <= 142) << i;
    }

    // Rows 48 to 63: every voice model lies in 33 to 45.
    for (int m = 0; m < 16; ++m)
    {
        const auto i = 48 + m;
        EXPECT_EQ (factoryRow (i).rackSize, 12) << i;
        for (const auto* key : { "atlA", "atlB", "atlC" })
        {
            const auto model = value (i, juce::String (key) + ".model");
            EXPECT_TRUE (model >= 33 && model <= 45) << i << key;
        }
        // Divisors 2..7 on the clock's division knobs.
        for (const auto* id : { "penA.divA", "penA.divB" })
        {
            // Inverts value = (divisor − 0.75) × 0.625. For example, 1.40625 / 0.625 + 0.75 = 3
            // and 2.03125 / 0.625 + 0.75 = 4. The result must be a whole number from 2 to 7.
            const auto divisor = value (i, id) / 0.625f + 0.75f;
            EXPECT_NEAR (divisor, std::round (divisor), 1.0e-4f) << i << id;
            EXPECT_TRUE (divisor >= 2 && divisor <= 7) << i << id;
        }
        EXPECT_TRUE (factoryRow (i).description.endsWith (
            " No MIDI or melodic sequence; stereo delay and reverb reveal the gaps."))
            << i;
    }

    // Rows 64 to 71: tempos step by 4 from 60 to 88, and all four envelopes use mode 2.
    for (int p = 0; p < 8; ++p)
    {
        const auto i = 64 + p;
        EXPECT_EQ (factoryRow (i).tempo, 60.0f + 4.0f * (float) p) << i;
        EXPECT_EQ (factoryRow (i).rackSize, 12) << i;
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ (value (i, "envA" + juce::String (n) + ".mode"), 2.0f) << i;
    }

    // The third voice of a rack never gets a Cascade channel.
    for (int i = 0; i < 144; ++i)
        for (const auto& c : factoryRow (i).cables)
            EXPECT_FALSE (c.srcKey == "lpgA" && c.srcPort == 2 && c.dstKey == "casA") << i;

    // Smart Sessions: 18 spaces even when fewer are used; casA.2 takes the bay and the envelope.
    for (int i = 112; i < 120; ++i)
    {
        EXPECT_EQ (factoryRow (i).rackSize, 18) << i;
        int intoFirstCutoff = 0;
        for (const auto& c : factoryRow (i).cables)
            intoFirstCutoff += c.dstKey == "casA" && c.dstPort == 2 ? 1 : 0;
        EXPECT_EQ (intoFirstCutoff, 2) << i;
    }
    // Rows 120 to 131 use 12 spaces, except row 127, which uses 18.
    for (int i = 120; i < 132; ++i)
        EXPECT_EQ (factoryRow (i).rackSize, i == 127 ? 18 : 12) << i;

    // Ebbermoor: no filter, gates straight out; 7.5 and 4.5 win over the output stage's 6 and 6.
    for (int i = 132; i < 138; ++i)
    {
        EXPECT_EQ (factoryRow (i).rackSize, 12) << i;
        // The last module sits at slot 11, as out@11 does in row 132.
        EXPECT_EQ (factoryRow (i).modules.back().slot, 11) << i;
        for (const auto& m : factoryRow (i).modules)
            EXPECT_NE (m.key, "casA") << i;
        EXPECT_EQ (value (i, "out.master"), 7.5f) << i;
        EXPECT_EQ (value (i, "out.lev2"), 4.5f) << i;
    }
    for (int i = 138; i < 144; ++i)
    {
        // Rows 138 to 143: 18 spaces, the last module at slot 13, and both sequencer lanes with
        // run set to 0.
        EXPECT_EQ (factoryRow (i).rackSize, 18) << i;
        EXPECT_EQ (factoryRow (i).modules.back().slot, 13) << i;
        EXPECT_EQ (value (i, "seqA.run"), 0.0f) << i;
        EXPECT_EQ (value (i, "seqB.run"), 0.0f) << i;
    }

    // Every output stage: division B is 5 only after division A 7.
    for (int i = 0; i < 144; ++i)
    {
        // An exact float match on 0.12 picks out the rows carrying this output stage; a row
        // without dlyA.moddepth gets -12345 and is skipped. For example, row 132 has division A 7,
        // so its division B must be 5.
        if (! factoryRow (i).cables.empty() && value (i, "dlyA.moddepth") == 0.12f)
        {
            EXPECT_EQ (value (i, "dlyA.divB"), value (i, "dlyA.divA") == 7.0f ? 5.0f : 7.0f) << i;
        }
    }
}

//==============================================================================================
// Every cable of every row joins two racked modules through ports of matching kinds, and every
// id a row names (repeats included) is a parameter.
TEST (FactoryRack, EveryCableFitsItsPortsAndEveryIdIsAParameter)
{
    // Used only to turn keys into module indices and to look up the graph and the parameters; no
    // row is loaded.
    TulvexProcessor processor;
    for (int i = 0; i < 144; ++i)
    {
        const auto& patch = factoryRow (i);
        // Keys of the modules the row places, so each cable end can be checked against them.
        std::set<juce::String> racked;
        for (const auto& m : patch.modules)
            racked.insert (m.key);

        for (const auto& c : patch.cables)
        {
            EXPECT_TRUE (racked.count (c.srcKey) && racked.count (c.dstKey)) << i << " " << cableText (c);
            // The colour -1 plays no part in the check.
            const Cable cable { processor.moduleIndexForKey (c.srcKey), c.srcPort,
                                processor.moduleIndexForKey (c.dstKey), c.dstPort, -1 };
            EXPECT_TRUE (processor.graph.isValidCable (cable)) << i << " " << cableText (c);
        }

        // Each entry is checked, repeats included, not just each distinct id.
        for (const auto& p : patch.params)
            EXPECT_NE (processor.parameters.getParameter (p.id), nullptr) << i << " " << p.id;
    }
}

} // namespace
} // namespace tulvex::test
