/*
 * Checks the factory patch table and the record type it is built from. The first tests use
 * hand-made records to show the record's rules: a later entry for an id wins, modules are placed
 * in rows of six, and the needs-player rule. The rest read the single shared table from
 * factoryPatches() and pin its size, names, categories, look and per-group parameter shape, along
 * with the values written by the room and pattern passes. Some tests also build a TulvexProcessor
 * to check program names and to range-check every effective value against the processor's
 * parameters.
 */
#include "engine/TulvexProcessor.h"
#include "library/FactoryPatch.h"

#include <gtest/gtest.h>
#include <cmath>
#include <map>
#include <set>

namespace tulvex::test
{
namespace
{

// Casts the index to size_t and reads the shared table by position, so callers keep the index
// within 0..143.
const FactoryPatch& row (int index)
{
    return factoryPatches()[(size_t) index];
}

// The last value of every id of a row.
std::map<juce::String, float> effectiveValues (const FactoryPatch& patch)
{
    // Each later entry for an id overwrites the earlier one, so the map holds the same value
    // factoryParamValue reports for that id.
    std::map<juce::String, float> values;
    for (const auto& p : patch.params)
        values[p.id] = p.value;
    return values;
}

//==============================================================================================
TEST (FactoryTable, RecordHelpers)
{
    // A default record has template 0, no rack, theme 4 and cableway 5, so the look tests further
    // down show these defaults being replaced.
    const FactoryPatch empty;
    EXPECT_EQ (empty.templateType, 0);
    EXPECT_EQ (empty.rackSize, 0);
    EXPECT_EQ (empty.tempo, 0.0f);
    EXPECT_EQ (empty.theme, 4);
    EXPECT_EQ (empty.cableway, 5);
    EXPECT_TRUE (empty.name.isEmpty() && empty.category.isEmpty() && empty.params.empty());
    // With no entry for the id, the lookup returns the caller's fallback.
    EXPECT_EQ (factoryParamValue (empty, "envA1.decay", 7.5f), 7.5f);

    // The two parameter lists are joined in order, two entries then one, so the repeated
    // envA1.decay sits at index 2 and overrides the first.
    FactoryPatch patch ("Cat", "Name", 3, { { "envA1.decay", 1 }, { "osc1.timbre", 2 } }, { { "envA1.decay", 3 } });
    EXPECT_EQ (patch.category, "Cat");
    EXPECT_EQ (patch.name, "Name");
    EXPECT_EQ (patch.templateType, 3);
    ASSERT_EQ (patch.params.size(), 3u);
    EXPECT_EQ (patch.params[2].id, "envA1.decay");
    EXPECT_EQ (factoryParamValue (patch, "envA1.decay", 0), 3.0f); // the later entry counts
    EXPECT_EQ (factoryParamValue (patch, "osc1.timbre", 0), 2.0f);
    EXPECT_EQ (factoryParamValue (patch, "osc1.Timbre", -1), -1.0f); // case-sensitive
    EXPECT_EQ (factoryParamValue (patch, "osc2.timbre", -1), -1.0f);

    // setParam appends rather than replacing, so the size grows to 4, yet the lookup still gives 9
    // because the last entry wins.
    patch.setParam ("osc1.timbre", 9);
    EXPECT_EQ (patch.params.size(), 4u);
    EXPECT_EQ (factoryParamValue (patch, "osc1.timbre", 0), 9.0f);

    // addCable stores source key and port and destination key and port exactly as given.
    patch.addCable ("casA", 0, "out", 1);
    ASSERT_EQ (patch.cables.size(), 1u);
    EXPECT_EQ (patch.cables[0].srcKey, "casA");
    EXPECT_EQ (patch.cables[0].srcPort, 0);
    EXPECT_EQ (patch.cables[0].dstKey, "out");
    EXPECT_EQ (patch.cables[0].dstPort, 1);
}

TEST (FactoryTable, ModulePlacementKeepsModulesInsideRowsOfSix)
{
    // Each case gives the cursor before placement, the module's width, the slot it should land in
    // and the cursor afterwards.
    struct Case
    {
        int cursor, width, slot, cursorAfter;
    };
    // Worked cases: cursor 5 with width 2 would straddle the boundary at slot 6, so the module
    // moves to slot 6 and the cursor ends at 8. Cursor 4 with width 2 fits in slots 4 and 5, and
    // cursor 5 with width 1 fits in slot 5.
    for (const auto& c : { Case { 5, 2, 6, 8 }, Case { 4, 2, 4, 6 }, Case { 5, 1, 5, 6 }, Case { 0, 2, 0, 2 } })
    {
        FactoryPatch patch;
        auto cursor = c.cursor;
        patch.placeModule ("pdxA", c.width, cursor);
        ASSERT_EQ (patch.modules.size(), 1u);
        EXPECT_EQ (patch.modules[0].slot, c.slot) << c.cursor << "+" << c.width;
        EXPECT_EQ (cursor, c.cursorAfter);
    }

    // Ends at cursor 12: rack of 12.
    FactoryPatch twelve;
    // Slots fill as atlA 0, pdxA 1-2, casA 3, envA 4 and lpgA 5, then seq 6-7, dlyA 8, revA 9, out
    // 10 and mmA 11, so the cursor ends at exactly 12.
    twelve.placeModules ({ { "atlA", 1 },
                           { "pdxA", 2 },
                           { "casA", 1 },
                           { "envA", 1 },
                           { "lpgA", 1 },
                           { "seq", 2 },
                           { "dlyA", 1 },
                           { "revA", 1 },
                           { "out", 1 },
                           { "mmA", 1 } });
    EXPECT_EQ (twelve.rackSize, 12);
    EXPECT_EQ (twelve.modules[5].slot, 6); // seq
    EXPECT_EQ (twelve.modules.back().slot, 11);

    // Ends at cursor 13: rack of 18.
    auto thirteen = twelve;
    // The copy keeps rackSize 12, so getting 18 below shows that placeModules recomputes the size
    // rather than keeping the old one.
    thirteen.modules.clear();
    // The first six modules end at cursor 8, then atlB 8, penA 9, dlyA 10, revA 11 and out 12,
    // leaving cursor 13. One module past the second row of six gives a rack of 18.
    thirteen.placeModules ({ { "atlA", 1 },
                             { "pdxA", 2 },
                             { "casA", 1 },
                             { "envA", 1 },
                             { "lpgA", 1 },
                             { "seq", 2 },
                             { "atlB", 1 },
                             { "penA", 1 },
                             { "dlyA", 1 },
                             { "revA", 1 },
                             { "out", 1 } });
    EXPECT_EQ (thirteen.modules.back().slot, 12);
    EXPECT_EQ (thirteen.rackSize, 18);
}

TEST (FactoryTable, NeedsPlayerRule)
{
    // Builds a record from a template type and an optional list of envelope modes, with or without
    // one cable, and states whether it should need a player.
    struct Case
    {
        int templateType;
        std::vector<float> envelopeModes; // appended "envA1.mode" entries
        bool withCable;
        bool needsPlayer;
    };
    // Template 0 needs a player unless it has a cable. Template 5 needs one unless its last
    // envA1.mode is exactly 2: "2 then 1", 2.0001 and NaN all still need one. The other templates
    // shown never do.
    const Case cases[] {
        { 0, {}, false, true },          { 0, {}, true, false },
        { 5, {}, false, true },          { 5, { 2 }, false, false },
        { 5, { 2, 1 }, false, true },    { 5, { 1, 2 }, false, false },
        { 5, { 2.0001f }, false, true }, { 5, { std::nanf ("") }, false, true },
        { 5, { 1 }, true, false },       { 1, {}, false, false },
        { 2, { 1 }, false, false },      { 6, {}, false, false },
    };

    for (const auto& c : cases)
    {
        FactoryPatch patch;
        patch.templateType = c.templateType;
        // Modes are appended in order, so only the last one appended decides the case.
        for (auto mode : c.envelopeModes)
            patch.setParam ("envA1.mode", mode);
        if (c.withCable)
            patch.addCable ("osc1", 0, "out", 0);

        EXPECT_EQ (patch.needsPlayer(), c.needsPlayer)
            << "template " << c.templateType << ", " << c.envelopeModes.size() << " modes, cable " << c.withCable;
    }
}

//==============================================================================================
TEST (FactoryTable, HasItsRowsOnceWithUniqueNamesAndTheNineCategories)
{
    const auto& table = factoryPatches();
    // Comparing addresses shows each call returns the same table object rather than building a new
    // one.
    EXPECT_EQ (&table, &factoryPatches());
    // ASSERT stops the test here, so the loops below never run over a table of the wrong size.
    ASSERT_EQ (table.size(), 144u);

    std::set<juce::String> names;
    std::map<juce::String, int> counts;
    for (const auto& patch : table)
    {
        EXPECT_TRUE (patch.name.isNotEmpty());
        names.insert (patch.name);
        ++counts[patch.category];
    }
    // The set reaches 144 only if no two rows share a name.
    EXPECT_EQ (names.size(), 144u);

    // The nine counts add up to 144, so every row falls in one of these categories.
    const std::map<juce::String, int> expected {
        { "MIDI Instruments", 30 },     { "Melodic Sequences", 30 }, { "Melody & Beats", 10 },
        { "Rhythms & Percussion", 21 }, { "Pads & Drones", 22 },     { "Sound Effects", 16 },
        { "Evolving Textures", 3 },     { "Ebbermoor", 6 },          { "Kettlemarsh", 6 },
    };
    EXPECT_EQ (counts, expected);
}

TEST (FactoryTable, ProgramNamesReadCategoryAndName)
{
    TulvexProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 144);

    // Program names join category and name with " / ". Index -1 and index 144, both outside the
    // table, give an empty name.
    const std::pair<int, const char*> cases[] {
        { 0, "MIDI Instruments / Prime Emitter" },
        { 17, "Melody & Beats / Trajectory Plotter" },
        { 105, "Evolving Textures / Transponder" },
        { 120, "Pads & Drones / Aurora Veil" },
        { 125, "Pads & Drones / Resonant Tides" },
        { 143, "Kettlemarsh / Resonant Grid" },
        { -1, "" },
        { 144, "" },
    };
    for (const auto& [index, name] : cases)
        EXPECT_EQ (processor.getProgramName (index), juce::String (name)) << index;
}

TEST (FactoryTable, FinalPassSetsTheLookOfEveryRow)
{
    // finishes holds each value 0..16 once, so themes repeat every 17 rows. styles uses only
    // values 0..6.
    const int finishes[17] { 4, 1, 8, 5, 0, 3, 9, 6, 2, 12, 7, 14, 10, 16, 11, 15, 13 };
    const int styles[17] { 5, 6, 1, 3, 4, 0, 6, 3, 1, 4, 5, 0, 3, 6, 4, 1, 5 };

    for (int i = 0; i < 144; ++i)
    {
        EXPECT_EQ (row (i).theme, finishes[i % 17]) << i;
        // The style index moves on one extra place every 17 rows. For row 143, theme is
        // finishes[143 % 17 = 7] = 6 and style is styles[(143 + 8) % 17 = 15] = 1, matching the
        // example below.
        EXPECT_EQ (row (i).cableway, styles[(i + i / 17) % 17]) << i;
    }

    // The worked examples.
    const std::tuple<int, int, int> examples[] { { 0, 4, 5 }, { 17, 4, 6 }, { 34, 4, 1 }, { 143, 6, 1 } };
    for (const auto& [index, theme, cableway] : examples)
    {
        EXPECT_EQ (row (index).theme, theme) << index;
        EXPECT_EQ (row (index).cableway, cableway) << index;
    }

    // Every panel finish is used.
    std::set<int> themes;
    for (const auto& patch : factoryPatches())
        themes.insert (patch.theme);
    // Because finishes is a permutation of 0..16 and there are more than 17 rows, all 17 themes
    // must appear.
    EXPECT_EQ (themes.size(), 17u);
}

TEST (FactoryTable, RowsThatNeedAPlayerAreMidiInstruments)
{
    for (int i = 0; i < 144; ++i)
    {
        const auto& patch = row (i);
        // Reads the last envA1.mode, with -1 when the row has none, so a row with no mode entry
        // does not count as self-cycling.
        const auto selfCycling = factoryParamValue (patch, "envA1.mode", -1.0f) == 2.0f;
        // Mirrors the needs-player rule for rows without a rack, so any row that would need a
        // player is a MIDI instrument.
        if (patch.cables.empty() && (patch.templateType == 0 || (patch.templateType == 5 && ! selfCycling)))
        {
            EXPECT_EQ (patch.category, "MIDI Instruments") << i;
        }
        if (! patch.cables.empty())
        {
            EXPECT_NE (patch.category, "MIDI Instruments") << i;
        }
        // Cables, modules and a nonzero rack size come together: a row has a rack with all three,
        // or none of them.
        EXPECT_EQ (patch.cables.empty(), patch.modules.empty()) << i;
        EXPECT_EQ (patch.rackSize == 0, patch.cables.empty()) << i;
    }

    // The two filter-bank voices that play by themselves.
    for (const auto index : { 105, 111 })
    {
        EXPECT_EQ (row (index).category, "Evolving Textures") << index;
        EXPECT_EQ (factoryParamValue (row (index), "envA1.mode", -1), 2.0f) << index;
    }
    // Row 111 lies outside this range, so within 96..110 only row 105 may self-cycle.
    for (int i = 96; i <= 110; ++i)
    {
        if (i != 105)
        {
            EXPECT_NE (factoryParamValue (row (i), "envA1.mode", -1), 2.0f) << i;
        }
    }
}

//==============================================================================================
// Own lists are what is left of a row after its group's base list, its computed values and the
// room pass (10 values, 18 for the rows with a delay).
TEST (FactoryTable, TemplateRowsKeepTheirGroupsShape)
{
    // fixed counts the entries the group adds on top of a row's own list, so params.size() minus
    // fixed must land in minOwn..maxOwn.
    struct Group
    {
        int first, last, templateType, fixed, minOwn, maxOwn;
    };
    // For example, drones add 12 base, 2 pitch and 10 room-pass entries, giving a fixed count of
    // 24.
    const Group groups[] {
        { 0, 15, 0, 10, 0, 12 },           // keyboard voices: room pass only
        { 72, 79, 2, 12 + 2 + 10, 3, 7 },  // drones: base, two pitches, room pass
        { 80, 95, 3, 8 + 18, 5, 11 },      // effects: base, room pass with delay
        { 96, 111, 5, 11 + 3 + 10, 1, 9 }, // filter-bank voices: base, response/Q/tilt, room pass
    };

    for (const auto& g : groups)
        for (int i = g.first; i <= g.last; ++i)
        {
            const auto& patch = row (i);
            EXPECT_EQ (patch.templateType, g.templateType) << i;
            EXPECT_TRUE (patch.cables.empty() && patch.modules.empty()) << i;
            const auto own = (int) patch.params.size() - g.fixed;
            EXPECT_GE (own, g.minOwn) << i;
            EXPECT_LE (own, g.maxOwn) << i;
            EXPECT_TRUE (patch.description.isNotEmpty()) << i;
            EXPECT_EQ (patch.tempo, 0.0f) << i;
        }

    // Row 0 has no own entries at all: just the 10 room-pass values.
    EXPECT_EQ (row (0).params.size(), 10u);

    // Drones and effects play by themselves: their cycling envelopes stay cycling.
    for (int i = 72; i <= 79; ++i)
    {
        EXPECT_EQ (factoryParamValue (row (i), "envA1.mode", -1), 2.0f) << i;
        EXPECT_EQ (factoryParamValue (row (i), "envA2.mode", -1), 2.0f) << i;
    }
    for (int i = 80; i <= 95; ++i)
        EXPECT_EQ (factoryParamValue (row (i), "envA2.mode", -1), 2.0f) << i;
}

TEST (FactoryTable, FixedDescriptions)
{
    // Descriptions are compared character for character against these fixed texts.
    const std::pair<int, const char*> cases[] {
        { 0, "A classic Waveform Reactor voice with a rounded attack and spacious reverb." },
        { 72, "D and A swells rise gradually into a broad, lingering room." },
        { 80, "Clocked filtered noise and a breathing oscillator trail through long echoes." },
        { 96, "Midrange formant peaks shape a resonant, vowel-like keyboard voice." },
    };
    for (const auto& [index, text] : cases)
        EXPECT_EQ (row (index).description, juce::String (text)) << index;
}

//==============================================================================================
TEST (FactoryTable, RoomPassValues)
{
    // Row 0: the room pass alone, in its order; the worked values to the digits they are given.
    const std::tuple<const char*, float, float> rowZero[] {
        { "revA.mix", 1, 0 },
        { "revA.decay", 4.389f, 5.0e-4f },
        { "revA.size", 1.0594f, 5.0e-5f },
        { "revA.damp", 4909.4f, 0.05f },
        { "revA.diff", 0.6131f, 5.0e-5f },
        { "revA.pre", 0.01527f, 5.0e-6f },
        { "out.lev3", 5, 0 },
        { "out.lev4", 5, 0 },
        { "out.pan3", -1, 0 },
        { "out.pan4", 1, 0 },
    };
    // ASSERT keeps the indexed reads below within the row's entries. The loop checks order as well
    // as values.
    ASSERT_EQ (row (0).params.size(), std::size (rowZero));
    for (size_t i = 0; i < std::size (rowZero); ++i)
    {
        const auto& [id, value, tolerance] = rowZero[i];
        EXPECT_EQ (row (0).params[i].id, id);
        EXPECT_NEAR (row (0).params[i].value, value, tolerance) << id;
    }

    struct Case
    {
        int row;
        const char* id;
        float value;
    };
    // These cases show the limits the room pass applies: revA.decay is capped at 14, revA.damp is
    // raised to 2800, and dlyA.fb is capped at 0.62.
    const Case cases[] {
        { 1, "envA1.decay", 0.55f }, // the later of its two entries
        { 1, "revA.decay", 2.6f },   // its own, inside the limits
        { 1, "revA.damp", 2800 },    // its own 1.5, raised to the lower bound
        { 72, "revA.decay", 14 },    // its own 15, limited
        { 72, "revA.size", 1.5f },   { 72, "revA.damp", 4000 }, { 72, "out.lev3", 6 },      // a drone's return level
        { 90, "dlyA.fb", 0.62f },                                                           // its own 1.02, limited
        { 90, "dlyA.timeA", 0.32f }, { 90, "dlyA.damp", 3200 }, { 90, "dlyA.pingpong", 1 }, // 90 mod 3 = 0
        { 80, "dlyA.fb", 0.62f },                                                           // its own 0.8, limited
        { 82, "dlyA.pingpong", 0 },                                                         // 82 mod 3 = 1
        { 81, "dlyA.divA", 7 },      { 81, "dlyA.divB", 5 },    { 96, "out.lev3", 5 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (factoryParamValue (row (c.row), c.id, -1), c.value) << c.row << " " << c.id;

    // Draws are made whatever the row owns: drone rows' drawn decays stay in 6..13, the others'
    // in 1.4..4.6; every template row ends with a full-wet reverb panned wide.
    for (int i = 0; i < 112; ++i)
    {
        const auto& patch = row (i);
        // Rows with a rack are skipped because their builder replaces the room-pass values
        // afterwards.
        if (! patch.cables.empty())
            continue; // replaced by its rack builder after the room pass
        EXPECT_EQ (factoryParamValue (patch, "revA.mix", -1), 1.0f) << i;
        EXPECT_EQ (factoryParamValue (patch, "out.pan3", 0), -1.0f) << i;
        EXPECT_EQ (factoryParamValue (patch, "out.pan4", 0), 1.0f) << i;
        const auto decay = factoryParamValue (patch, "revA.decay", -1);
        // The decay accepted here, 0.8..14, spans the drawn ranges and the cap. Return level 3
        // must lie in 4.5..6.5.
        EXPECT_TRUE (decay >= 0.8f && decay <= 14.0f) << i;
        const auto lev3 = factoryParamValue (patch, "out.lev3", -1);
        EXPECT_TRUE (lev3 >= 4.5f && lev3 <= 6.5f) << i;
    }
}

TEST (FactoryTable, SequencerRowsPatternPass)
{
    // Row 32: step sequencer, C major pentatonic (5 notes), 8 steps, melody pattern 5.
    const auto& frost = row (32);
    EXPECT_EQ (frost.templateType, 1);
    EXPECT_EQ (frost.description,
               "Gentle 8-step C major pentatonic phrase on Flight Path, with stereo delay and reverb. "
               "Authored call-and-response contour with rests and tempo-locked echoes.");
    EXPECT_FLOAT_EQ (frost.tempo, 84.0f);
    EXPECT_FLOAT_EQ (factoryParamValue (frost, "dlyA.tempo", -1), 84.0f);

    // The value -1 marks a rest. The eight steps repeat to fill stages 1..16.
    const int patternFive[8] { 0, 2, -1, 4, 6, -1, 4, -1 };
    for (int j = 0; j < 16; ++j)
    {
        const auto degree = patternFive[j % 8];
        const auto stage = juce::String (j + 1);
        // A stage holds its degree plus 0.25, scaled by 10/15, with rests using degree 0. For
        // example, degree 4 gives 4.25 × 10 / 15 ≈ 2.8333, and the play flag is 0 only on rests.
        EXPECT_NEAR (factoryParamValue (frost, "seqA.s" + stage, -1), (std::max (degree, 0) + 0.25f) * 10.0f / 15.0f,
                     1.0e-5f)
            << stage;
        EXPECT_EQ (factoryParamValue (frost, "seqA.play" + stage, -1), degree >= 0 ? 1.0f : 0.0f) << stage;
    }
    // Stage 17 has no entry and returns the fallback, so only 16 stages are written.
    EXPECT_EQ (factoryParamValue (frost, "seqA.s17", -1), -1.0f);

    // Row 34: circular, E Hirajoshi, 8 steps, melody pattern 7, 12 stages on the Orbit.
    const auto& marker = row (34);
    EXPECT_EQ (marker.templateType, 4);
    EXPECT_TRUE (marker.description.startsWith ("Gentle 8-step E Hirajoshi phrase on Orbit, with stereo delay"));
    // Circular rows stop the linear sequencer and run the rotary one.
    EXPECT_EQ (factoryParamValue (marker, "seqA.run", -1), 0.0f);
    EXPECT_EQ (factoryParamValue (marker, "rotA.run", -1), 1.0f);
    // Stage 4 follows the same scaling, 7.25 × 10 / 15. Stage 9 repeats stage 1 because the 8-step
    // pattern wraps, and stage 12 is set while stage 13 is not.
    EXPECT_NEAR (factoryParamValue (marker, "rotA.s4", -1), 7.25f * 10.0f / 15.0f, 1.0e-5f);
    EXPECT_EQ (factoryParamValue (marker, "rotA.s9", -1), factoryParamValue (marker, "rotA.s1", -2));
    EXPECT_NE (factoryParamValue (marker, "rotA.s12", -1), -1.0f);
    EXPECT_EQ (factoryParamValue (marker, "rotA.s13", -1), -1.0f);
    EXPECT_FLOAT_EQ (marker.tempo, 66.0f);

    // Row 47's tempo is 2.1 x 30 in single precision, and so is its delay tempo.
    EXPECT_EQ (row (47).tempo, 2.1f * 30.0f);
    EXPECT_NEAR (row (47).tempo, 62.999996f, 1.0e-6f);
    EXPECT_EQ (factoryParamValue (row (47), "seqA.rate", -1), 2.1f);
    EXPECT_EQ (factoryParamValue (row (47), "dlyA.tempo", -1), row (47).tempo);

    // Rows 32..47 are the sequencer rows. The prefix h picks the rotary or the linear sequencer's
    // ids.
    for (int k = 0; k < 16; ++k)
    {
        const auto& patch = row (32 + k);
        const auto circular = patch.templateType == 4;
        const juce::String h = circular ? "rotA" : "seqA";
        EXPECT_TRUE (patch.templateType == 1 || circular) << k;
        EXPECT_EQ (patch.category, "Melodic Sequences") << k;

        const auto steps = factoryParamValue (patch, h + ".steps", -1);
        EXPECT_TRUE (steps >= 1 && steps <= (circular ? 12 : 16)) << k;
        // Tempo equals rate × 30 exactly, and the delay's tempo copies it.
        EXPECT_EQ (patch.tempo, factoryParamValue (patch, h + ".rate", -1) * 30.0f) << k;
        EXPECT_EQ (factoryParamValue (patch, "dlyA.tempo", -1), patch.tempo) << k;
        EXPECT_EQ (factoryParamValue (patch, "dlyA.sync", -1), 1.0f) << k;
        EXPECT_EQ (factoryParamValue (patch, "dlyA.divA", -1), 7.0f) << k;
        EXPECT_EQ (factoryParamValue (patch, "dlyA.divB", -1), 5.0f) << k;
        EXPECT_EQ (factoryParamValue (patch, "out.master", -1), 4.8f) << k;
        EXPECT_EQ (factoryParamValue (patch, "out.lev3", -1), 6.0f) << k;
        // Every fourth sequencer row, counting from row 32, sets osc1.moddest to 3 and the others
        // set 0.
        EXPECT_EQ (factoryParamValue (patch, "osc1.moddest", -1), k % 4 == 0 ? 3.0f : 0.0f) << k;
        EXPECT_EQ (factoryParamValue (patch, h + ".s" + juce::String (circular ? 13 : 17), -1), -1.0f) << k;
        EXPECT_TRUE (
            patch.description.endsWith (" Authored call-and-response contour with rests and tempo-locked echoes."))
            << k;
    }
}

//==============================================================================================
// Every id a row sets names a parameter, and the value that counts lies inside its range
// (a whole number for choices and switches). The one exception is the Paradox modulator of the
// voice strip (and of one style rack), written as 18 Hz below the knob's 27 Hz floor: the load
// clamps it to 27.
TEST (FactoryTable, EveryValueFitsItsParameter)
{
    // The processor supplies the parameter tree that gives each id its range and step.
    TulvexProcessor processor;
    std::set<int> clampedRows;

    for (int i = 0; i < 144; ++i)
        for (const auto& [id, value] : effectiveValues (row (i)))
        {
            // A null parameter means the id is unknown. ASSERT then ends the whole test, not just
            // this row.
            auto* parameter = processor.parameters.getParameter (id);
            ASSERT_NE (parameter, nullptr) << i << " " << id;
            const auto& range = parameter->getNormalisableRange();
            // The 18 Hz modulator entry is collected rather than range-checked, so the exact set
            // of rows that use it can be compared below.
            if (id == "pdxA.modfreq" && value == 18.0f)
            {
                clampedRows.insert (i);
                continue;
            }
            EXPECT_TRUE (std::isfinite (value) && value >= range.start && value <= range.end)
                << i << " " << id << " = " << value;
            // An interval of 1 or more marks a stepped parameter, whose value must be a whole
            // number.
            if (range.interval >= 1.0f)
            {
                EXPECT_EQ (value, std::round (value)) << i << " " << id;
            }
        }

    // The two-voice racks, the Kettlemarsh racks and Glass Estuary; loaded, they read 27 Hz.
    std::set<int> expected { 132, 138, 139, 140, 141, 142, 143 };
    // The voice-strip rows 16..31 join the listed rack rows.
    for (int i = 16; i < 32; ++i)
        expected.insert (i);
    EXPECT_EQ (clampedRows, expected);
    for (const auto i : { 16, 132 })
    {
        processor.loadFactoryPatch (i);
        auto* modfreq = processor.parameters.getParameter ("pdxA.modfreq");
        // convertFrom0to1 maps the stored normalised value back to Hz, so after loading it reads
        // the 27 Hz floor to within 0.001.
        EXPECT_NEAR (modfreq->convertFrom0to1 (modfreq->getValue()), 27.0f, 1.0e-3f) << i;
    }
}

} // namespace
} // namespace tulvex::test
