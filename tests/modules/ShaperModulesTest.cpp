/*
 * Checks ten module types against their panel layout. Each module is built by a factory on one
 * shared bare processor state and must expose its input and output jacks in panel order, with the
 * right kinds and still-empty buffers. Its parameter rows must add up to the expected count per
 * instance, chosen rows must carry exact fields, and every row must describe a valid parameter.
 * Expected jack lists are built from numbered runs joined in panel order, so each case reads like
 * the panel. allTypeRows feeds the same table to the count test and the validity test, so a type
 * added there is checked by both.
 */
#include "modules/Bulkhead.h"
#include "modules/Conflux.h"
#include "modules/Doppler.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"
#include "support/BareProcessor.h"
#include "support/ModuleChecks.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <map>
#include <memory>

namespace
{

using tulvex::ParameterKind;
using tulvex::ParameterRows;
using tulvex::PortKind;

// One expected port, compared by position against the module's port: the name must match exactly
// and the kind must match too.
struct Jack
{
    juce::String name;
    PortKind kind;
};

using Jacks = std::vector<Jack>;

// stem1 .. stemN, all of one kind.
Jacks numbered (const juce::String& stem, int count, PortKind kind)
{
    // The numbering starts at 1, so numbered ("in", 3, audio) gives in1, in2, in3, and a count of
    // 0 gives an empty list.
    Jacks jacks;
    for (int i = 1; i <= count; ++i)
        jacks.push_back ({ stem + juce::String (i), kind });
    return jacks;
}

// Concatenates the groups in the order given, keeping duplicates, because the result is compared
// position by position with the module's port order.
Jacks join (std::initializer_list<Jacks> groups)
{
    Jacks all;
    for (const auto& group : groups)
        all.insert (all.end(), group.begin(), group.end());
    return all;
}

using Factory = std::function<std::unique_ptr<tulvex::Module> (juce::AudioProcessorValueTreeState&)>;

// The key is captured as a pointer, so it must outlive the factory; the string literals passed
// here do. PortsFollowPanelOrder expects each key to be the case's type plus "A".
template <typename ModuleType>
Factory make (const char* key)
{
    return [key] (juce::AudioProcessorValueTreeState& state) { return std::make_unique<ModuleType> (state, key); };
}

// One module type's expectations: the type tag used in traces and name checks, how to build it,
// and both jack lists in panel order.
struct PortCase
{
    const char* type;
    Factory factory;
    Jacks inputs;
    Jacks outputs;
};

void expectJacks (const std::vector<tulvex::Port>& actual, const Jacks& expected, const char* side)
{
    SCOPED_TRACE (side);
    // A size mismatch returns from this helper at once, so no out-of-range index is read; the
    // caller still goes on to check the other side.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].name, expected[i].name) << "port " << i;
        EXPECT_EQ (actual[i].kind, expected[i].kind) << "port " << i;
        // A freshly constructed module is expected to hold no sample storage in its ports.
        EXPECT_TRUE (actual[i].buffer.empty()) << "port " << i;
    }
}

// The rows of every type, flattened to one instance: channel rows per channel, then instance rows.
struct TypeRows
{
    // References keep each table's own storage, so a table returned from a module's static
    // function is read in place.
    const char* type;
    const ParameterRows& channelRows;
    // For types with only instance rows this is 0, which zeroes the channel-row part of the count.
    int channels;
    const ParameterRows& instanceRows;
};

// Shared empty table for the side a type lacks; paired with 0 channels it adds nothing to counts
// or to the suffix check.
const ParameterRows noRows;

std::vector<TypeRows> allTypeRows()
{
    using namespace tulvex;
    return {
        { "env", ThrusterArray::channelRows(), ThrusterArray::numChannels, noRows },
        { "lpg", IrisGate::channelRows(), IrisGate::numChannels, noRows },
        { "dly", noRows, 0, TimeRift::parameterRows() },
        { "rev", noRows, 0, VoidChamber::parameterRows() },
        { "shf", noRows, 0, Doppler::parameterRows() },
        { "mm", Bulkhead::channelRows(), Bulkhead::numChannels, noRows },
        { "mix", Conflux::channelRows(), Conflux::numChannels, Conflux::instanceRows() },
        { "rtr", VectorField::channelRows(), VectorField::numChannels, noRows },
        { "flt", Prism::channelRows(), Prism::numChannels, noRows },
        { "spc", noRows, 0, Spectra::parameterRows() },
    };
}

} // namespace

TEST (ShaperModules, PortsFollowPanelOrder)
{
    const auto audio = PortKind::audio;
    const auto cv = PortKind::cv;
    const auto gate = PortKind::gate;

    const std::vector<PortCase> cases {
        { "env", make<tulvex::ThrusterArray> ("envA"),
          join ({ numbered ("trig", 4, gate), numbered ("attack", 4, cv), numbered ("decay", 4, cv) }),
          numbered ("env", 4, cv) },
        { "lpg", make<tulvex::IrisGate> ("lpgA"), join ({ numbered ("in", 4, audio), numbered ("cv", 4, cv) }),
          numbered ("out", 4, audio) },
        { "dly",
          make<tulvex::TimeRift> ("dlyA"),
          { { "inA", audio }, { "inB", audio }, { "tcvA", cv }, { "tcvB", cv } },
          { { "outA", audio }, { "outB", audio } } },
        { "rev",
          make<tulvex::VoidChamber> ("revA"),
          { { "inL", audio }, { "inR", audio } },
          { { "outL", audio }, { "outR", audio } } },
        { "shf",
          make<tulvex::Doppler> ("shfA"),
          { { "in", audio }, { "cv", cv } },
          { { "up", audio }, { "down", audio }, { "ring", audio } } },
        { "mm",
          make<tulvex::Bulkhead> ("mmA"),
          { { "in1", cv },
            { "mod1", cv },
            { "in2", cv },
            { "mod2", cv },
            { "in3", audio },
            { "mod3", cv },
            { "in4", audio },
            { "mod4", cv } },
          { { "out1", cv }, { "out2", cv }, { "out3", audio }, { "out4", audio } } },
        { "mix",
          make<tulvex::Conflux> ("mixA"),
          join ({ numbered ("in", 6, audio), { { "panCv1", cv }, { "panCv2", cv } } }),
          { { "outL", audio }, { "outR", audio }, { "env", cv } } },
        { "rtr",
          make<tulvex::VectorField> ("rtrA"),
          join ({ numbered ("in", 4, audio), numbered ("xcv", 4, cv), numbered ("ycv", 4, cv) }),
          { { "frontL", audio }, { "frontR", audio }, { "rearL", audio }, { "rearR", audio } } },
        { "flt", make<tulvex::Prism> ("fltA"), join ({ numbered ("in", 3, audio), numbered ("cv", 3, cv) }),
          numbered ("out", 3, audio) },
        { "spc",
          make<tulvex::Spectra> ("spcA"),
          { { "in", audio }, { "mod", audio }, { "tiltCv", cv } },
          { { "odd", audio }, { "even", audio }, { "all", audio } } },
    };

    // One bare processor state serves every case; each module registers its parameters under its
    // own key.
    tulvex::test::BareState bare;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        const auto module = c.factory (bare.state);
        EXPECT_EQ (module->name, juce::String (c.type) + "A");
        // Before any prepare call a module reports 44100 Hz.
        EXPECT_EQ (module->sampleRate, 44100.0);
        expectJacks (module->inputs, c.inputs, "inputs");
        expectJacks (module->outputs, c.outputs, "outputs");
    }
}

TEST (ShaperModules, ParameterRowsMatchTheirPanels)
{
    // Rows per instance with channels multiplied out, as the layout creates them.
    const std::map<juce::String, int> perInstance {
        { "env", 12 }, { "lpg", 8 },  { "dly", 13 }, { "rev", 7 },  { "shf", 2 },
        { "mm", 12 },  { "mix", 14 }, { "rtr", 20 }, { "flt", 12 }, { "spc", 20 },
    };

    for (const auto& t : allTypeRows())
    {
        SCOPED_TRACE (t.type);
        // Channel rows repeat per channel and instance rows appear once. For "flt" there are no
        // instance rows and 3 channels, so 12 means four rows per channel.
        const auto count = (int) t.channelRows.size() * t.channels + (int) t.instanceRows.size();
        EXPECT_EQ (count, perInstance.at (t.type));
    }

    struct RowCase
    {
        const char* type;
        const ParameterRows& rows;
        size_t index;
        const char* suffix;
        const char* word;
        ParameterKind kind;
        float minValue, maxValue, defaultValue, centre;
        // Defaults let continuous and toggle cases leave out the three choice fields: no items and
        // empty first and last names.
        int items = 0;
        const char* firstItem = "";
        const char* lastItem = "";
    };

    using namespace tulvex;
    const auto knob = ParameterKind::continuous;
    const auto choice = ParameterKind::choice;
    const auto toggle = ParameterKind::toggle;

    const std::vector<RowCase> cases {
        { "env", ThrusterArray::channelRows(), ThrusterArray::attack, ".attack", "Attack", knob, 0.0005f, 10.0f, 0.003f,
          0.05f },
        { "env", ThrusterArray::channelRows(), ThrusterArray::decay, ".decay", "Decay", knob, 0.002f, 10.0f, 0.35f,
          0.3f },
        { "env", ThrusterArray::channelRows(), ThrusterArray::mode, ".mode", "Mode", choice, 0, 2, 1, 0, 3, "Transient",
          "Cyclic" },
        { "lpg", IrisGate::channelRows(), IrisGate::level, ".level", "Level", knob, 0, 10, 0, 0 },
        { "lpg", IrisGate::channelRows(), IrisGate::mode, ".mode", "Mode", choice, 0, 2, 1, 0, 3, "Gate", "Filter" },
        { "dly", TimeRift::parameterRows(), TimeRift::timeB, ".timeB", "Time B", knob, 0.01f, 2.5f, 0.48f, 0.3f },
        { "dly", TimeRift::parameterRows(), TimeRift::feedback, ".fb", "Feedback", knob, 0, 1.1f, 0.45f, 0 },
        { "dly", TimeRift::parameterRows(), TimeRift::damp, ".damp", "Damp", knob, 500, 16000, 6000, 5000 },
        { "dly", TimeRift::parameterRows(), TimeRift::pingPong, ".pingpong", "Ping-Pong", toggle, 0, 1, 0, 0 },
        { "dly", TimeRift::parameterRows(), TimeRift::tempo, ".tempo", "Tempo", knob, 20, 300, 120, 0 },
        { "dly", TimeRift::parameterRows(), TimeRift::divisionA, ".divA", "Division A", choice, 0, 12, 8, 0, 13, "1/1",
          "1/32" },
        { "dly", TimeRift::parameterRows(), TimeRift::divisionB, ".divB", "Division B", choice, 0, 12, 5, 0, 13, "1/1",
          "1/32" },
        { "rev", VoidChamber::parameterRows(), VoidChamber::preDelay, ".pre", "Pre-Delay", knob, 0, 0.25f, 0.02f, 0 },
        { "rev", VoidChamber::parameterRows(), VoidChamber::decay, ".decay", "Decay", knob, 0.2f, 20, 2.4f, 2.5f },
        { "rev", VoidChamber::parameterRows(), VoidChamber::diffusion, ".diff", "Diffusion", knob, 0, 0.7f, 0.55f, 0 },
        { "shf", Doppler::parameterRows(), Doppler::shift, ".shift", "Shift", knob, 0.1f, 5000, 50, 100 },
        { "shf", Doppler::parameterRows(), Doppler::mix, ".mix", "Mix", knob, 0, 10, 10, 0 },
        { "mm", Bulkhead::channelRows(), Bulkhead::type, ".type", "Type", choice, 0, 4, 0, 0, 5, "Atten", "LFO" },
        { "mm", Bulkhead::channelRows(), Bulkhead::k2, ".k2", "K2", knob, 0, 10, 5, 0 },
        { "mix", Conflux::channelRows(), Conflux::pan, ".pan", " Pan", knob, -1, 1, 0, 0 },
        { "mix", Conflux::instanceRows(), Conflux::preampGain, ".gain", "Preamp Gain", knob, 0, 10, 0, 0 },
        { "mix", Conflux::instanceRows(), Conflux::master, ".master", "Master", knob, 0, 10, 7, 0 },
        { "rtr", VectorField::channelRows(), VectorField::rate, ".rate", "Rate", knob, 0, 10, 0, 0.5f },
        { "rtr", VectorField::channelRows(), VectorField::reverse, ".dir", "Reverse", toggle, 0, 1, 0, 0 },
        { "flt", Prism::channelRows(), Prism::freq, ".freq", "Freq", knob, 30, 12000, 800, 800 },
        { "flt", Prism::channelRows(), Prism::lev, ".lev", "Level", knob, 0, 10, 7, 0 },
        { "spc", Spectra::parameterRows(), Spectra::b1, ".b1", "Band 1", knob, 0, 10, 6, 0 },
        { "spc", Spectra::parameterRows(), Spectra::b16, ".b16", "Band 16", knob, 0, 10, 6, 0 },
        { "spc", Spectra::parameterRows(), Spectra::response, ".response", "Response", knob, 0, 10, 0, 0 },
        { "spc", Spectra::parameterRows(), Spectra::level, ".level", "Level", knob, 0, 10, 7, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + c.suffix);
        // Asserting first stops a shortened table from being indexed past its end.
        ASSERT_LT (c.index, c.rows.size());
        test::expectRow (c.rows[c.index], c.suffix, c.word, c.kind, c.minValue, c.maxValue, c.defaultValue, c.centre,
                         c.items, c.firstItem, c.lastItem);
    }

    // The angles start a quarter turn apart; other rows keep their table default on every channel.
    const float angles[] { 0.0f, 2.5f, 5.0f, 7.5f };
    // Channels are 1-based here: channel 1 takes angles[0].
    for (int channel = 1; channel <= VectorField::numChannels; ++channel)
    {
        EXPECT_FLOAT_EQ (VectorField::defaultFor (".angle", channel), angles[channel - 1]);
        EXPECT_FLOAT_EQ (VectorField::defaultFor (".radius", channel), 7.0f);
    }
}

// A row the layout could not turn into a valid parameter: a default outside its range, a centre
// that does not lie inside it, a choice default that is no item, or a suffix used twice.
TEST (ShaperModules, EveryRowMakesAValidParameter)
{
    for (const auto& t : allTypeRows())
    {
        // Collected across both the channel and the instance table of one type, so a suffix reused
        // between the two also fails; the list starts over for each type.
        juce::StringArray suffixes;

        for (const auto* rows : { &t.channelRows, &t.instanceRows })
        {
            for (const auto& row : *rows)
            {
                SCOPED_TRACE (juce::String (t.type) + row.suffix);
                EXPECT_TRUE (row.suffix.startsWith ("."));
                EXPECT_FALSE (row.word.trim().isEmpty());
                EXPECT_FALSE (suffixes.contains (row.suffix));
                suffixes.add (row.suffix);

                EXPECT_LT (row.minValue, row.maxValue);
                EXPECT_GE (row.defaultValue, row.minValue);
                EXPECT_LE (row.defaultValue, row.maxValue);

                // A centre of 0 is taken as no centre. Otherwise it must lie strictly inside the
                // range, as flt's freq centre of 800 does within 30..12000.
                if (row.centre != 0.0f)
                {
                    EXPECT_GT (row.centre, row.minValue);
                    EXPECT_LT (row.centre, row.maxValue);
                }

                if (row.kind == ParameterKind::choice)
                {
                    // Choice values are item indices, so three items ("Transient" .. "Cyclic")
                    // need a max of 2.
                    EXPECT_FLOAT_EQ (row.maxValue, (float) (row.items.size() - 1));
                    // A choice default must be a whole index: 1 passes, 1.5 fails.
                    EXPECT_EQ (row.defaultValue, std::floor (row.defaultValue));
                }
                else
                {
                    // Continuous and toggle rows must carry no item names.
                    EXPECT_TRUE (row.items.isEmpty());
                }
            }
        }
    }
}
