/*
 * Checks the control-type modules against fixed expectations: the names and kinds of their jacks
 * in panel order, the suffixes and counts of their parameter rows, each row's range, default,
 * centre and choice items, and agreement between choice lists and the shared lookup tables. Each
 * module is built through a type-erased factory against a bare parameter state. The row checks
 * read the static row tables directly and build no module. The helpers turn suffix lists into
 * blank-joined strings, so a failed comparison prints both sequences side by side.
 */
#include "modules/ContactPlate.h"
#include "modules/FlightComputer.h"
#include "modules/FlightPath.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/SharedTables.h"
#include "modules/UncertaintyDrive.h"
#include "support/BareProcessor.h"
#include "support/ModuleChecks.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace tulvex
{
namespace
{

// One expected jack, compared by index against a module's Port entries, so the order of the list
// matters as much as its contents.
struct Jack
{
    const char* name;
    PortKind kind;
};

using ModuleFactory = std::function<std::unique_ptr<Module> (juce::AudioProcessorValueTreeState&)>;

// The lambda captures only the pointer, so `key` must outlive the factory; the string literals
// used below have static storage.
template <typename ModuleType>
ModuleFactory factoryFor (const char* key)
{
    return [key] (juce::AudioProcessorValueTreeState& state) { return std::make_unique<ModuleType> (state, key); };
}

// The size is asserted first so the loop never indexes past `ports`. A fatal assertion inside a
// helper returns only from the helper, so the output check still runs after an input mismatch.
void expectJacks (const std::vector<Port>& ports, const std::vector<Jack>& expected, const char* side)
{
    ASSERT_EQ (ports.size(), expected.size()) << side;

    for (size_t i = 0; i < expected.size(); ++i)
    {
        // Each failure is tagged with side and position, for example "output 2".
        EXPECT_EQ (ports[i].name, juce::String (expected[i].name)) << side << " " << i;
        EXPECT_EQ (ports[i].kind, expected[i].kind) << side << " " << i;
    }
}

// Short aliases keep the case tables below on readable lines.
constexpr auto cv = PortKind::cv;
constexpr auto audio = PortKind::audio;
constexpr auto gate = PortKind::gate;

TEST (ControlModules, PortsFollowThePanelOrder)
{
    struct Case
    {
        const char* key;
        ModuleFactory make;
        std::vector<Jack> inputs;
        std::vector<Jack> outputs;
    };

    // The key is both handed to the factory and expected back as the module's name. A module with
    // no inputs, as "kbd", is listed with an empty list, which the size assertion checks as zero.
    const std::vector<Case> cases {
        { "seq2",
          factoryFor<FlightPath> ("seq2"),
          { { "clkA", gate }, { "clkB", gate } },
          { { "cvA", cv }, { "pulseA", gate }, { "cvB", cv }, { "pulseB", gate } } },
        { "rotC",
          factoryFor<Orbit> ("rotC"),
          { { "clk", gate }, { "rate", cv }, { "glide", cv }, { "stages", cv } },
          { { "cv", cv }, { "pulse", gate } } },
        { "penA",
          factoryFor<Pulsar> ("penA"),
          { { "clkIn", gate }, { "ratIn", gate } },
          { { "tick", gate }, { "divA", gate }, { "divB", gate }, { "ratchet", gate }, { "tock", gate } } },
        { "prgA", factoryFor<FlightComputer> ("prgA"), { { "advIn", gate } }, { { "chg", gate } } },
        { "souX",
          factoryFor<UncertaintyDrive> ("souX"),
          { { "rateCv1", cv }, { "rateCv2", cv }, { "qrvPulse", gate }, { "srvPulse1", gate }, { "srvPulse2", gate } },
          { { "white", audio },
            { "pink", audio },
            { "red", audio },
            { "fluct1", cv },
            { "fluct2", cv },
            { "qrv", cv },
            { "srv1", cv },
            { "srv2", cv } } },
        { "loopL",
          factoryFor<MemoryCore> ("loopL"),
          { { "pitchIn", cv }, { "gateIn", gate }, { "clkIn", gate } },
          { { "pitch", cv }, { "gate", gate }, { "bar", gate } } },
        { "kbd", factoryFor<ContactPlate> ("kbd"), {}, { { "pitch", cv }, { "pulse", gate }, { "press", cv } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key);
        // Each case gets its own bare state, and the module is constructed against its `state`
        // member.
        test::BareState bare;
        auto module = c.make (bare.state);

        EXPECT_EQ (module->name, juce::String (c.key));
        expectJacks (module->inputs, c.inputs, "input");
        expectJacks (module->outputs, c.outputs, "output");
    }
}

// Suffixes joined by blanks, so a mismatch prints readably.
juce::String suffixesOf (const ParameterRows& rows)
{
    juce::StringArray suffixes;

    for (const auto& row : rows)
        suffixes.add (row.suffix);

    return suffixes.joinIntoString (" ");
}

// numbered (".s", 3) yields ".s1 .s2 .s3": it counts from 1 and yields an empty array for a count
// of 0 or less.
juce::StringArray numbered (const char* stem, int count)
{
    juce::StringArray suffixes;

    for (int i = 1; i <= count; ++i)
        suffixes.add (stem + juce::String (i));

    return suffixes;
}

juce::String joined (std::initializer_list<juce::StringArray> parts)
{
    juce::StringArray all;

    for (const auto& part : parts)
        all.addArray (part);

    return all.joinIntoString (" ");
}

TEST (ControlModules, RowsComeInCreationOrderAndCount)
{
    const juce::StringArray sequencerHead { ".rate", ".steps", ".glide", ".run", ".root", ".scale", ".quant" };

    struct Case
    {
        const char* type;
        // For FlightPath, 7 head rows plus 16 stages give 23 channel rows, plus 1 gate row and 16
        // play rows, 40 per channel. 80 therefore means two channels, matching the two channel
        // letters checked at the end. Orbit: 7 + 12 + 1 + 12 = 32.
        int perInstance; // every row of one instance, channels and later passes included
        int rowsInInstance;
        juce::String mainSuffixes; // the rows made in the type's main pass, one channel
        juce::String actualSuffixes;
    };

    // The "+ 1" in each sequencer count is the single gate row, which lives outside both row
    // tables and is checked by suffix further down.
    const std::vector<Case> cases {
        { FlightPath::typeKey, 80,
          FlightPath::numChannels * (int) (FlightPath::channelRows().size() + 1 + FlightPath::playRows().size()),
          joined ({ sequencerHead, numbered (".s", 16) }), suffixesOf (FlightPath::channelRows()) },
        { Orbit::typeKey, 32, (int) (Orbit::parameterRows().size() + 1 + Orbit::playRows().size()),
          joined ({ sequencerHead, numbered (".s", 12) }), suffixesOf (Orbit::parameterRows()) },
        { Pulsar::typeKey, 9, (int) Pulsar::parameterRows().size(),
          ".rate .swing .run .divA .divB .rule .limit .density .set", suffixesOf (Pulsar::parameterRows()) },
        { FlightComputer::typeKey, 5, (int) FlightComputer::parameterRows().size(), ".rate .run .order .slots .morph",
          suffixesOf (FlightComputer::parameterRows()) },
        { UncertaintyDrive::typeKey, 4, (int) UncertaintyDrive::parameterRows().size(), ".rate1 .rate2 .n .skew",
          suffixesOf (UncertaintyDrive::parameterRows()) },
        { MemoryCore::typeKey, 6, (int) MemoryCore::parameterRows().size(), ".bars .tempo .rec .play .overdub .quant",
          suffixesOf (MemoryCore::parameterRows()) },
        { ContactPlate::typeKey, 2, (int) ContactPlate::parameterRows().size(), ".transpose .glide",
          suffixesOf (ContactPlate::parameterRows()) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // The computed count must equal the literal, so a row added to or removed from any table
        // fails here.
        EXPECT_EQ (c.rowsInInstance, c.perInstance);
        // The strings are compared whole, so a reordered row fails as surely as a renamed one.
        EXPECT_EQ (c.actualSuffixes, c.mainSuffixes);
    }

    EXPECT_EQ (suffixesOf (FlightPath::playRows()), joined ({ numbered (".play", 16) }));
    EXPECT_EQ (suffixesOf (Orbit::playRows()), joined ({ numbered (".play", 12) }));
    EXPECT_EQ (FlightPath::gateRow().suffix, ".gate");
    EXPECT_EQ (Orbit::gateRow().suffix, ".gate");
    EXPECT_STREQ (FlightPath::channelLetters[0], "A");
    EXPECT_STREQ (FlightPath::channelLetters[1], "B");
}

// Returns the first row with the suffix, or nullptr. The pointer refers into `rows`, so it stays
// valid only as long as that container does.
const ParameterRow* findRow (const ParameterRows& rows, const juce::String& suffix)
{
    for (const auto& row : rows)
        if (row.suffix == suffix)
            return &row;

    return nullptr;
}

TEST (ControlModules, RowsCarryTheirRangesAndDefaults)
{
    // gateRow yields a single row; wrapping it in a one-element table lets it go through findRow
    // like the others.
    const ParameterRows seqGate { FlightPath::gateRow() };
    const ParameterRows rotGate { Orbit::gateRow() };

    using K = ParameterKind;

    struct Case
    {
        // A reference, not a copy: it points at the static tables (their addresses are taken in a
        // later test) or at the gate tables above, all of which outlive `cases`.
        const ParameterRows& rows;
        const char* suffix;
        const char* word;
        ParameterKind kind;
        float minValue, maxValue, centre, defaultValue;
        // Rows that are not choices keep zero items and empty first and last items.
        int items = 0;
        const char* firstItem = "";
        const char* lastItem = "";
    };

    const std::vector<Case> cases {
        { FlightPath::channelRows(), ".rate", "Rate", K::continuous, 0.1f, 30.0f, 2.0f, 2.0f },
        { FlightPath::channelRows(), ".steps", "Stages", K::stepped, 1.0f, 16.0f, 0.0f, 8.0f },
        { FlightPath::channelRows(), ".scale", "Scale", K::choice, 0.0f, 15.0f, 0.0f, 2.0f, 16, "CHROMATIC",
          "PHRYG DOM" },
        { FlightPath::channelRows(), ".quant", "Quantize", K::toggle, 0.0f, 1.0f, 0.0f, 1.0f },
        { FlightPath::channelRows(), ".s16", "Stage 16", K::continuous, 0.0f, 10.0f, 0.0f, 0.0f },
        { seqGate, ".gate", "Gate Length", K::continuous, 0.0f, 95.0f, 0.0f, 0.0f },
        { FlightPath::playRows(), ".play16", "Step 16 Play", K::toggle, 0.0f, 1.0f, 0.0f, 1.0f },
        { Orbit::parameterRows(), ".steps", "Stages", K::stepped, 1.0f, 12.0f, 0.0f, 8.0f },
        { Orbit::parameterRows(), ".root", "Root", K::choice, 0.0f, 11.0f, 0.0f, 0.0f, 12, "C", "B" },
        { Orbit::parameterRows(), ".s12", "Stage 12", K::continuous, 0.0f, 10.0f, 0.0f, 0.0f },
        { rotGate, ".gate", "Gate Length", K::continuous, 0.0f, 95.0f, 0.0f, 0.0f },
        { Orbit::playRows(), ".play1", "Step 1 Play", K::toggle, 0.0f, 1.0f, 0.0f, 1.0f },
        { Pulsar::parameterRows(), ".rate", "Rate", K::continuous, 0.1f, 30.0f, 2.5f, 2.0f },
        { Pulsar::parameterRows(), ".divB", "Div B", K::continuous, 0.0f, 10.0f, 0.0f, 1.8f },
        { Pulsar::parameterRows(), ".rule", "Rule", K::choice, 0.0f, 4.0f, 0.0f, 0.0f, 5, "Up", "Drunk" },
        { Pulsar::parameterRows(), ".limit", "Limit", K::stepped, 1.0f, 8.0f, 0.0f, 4.0f },
        { Pulsar::parameterRows(), ".set", "Div Set", K::choice, 0.0f, 6.0f, 0.0f, 0.0f, 7, "All", "Pow2" },
        { FlightComputer::parameterRows(), ".rate", "Rate", K::continuous, 0.01f, 4.0f, 0.25f, 0.25f },
        { FlightComputer::parameterRows(), ".order", "Order", K::choice, 0.0f, 2.0f, 0.0f, 0.0f, 3, "FORWARD",
          "RANDOM" },
        { FlightComputer::parameterRows(), ".slots", "Slots", K::stepped, 2.0f, 8.0f, 0.0f, 8.0f },
        { FlightComputer::parameterRows(), ".morph", "Morph Time", K::continuous, 0.0f, 60.0f, 4.0f, 4.0f },
        { UncertaintyDrive::parameterRows(), ".rate2", "Fluct Rate 2", K::continuous, 0.05f, 25.0f, 1.5f, 3.0f },
        { UncertaintyDrive::parameterRows(), ".n", "Quantized N", K::stepped, 1.0f, 6.0f, 0.0f, 3.0f },
        { UncertaintyDrive::parameterRows(), ".skew", "Stored Skew", K::continuous, 0.0f, 10.0f, 0.0f, 5.0f },
        { MemoryCore::parameterRows(), ".bars", "Length", K::choice, 0.0f, 4.0f, 0.0f, 2.0f, 5, "1 bar", "16 bars" },
        { MemoryCore::parameterRows(), ".tempo", "Tempo", K::continuous, 20.0f, 300.0f, 0.0f, 120.0f },
        { MemoryCore::parameterRows(), ".overdub", "Overdub", K::toggle, 0.0f, 1.0f, 0.0f, 0.0f },
        { MemoryCore::parameterRows(), ".quant", "Quantize", K::choice, 0.0f, 4.0f, 0.0f, 0.0f, 5, "Off", "1/32" },
        { ContactPlate::parameterRows(), ".transpose", "Transpose", K::integer, -24.0f, 24.0f, 0.0f, 0.0f },
        { ContactPlate::parameterRows(), ".glide", "Glide", K::continuous, 0.0f, 0.5f, 0.0f, 0.02f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.suffix);
        SCOPED_TRACE (c.word);
        const auto* row = findRow (c.rows, c.suffix);
        // Fatal, so a missing suffix ends the test instead of dereferencing a null row below.
        ASSERT_NE (row, nullptr);
        // Case stores the centre before the default, while expectRow takes the default first; the
        // call reorders them.
        test::expectRow (*row, c.suffix, c.word, c.kind, c.minValue, c.maxValue, c.defaultValue, c.centre, c.items,
                         c.firstItem, c.lastItem);
    }
}

// Choice lists indexed into shared tables must cover those tables exactly, in their order.
TEST (ControlModules, ChoiceListsMatchTheSharedTables)
{
    const auto& setItems = findRow (Pulsar::parameterRows(), ".set")->items;
    // The choice list must have exactly one item per division set before the items are indexed by
    // position.
    ASSERT_EQ (setItems.size(), numPulsarDivisionSets);

    for (int i = 0; i < numPulsarDivisionSets; ++i)
        EXPECT_EQ (setItems[i].toUpperCase(), juce::String (pulsarDivisionSets[(size_t) i].name));

    const auto& barItems = findRow (MemoryCore::parameterRows(), ".bars")->items;
    ASSERT_EQ (barItems.size(), numLoopLengths);
    // Quantize shares the length of the bar table, so both choice lists cover the same loop
    // lengths.
    EXPECT_EQ (findRow (MemoryCore::parameterRows(), ".quant")->items.size(), numLoopLengths);

    for (int i = 0; i < numLoopLengths; ++i)
        EXPECT_TRUE (barItems[i].startsWith (juce::String (loopBarCounts[(size_t) i]) + " bar")) << barItems[i];

    // Both sequencers must offer the shared scale list, item for item.
    EXPECT_EQ (findRow (FlightPath::channelRows(), ".scale")->items, scaleNames());
    EXPECT_EQ (findRow (Orbit::parameterRows(), ".scale")->items, scaleNames());
}

// Every default lies in its range and every centre strictly inside it, or the skew is undefined.
TEST (ControlModules, DefaultsAndCentresLieInsideTheirRanges)
{
    // The two gate rows are copied into a local table so they can be walked like the static ones.
    const ParameterRows gateRows { FlightPath::gateRow(), Orbit::gateRow() };
    const std::vector<const ParameterRows*> tables {
        &FlightPath::channelRows(),
        &FlightPath::playRows(),
        &Orbit::parameterRows(),
        &Orbit::playRows(),
        &gateRows,
        &Pulsar::parameterRows(),
        &FlightComputer::parameterRows(),
        &UncertaintyDrive::parameterRows(),
        &MemoryCore::parameterRows(),
        &ContactPlate::parameterRows(),
    };

    for (const auto* rows : tables)
    {
        for (const auto& row : *rows)
        {
            SCOPED_TRACE (row.suffix);
            EXPECT_LT (row.minValue, row.maxValue);
            EXPECT_GE (row.defaultValue, row.minValue);
            EXPECT_LE (row.defaultValue, row.maxValue);

            // A centre of 0 or below means the row has none and is skipped; any positive centre
            // must lie strictly between the bounds.
            if (row.centre > 0.0f)
            {
                EXPECT_GT (row.centre, row.minValue);
                EXPECT_LT (row.centre, row.maxValue);
            }
        }
    }
}

TEST (ControlModules, MemoryCoreReservesItsWholeEventList)
{
    test::BareState bare;
    MemoryCore core (bare.state, "loopA");

    EXPECT_TRUE (core.events.empty());
    // An empty list with at least maxEvents capacity means a std::vector can take that many
    // push_backs without reallocating.
    EXPECT_GE (core.events.capacity(), (size_t) MemoryCore::maxEvents);
    // Pins the limit itself, so a changed constant fails here rather than only in the capacity
    // check.
    EXPECT_EQ (MemoryCore::maxEvents, 4096);
}

} // namespace
} // namespace tulvex
