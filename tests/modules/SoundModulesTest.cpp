/*
 * Tests that the sound modules expose the ports, parameter rows and parameter bindings their
 * panels expect, and that the shared lookup tables they draw on are well formed. Most modules are
 * built on `bare.state`; `Translator` is built on an `IoBus`. The binding test chains the helpers.
 * `joined` concatenates row lists. `idsOf` expands those rows into parameter IDs. A layout is
 * built whose defaults encode each ID's position, and the modules' handles are then read back in
 * the same order to prove each one points at its own parameter.
 */
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Cascade.h"
#include "modules/ChoiceLists.h"
#include "modules/NewSoundRows.h"
#include "modules/Paradox.h"
#include "modules/SharedTables.h"
#include "modules/Translator.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"
#include "support/BareProcessor.h"
#include "support/ModuleChecks.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace tulvex
{
namespace
{

// One expected port, compared by name and kind against the module's port at the same index.
struct PortSpec
{
    const char* name;
    PortKind kind;
};

// The size check is an ASSERT, so a count mismatch returns from this helper before the loop can
// index past the end of `ports`; the calling test carries on with its next check.
void expectPorts (const char* type, const std::vector<Port>& ports, const std::vector<PortSpec>& expected)
{
    ASSERT_EQ (ports.size(), expected.size()) << type;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (ports[i].name, juce::String (expected[i].name)) << type << " port " << i;
        EXPECT_EQ (ports[i].kind, expected[i].kind) << type << " port " << i;
    }
}

// Each case lists ports in the exact order of the module's `inputs` and `outputs` vectors, since
// `expectPorts` compares by index.
TEST (SoundModules, PortsFollowThePanels)
{
    constexpr auto cv = PortKind::cv;
    constexpr auto audio = PortKind::audio;
    constexpr auto gate = PortKind::gate;

    test::BareState bare;
    IoBus bus;

    // `make` is a factory, so each module is built fresh inside the loop. Its lambdas capture
    // `bare` and `bus` by reference, so both must outlive the loop.
    struct Case
    {
        const char* type;
        std::function<std::unique_ptr<Module>()> make;
        std::vector<PortSpec> inputs;
        std::vector<PortSpec> outputs;
    };

    // `Bridge` has no outputs, so its output list is empty, and `Translator` is built on `bus`
    // rather than on the state.
    const std::vector<Case> cases {
        { "osc",
          [&] { return std::make_unique<WaveformReactor> (bare.state, "osc1"); },
          { { "pitch", cv }, { "timbre", cv }, { "symmetry", cv }, { "modfreq", cv }, { "modindex", cv } },
          { { "final", audio }, { "sine", audio }, { "modosc", audio } } },
        { "tws",
          [&] { return std::make_unique<WarpCore> (bare.state, "twsA"); },
          { { "pitch", cv }, { "twist", cv } },
          { { "final", audio }, { "modosc", audio } } },
        { "pdx",
          [&] { return std::make_unique<Paradox> (bare.state, "pdxA"); },
          { { "pitch", cv },
            { "warp", cv },
            { "morph", cv },
            { "mod pitch", cv },
            { "index", cv },
            { "FM / scan A", audio },
            { "mod FM / scan B", audio },
            { "sync", gate } },
          { { "final", audio }, { "sine", audio }, { "modulator", audio } } },
        { "atl",
          [&] { return std::make_unique<Atlas> (bare.state, "atlA"); },
          { { "pitch", cv }, { "timbre", cv }, { "colour", cv }, { "fm", cv }, { "model", cv }, { "trigger", gate } },
          { { "out", audio } } },
        { "cas",
          [&] { return std::make_unique<Cascade> (bare.state, "casA"); },
          { { "inA", audio },
            { "inB", audio },
            { "cutoffA", cv },
            { "cutoffB", cv },
            { "resonanceA", cv },
            { "resonanceB", cv },
            { "driveA", cv },
            { "driveB", cv } },
          { { "outA", audio }, { "outB", audio } } },
        { "out",
          [&] { return std::make_unique<Bridge> (bare.state); },
          { { "in1", audio },
            { "in2", audio },
            { "in3", audio },
            { "in4", audio },
            { "level1", cv },
            { "level2", cv },
            { "level3", cv },
            { "level4", cv },
            { "pan1", cv },
            { "pan2", cv },
            { "pan3", cv },
            { "pan4", cv } },
          {} },
        { "midi",
          [&] { return std::make_unique<Translator> (&bus); },
          { { "pitch", cv },
            { "gate", gate },
            { "velocity", cv },
            { "cc", cv },
            { "osc 1", cv },
            { "osc 2", cv },
            { "osc 3", cv },
            { "osc 4", cv },
            { "clock", gate },
            { "run", gate } },
          { { "pitch", cv },
            { "pulse", gate },
            { "vel", cv },
            { "cc", cv },
            { "clock", gate },
            { "run", gate },
            { "osc 1", cv },
            { "osc 2", cv },
            { "osc 3", cv },
            { "osc 4", cv } } },
    };

    for (const auto& c : cases)
    {
        // Each module is owned by this iteration and destroyed before the next case is built.
        const auto module = c.make();
        expectPorts (c.type, module->inputs, c.inputs);
        expectPorts (c.type, module->outputs, c.outputs);
    }

    EXPECT_EQ (Bridge (bare.state).name, "bridge");
    EXPECT_EQ (Translator (&bus).name, "translator");
}

// Appends every part in order, and repeats the whole sequence `repeats` times. For example, parts
// A (2 rows) and B (3 rows) with repeats 2 give A B A B, 10 rows. A `repeats` of 0 or less gives
// an empty list.
ParameterRows joined (std::initializer_list<const ParameterRows*> parts, int repeats = 1)
{
    ParameterRows all;

    for (int r = 0; r < repeats; ++r)
        for (const auto* part : parts)
            all.insert (all.end(), part->begin(), part->end());

    return all;
}

TEST (SoundModules, ParameterRowsMatchTheLayout)
{
    // Rows of one instance, channels multiplied out.
    const auto osc = WaveformReactor::parameterRows();
    const auto tws = WarpCore::parameterRows();
    const auto pdx = joined ({ &newSoundSharedRows(), &Paradox::parameterRows() });
    const auto atl = joined ({ &newSoundSharedRows(), &Atlas::parameterRows() });
    // Each channel contributes a full copy of the channel rows, so row j of channel c (counting
    // from 0) follows c whole copies.
    const auto cas = joined ({ &Cascade::channelRows() }, Cascade::numChannels);
    const auto out = joined ({ &Bridge::channelRows() }, Bridge::numChannels);

    EXPECT_EQ (osc.size(), 10u);
    EXPECT_EQ (tws.size(), 8u);
    EXPECT_EQ (pdx.size(), 19u);
    EXPECT_EQ (atl.size(), 10u);
    EXPECT_EQ (cas.size(), 12u);
    // The Bridge total counts its channel rows for all channels plus its instance rows.
    EXPECT_EQ (out.size() + Bridge::instanceRows().size(), 9u);

    struct Case
    {
        const ParameterRows& rows;
        size_t index;
        const char* suffix;
        const char* word;
        ParameterKind kind;
        float minValue, maxValue, defaultValue, centre;
        int itemCount;
        const char* firstItem;
        const char* lastItem;
    };

    using K = ParameterKind;
    using Osc = WaveformReactor; // row positions by the types' parameter enums
    using Tws = WarpCore;
    using Pdx = Paradox;
    using Cas = Cascade;
    // Row indexes come from the modules' enums where they exist, and from literals for Atlas,
    // whose list starts with the shared rows. `Cas::numChannelParams + Cas::mode` skips one
    // channel's worth of rows to reach the second channel's mode row.
    const std::vector<Case> cases {
        { osc, Osc::coarse, ".coarse", "Frequency", K::continuous, 27.5f, 3520.0f, 261.63f, 261.63f, 0, "", "" },
        { osc, Osc::transpose, ".transpose", "Transpose", K::integer, -24.0f, 24.0f, 0.0f, 0.0f, 0, "", "" },
        { osc, Osc::modfreq, ".modfreq", "Mod Freq", K::continuous, 0.05f, 1000.0f, 5.0f, 6.0f, 0, "", "" },
        { osc, Osc::modwave, ".modwave", "Mod Wave", K::choice, 0.0f, 3.0f, 0.0f, 0.0f, 4, "Sine", "Square" },
        { osc, Osc::moddest, ".moddest", "Mod Dest", K::choice, 0.0f, 3.0f, 0.0f, 0.0f, 4, "Off", "Amp" },
        { tws, Tws::twist, ".twist", "Twist", K::continuous, 0.0f, 10.0f, 3.0f, 0.0f, 0, "", "" },
        { tws, Tws::moddest, ".moddest", "Mod Dest", K::choice, 0.0f, 3.0f, 0.0f, 0.0f, 4, "Off", "Crush" },
        { pdx, Pdx::coarse, ".coarse", "Frequency", K::continuous, 27.5f, 7040.0f, 261.6256f, 261.6256f, 0, "", "" },
        { pdx, Pdx::transpose, ".transpose", "Transpose", K::integer, -36.0f, 36.0f, 0.0f, 0.0f, 0, "", "" },
        { pdx, Pdx::level, ".level", "Level", K::continuous, 0.0f, 10.0f, 7.0f, 0.0f, 0, "", "" },
        { pdx, Pdx::tableB, ".tableB", "Table B", K::choice, 0.0f, 7.0f, 1.0f, 0.0f, 8, "Sine", "Memory C" },
        { pdx, Pdx::modfreq, ".modfreq", "Mod Frequency", K::continuous, 27.0f, 7040.0f, 440.0f, 440.0f, 0, "", "" },
        { pdx, Pdx::track, ".track", "Pitch Track", K::choice, 0.0f, 1.0f, 1.0f, 0.0f, 2, "Free", "Track" },
        { pdx, Pdx::warpMod, ".warpMod", "warpMod", K::choice, 0.0f, 1.0f, 0.0f, 0.0f, 2, "Off", "On" },
        { pdx, Pdx::modfm, ".modfm", "Mod FM / Memory Scan B", K::continuous, -1.0f, 1.0f, 0.0f, 0.0f, 0, "", "" },
        { atl, 4, ".model", "Model", K::choice, 0.0f, 46.0f, 1.0f, 0.0f, 47, "CS Saw", "Digital Mod" },
        { atl, 7, ".fm", "FM amount", K::continuous, -1.0f, 1.0f, 0.0f, 0.0f, 0, "", "" },
        { atl, 9, ".colourCv", "Colour CV", K::continuous, -1.0f, 1.0f, 0.3f, 0.0f, 0, "", "" },
        { cas, Cas::cutoff, ".cutoff", "Cutoff", K::continuous, 20.0f, 18000.0f, 1600.0f, 900.0f, 0, "", "" },
        { cas, Cas::cv, ".cv", "Cutoff CV", K::continuous, -1.0f, 1.0f, 0.3f, 0.0f, 0, "", "" },
        { cas, Cas::numChannelParams + Cas::mode, ".mode", "Mode", K::choice, 0.0f, 3.0f, 0.0f, 0.0f, 4, "LP",
          "Notch" },
        { out, 1, ".pan", "Pan", K::continuous, -1.0f, 1.0f, 0.0f, 0.0f, 0, "", "" },
        { Bridge::instanceRows(), 0, ".master", "Master", K::continuous, 0.0f, 10.0f, 7.0f, 0.0f, 0, "", "" },
    };

    for (const auto& c : cases)
    {
        // Guards the indexing below. Being an ASSERT, a bad index ends the whole test instead of
        // reading out of range.
        ASSERT_LT (c.index, c.rows.size()) << c.suffix;
        // Tags every failure raised inside `expectRow` with the row's suffix.
        SCOPED_TRACE (c.suffix);
        test::expectRow (c.rows[c.index], c.suffix, c.word, c.kind, c.minValue, c.maxValue, c.defaultValue, c.centre,
                         c.itemCount, c.firstItem, c.lastItem);
    }

    // The Bridge's per-channel defaults; channel 1 is the row's own.
    const std::vector<std::tuple<const char*, int, float>> channelDefaults {
        { ".lev", 1, 7.0f }, { ".lev", 3, 5.0f },  { ".lev", 4, 5.0f },
        { ".pan", 2, 0.0f }, { ".pan", 3, -0.7f }, { ".pan", 4, 0.7f },
    };

    // Each tuple is suffix, channel number and expected default, checked against
    // `Bridge::defaultFor`.
    for (const auto& [suffix, channel, expected] : channelDefaults)
        EXPECT_FLOAT_EQ (Bridge::defaultFor (suffix, channel), expected) << suffix << channel;

    // `.master` is an instance row, and the check expects it to resolve to 7 when asked with
    // channel 1.
    EXPECT_FLOAT_EQ (Bridge::defaultFor (".master", 1), 7.0f);
}

// Every ID of one instance, in row order, channel loop outermost.
std::vector<juce::String> idsOf (const juce::String& key, const ParameterRows& rows, int channels = 0,
                                 bool channelAtEnd = false)
{
    std::vector<juce::String> ids;

    // With `channels` 0 the loop runs once with an empty tag. For example, key "casE" with 2
    // channels and row ".mode" gives "casE1.mode" then "casE2.mode". With `channelAtEnd`, key
    // "out" and channel 3, row ".pan" gives "out.pan3".
    for (int c = 1; c <= juce::jmax (1, channels); ++c)
    {
        const auto tag = channels > 0 ? juce::String (c) : juce::String();

        for (const auto& row : rows)
            ids.push_back (channelAtEnd ? key + row.suffix + tag : key + tag + row.suffix);
    }

    return ids;
}

TEST (SoundModules, HandlesAreBoundToTheirParameters)
{
    // The order of these parts must match the order in which handles are appended below, because
    // the two lists are compared index by index.
    std::vector<juce::String> ids;

    for (const auto& part :
         { idsOf ("osc7", WaveformReactor::parameterRows()), idsOf ("twsB", WarpCore::parameterRows()),
           idsOf ("pdxC", joined ({ &newSoundSharedRows(), &Paradox::parameterRows() })),
           idsOf ("atlD", joined ({ &newSoundSharedRows(), &Atlas::parameterRows() })),
           idsOf ("casE", Cascade::channelRows(), Cascade::numChannels),
           idsOf ("out", Bridge::channelRows(), Bridge::numChannels, true), idsOf ("out", Bridge::instanceRows()) })
        ids.insert (ids.end(), part.begin(), part.end());

    // Each parameter's default is its position + 1, so a handle shows which ID it holds.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Maps each ID to its default. Because map keys are unique, a repeated ID shrinks the map, and
    // the check below relies on that.
    std::map<juce::String, float> valueOf;

    for (size_t i = 0; i < ids.size(); ++i)
    {
        // Defaults count from 1, so the fourth ID holds 4. The range tops out at 1000, so every
        // default stays inside it as long as there are at most 1000 IDs.
        valueOf[ids[i]] = (float) i + 1.0f;
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { ids[i], 1 }, ids[i], juce::NormalisableRange<float> (0.0f, 1000.0f), (float) i + 1.0f));
    }

    // A size mismatch means two rows produced the same ID, which would make the one-to-one handle
    // check meaningless.
    ASSERT_EQ (valueOf.size(), ids.size()) << "duplicate IDs";
    // The layout is moved into the state here and is not touched again.
    test::BareState bare (std::move (layout));

    // Each module uses the same key its IDs were built from above; a different key would leave its
    // handles without matching parameters.
    WaveformReactor osc (bare.state, "osc7");
    WarpCore tws (bare.state, "twsB");
    Paradox pdx (bare.state, "pdxC");
    Atlas atl (bare.state, "atlD");
    Cascade cas (bare.state, "casE");
    Bridge out (bare.state);

    // Every handle reads its own parameter: none missing, none shared.
    std::vector<std::atomic<float>*> handles;
    // Handles are appended in the same module order as `ids`.
    handles.insert (handles.end(), osc.params.begin(), osc.params.end());
    handles.insert (handles.end(), tws.params.begin(), tws.params.end());
    handles.insert (handles.end(), pdx.params.begin(), pdx.params.end());
    handles.insert (handles.end(), atl.params.begin(), atl.params.end());

    // Cascade handles are grouped per channel in channel order, matching the outer channel loop in
    // `idsOf`.
    for (const auto& channel : cas.params)
        handles.insert (handles.end(), channel.begin(), channel.end());

    for (const auto& channel : out.channelParams)
        handles.insert (handles.end(), channel.begin(), channel.end());

    // The master handle goes last, matching the instance rows appended last to `ids`.
    handles.push_back (out.master);

    // Confirms the counts agree before the loop below indexes `handles` by each ID's position.
    ASSERT_EQ (handles.size(), ids.size());

    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_FLOAT_EQ (handles[i]->load(), valueOf[ids[i]]) << ids[i];

    // The named handles the signal path will read.
    const std::vector<std::pair<std::atomic<float>*, const char*>> named {
        { osc.params[WaveformReactor::modindex], "osc7.modindex" },
        { tws.params[WarpCore::crush], "twsB.crush" },
        { pdx.params[Paradox::level], "pdxC.level" },
        { pdx.params[Paradox::morphMod], "pdxC.morphMod" },
        { atl.params[Atlas::model], "atlD.model" },
        { atl.params[Atlas::colourCv], "atlD.colourCv" },
        { cas.params[1][Cascade::mode], "casE2.mode" },
        { out.channelParams[2][Bridge::pan], "out.pan3" },
        { out.master, "out.master" },
    };

    // Channel arrays count from 0 while IDs count from 1. `cas.params[1]` is channel 2, so its ID
    // is "casE2.mode", and `out.channelParams[2]` is "out.pan3".
    for (const auto& [handle, id] : named)
        EXPECT_FLOAT_EQ (handle->load(), valueOf[id]) << id;
}

// The Bridge buffers take the block size passed to `prepare`. The tick count is set to 3 first so
// the test can see `prepare` clear it and raise the note-reset request on the bus.
TEST (SoundModules, PrepareSizesBridgeBuffersAndRequestsNoteReset)
{
    test::BareState bare;
    Bridge bridge (bare.state);
    bridge.prepare (48000.0, 256);
    EXPECT_EQ (bridge.leftBuffer.size(), 256u);
    EXPECT_EQ (bridge.rightBuffer.size(), 256u);

    IoBus bus;
    Translator translator (&bus);
    translator.clockTickCount = 3;
    translator.prepare (48000.0, 256);
    EXPECT_TRUE (bus.resetNotesRequest.load());
    EXPECT_EQ (translator.clockTickCount, 0);
}

TEST (SoundModules, SharedTablesAreWellFormed)
{
    // A scale uses 5 to 12 steps, starts at 0 and rises strictly. Its unused slots beyond `count`
    // must stay 0.
    for (const auto& scale : scaleTable)
    {
        SCOPED_TRACE (scale.name);
        ASSERT_GE (scale.count, 5);
        ASSERT_LE (scale.count, 12);
        EXPECT_EQ (scale.semitones[0], 0);

        for (int i = 1; i < 12; ++i)
        {
            if (i < scale.count)
                EXPECT_GT (scale.semitones[(size_t) i], scale.semitones[(size_t) i - 1]);
            else
                EXPECT_EQ (scale.semitones[(size_t) i], 0);
        }
    }

    // In each set, a value is positive exactly at the positions below `count`, and every later
    // slot is not positive.
    for (const auto& set : pulsarDivisionSets)
    {
        SCOPED_TRACE (set.name);

        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (set.values[(size_t) i] > 0, i < set.count);
    }

    // Spot-checks the lengths and a few entries of the name lists that back the choice parameters.
    const auto scales = scaleNames();
    ASSERT_EQ (scales.size(), 16);
    EXPECT_EQ (scales[2], "MINOR");
    EXPECT_EQ (scales[15], "PHRYG DOM");

    const auto divisions = noteDivisionNames();
    ASSERT_EQ (divisions.size(), 13);
    EXPECT_EQ (divisions[5], "1/4");
    EXPECT_EQ (divisions[8], "1/8");
    // Division beats are stored as fractions of a beat, so entry 3 is checked at 4/3 and entry 11
    // at 1/6.
    EXPECT_FLOAT_EQ (noteDivisions[3].beats, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ (noteDivisions[11].beats, 1.0f / 6.0f);

    const auto roots = rootNames();
    ASSERT_EQ (roots.size(), 12);
    EXPECT_EQ (roots[1], "C#");
    EXPECT_EQ (roots[11], "B");

    const auto models = atlasModelNames();
    ASSERT_EQ (models.size(), 47);
    EXPECT_EQ (models[24], "Harmonics");
    EXPECT_EQ (models[34], "Kick");
    EXPECT_EQ (models[37], "Wavetable");

    // Checks the Paradox table count and the two-item Off/On list used for boolean choices.
    EXPECT_EQ (paradoxTableNames().size(), 8);
    EXPECT_EQ (offOnNames().joinIntoString (","), "Off,On");
}

} // namespace
} // namespace tulvex
