/*
 * Tests the module registry on its own: the ordered list of pool types, the key, index and width
 * helpers derived from it, the parameters each instance contributes, and fillModulePool building a
 * graph without a processor. A hand-written table of the expected pool is compared row by row with
 * poolTypes(), so any change to the registry's order, counts or key forms shows up as a mismatch.
 * Binding tests build a bare parameter state with just the parameters they want and read
 * missingParameterBindings before and after creating a module; a rise means the module asked for a
 * parameter the state lacks.
 */
#include "engine/IoBus.h"
#include "engine/ModuleGraph.h"
#include "engine/ModulePool.h"
#include "engine/ModuleTypes.h"
#include "engine/ParameterLayout.h"
#include "modules/Bridge.h"
#include "modules/FlightPath.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "modules/WaveformReactor.h"
#include "support/BareProcessor.h"

#include <gtest/gtest.h>
#include <set>

namespace
{
using namespace tulvex;

// The pool as the host sees it, written out by hand: type, instances, first and last key, the
// first pool index and the width in rack spaces.
struct PoolRow
{
    const char* type;
    int instances;
    const char* first;
    const char* last;
    int firstIndex;
    int width;
};

// Each row's firstIndex is the previous row's firstIndex plus its instances, e.g. osc at 1 with 24
// instances puts env at 25.
const PoolRow expectedPool[] = {
    { "midi", 1, "midi", "midi", 0, 1 },   { "osc", 24, "osc1", "osc24", 1, 1 },
    { "env", 24, "envA", "envX", 25, 1 },  { "lpg", 24, "lpgA", "lpgX", 49, 1 },
    { "dly", 24, "dlyA", "dlyX", 73, 1 },  { "rev", 24, "revA", "revX", 97, 1 },
    { "sou", 24, "souA", "souX", 121, 1 }, { "seq", 12, "seq", "seq12", 145, 2 },
    { "kbd", 12, "kbd", "kbd12", 157, 2 }, { "mix", 24, "mixA", "mixX", 169, 1 },
    { "rtr", 12, "rtrA", "rtrL", 193, 2 }, { "loop", 12, "loopA", "loopL", 205, 2 },
    { "tws", 24, "twsA", "twsX", 217, 1 }, { "shf", 24, "shfA", "shfX", 241, 1 },
    { "flt", 24, "fltA", "fltX", 265, 1 }, { "pen", 24, "penA", "penX", 289, 1 },
    { "mm", 24, "mmA", "mmX", 313, 1 },    { "prg", 24, "prgA", "prgX", 337, 1 },
    { "rot", 12, "rotA", "rotL", 361, 2 }, { "spc", 12, "spcA", "spcL", 373, 2 },
    { "out", 1, "out", "out", 385, 1 },    { "atl", 24, "atlA", "atlX", 386, 1 },
    { "pdx", 12, "pdxA", "pdxL", 410, 2 }, { "cas", 24, "casA", "casX", 422, 1 },
};

TEST (ModuleRegistry, RowsGiveThePoolOrderKeysAndWidths)
{
    const auto& types = poolTypes();
    // Asserted, not expected, so the indexed loop below cannot read past the table.
    ASSERT_EQ (types.size(), std::size (expectedPool));

    int total = 0;
    for (size_t t = 0; t < types.size(); ++t)
    {
        const auto& type = types[t];
        const auto& expected = expectedPool[t];
        SCOPED_TRACE (expected.type);

        EXPECT_EQ (type.typeKey, expected.type);
        EXPECT_EQ (type.instances, expected.instances);
        EXPECT_EQ (type.width, expected.width);
        EXPECT_EQ (instanceKey (type, 0), expected.first);
        EXPECT_EQ (instanceKey (type, type.instances - 1), expected.last);
        // The overload taking a type key as a String must give the same key as the one taking the
        // row.
        EXPECT_EQ (instanceKey (juce::String (expected.type), type.instances - 1), expected.last);
        EXPECT_EQ (firstPoolIndex (expected.type), expected.firstIndex);
        EXPECT_EQ (maxInstances (expected.type), expected.instances);
        // Both ends of a type are checked so a width rule that depended on the suffix would show
        // up.
        EXPECT_EQ (moduleWidth (expected.first), expected.width);
        EXPECT_EQ (moduleWidth (expected.last), expected.width);
        EXPECT_NE (type.create, nullptr);
        total += type.instances;
    }
    EXPECT_EQ (total, poolSize);

    // Two-space types are exactly the ones with 12 instances.
    for (const auto& type : types)
        EXPECT_EQ (type.width == 2, type.instances == 12) << type.typeKey;
}

TEST (ModuleRegistry, UnknownTypesAndKeys)
{
    // Lookups are exact: an empty name, wrong case, an unknown name and "os", a prefix of "osc",
    // all miss.
    for (auto* type : { "", "OSC", "foo", "os" })
    {
        EXPECT_EQ (findPoolType (type), nullptr) << type;
        EXPECT_EQ (firstPoolIndex (type), -1) << type;
        EXPECT_EQ (maxInstances (type), 0) << type;
        EXPECT_EQ (instanceKey (juce::String (type), 0), "") << type;
    }
    // A width comes from the key's type prefix, whatever follows it.
    for (auto* key : { "seq99", "loopZ", "pdx" })
        EXPECT_EQ (moduleWidth (key), 2) << key;
    // "xseq" holds seq but not as a prefix and "SEQ" is upper case, so both get width 1; mmA and
    // casX are one-space types.
    for (auto* key : { "", "xseq", "SEQ", "mmA", "casX" })
        EXPECT_EQ (moduleWidth (key), 1) << key;
}

TEST (ModuleRegistry, LayoutPositionsAreDistinct)
{
    std::set<int> positions;
    int passes = 0;
    for (const auto& type : poolTypes())
        for (const auto& pass : type.layout)
        {
            positions.insert (pass.position);
            ++passes;
        }
    // Any two passes sharing a position make the set smaller than the pass count.
    EXPECT_EQ ((int) positions.size(), passes);
}

TEST (ModuleRegistry, InstanceParametersAddUpToTheHostLayout)
{
    // Every instance's share, laid end to end, holds each host parameter exactly once.
    std::set<juce::String> fromInstances;
    int count = 0;
    for (const auto& type : poolTypes())
        for (int i = 0; i < type.instances; ++i)
            for (const auto& parameter : createInstanceParameters (type, i))
            {
                EXPECT_TRUE (parameter->getParameterID().startsWith (instanceKey (type, i)));
                fromInstances.insert (parameter->getParameterID());
                ++count;
            }
    // A fixed total across all instances; adding or removing a parameter row anywhere changes it.
    EXPECT_EQ (count, 5469);

    std::set<juce::String> fromHost;
    for (const auto& parameter : createModuleParameters())
        fromHost.insert (parameter->getParameterID());
    // Equal sets show the instance shares neither miss nor add any host parameter.
    EXPECT_EQ (fromInstances, fromHost);
}

// A parameter state holding the given parameters of one instance, all but `skipped` (-1: all).
juce::AudioProcessorValueTreeState::ParameterLayout layoutWithout (const ParameterList& parameters, int skipped)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (size_t j = 0; j < parameters.size(); ++j)
        if ((int) j != skipped)
        {
            const auto& p = *parameters[j];
            // Each kept parameter is rebuilt as a float parameter with the same ID, name, range
            // and default, with the normalised default converted back to a real value, so every
            // kind of parameter reaches the module as a plain float.
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { p.getParameterID(), 1 },
                                                                     p.getName (100), p.getNormalisableRange(),
                                                                     p.convertFrom0to1 (p.getDefaultValue())));
        }
    return layout;
}

// A module binds exactly its rows: built on its instance's parameters it asks for none that is
// missing, and without any one of them it misses that one.
TEST (ModuleRegistry, EveryTypeBindsExactlyItsParameterRows)
{
    // One bus serves every module built here.
    IoBus bus;
    for (const auto& type : poolTypes())
        for (const int instance : { 0, type.instances - 1 })
        {
            const auto key = instanceKey (type, instance);
            const auto parameters = createInstanceParameters (type, instance);
            SCOPED_TRACE (key.toStdString());
            // A type with no layout rows gets no parameters, and the reverse.
            EXPECT_EQ (parameters.empty(), type.layout.empty());

            {
                // With every parameter present the counter must not move.
                test::BareState bare (layoutWithout (parameters, -1));
                const auto before = missingParameterBindings();
                const auto module = type.create ({ bare.state, bus }, key);
                ASSERT_NE (module, nullptr);
                EXPECT_EQ (missingParameterBindings(), before);
            }

            // Dropping each parameter in turn must raise the counter, so every row is really bound
            // by the module.
            for (int skipped = 0; skipped < (int) parameters.size(); ++skipped)
            {
                test::BareState bare (layoutWithout (parameters, skipped));
                const auto before = missingParameterBindings();
                const auto module = type.create ({ bare.state, bus }, key);
                EXPECT_GT (missingParameterBindings(), before) << parameters[(size_t) skipped]->getParameterID();
            }
        }
}

// The pool built from the registry alone, on the host's parameters, without a processor.
TEST (ModuleRegistry, FillsAPoolInRegistryOrder)
{
    auto parameters = createModuleParameters();
    // The host parameters are moved into the bare state's layout.
    test::BareState bare ({ std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()) });
    IoBus bus;
    ModuleGraph graph;
    ModuleIndices indices;
    ModulePointers pointers;

    const auto missingBefore = missingParameterBindings();
    // Filling the pool on the full host parameter set must leave no binding missing.
    fillModulePool (graph, { bare.state, bus }, indices, pointers);
    EXPECT_EQ (missingParameterBindings(), missingBefore);
    ASSERT_EQ (graph.getNumModules(), poolSize);

    for (const auto& type : poolTypes())
        for (int i = 0; i < type.instances; ++i)
        {
            const auto index = firstPoolIndex (type.typeKey) + i;
            // Types with KeyForm::single have no bank in ModuleIndices, so indexOf gives -1; for
            // the others instance i sits at the type's first index plus i.
            if (type.keyForm != KeyForm::single)
            {
                EXPECT_EQ (type.slots.indexOf (indices, i), index) << type.typeKey << i;
                EXPECT_EQ (graph.getModule (index)->name, instanceKey (type, i));
            }
            else
            {
                EXPECT_EQ (type.slots.indexOf (indices, i), -1) << type.typeKey;
            }
        }

    // Each type's bank in ModuleIndices holds exactly its instance count.
    for (const auto& type : poolTypes())
        EXPECT_EQ (type.slots.indexOf (indices, type.instances), -1) << type.typeKey;

    // Translator and bridge sit at the fixed slots 0 and 385.
    EXPECT_EQ (graph.getModule (0), (Module*) pointers.translator);
    EXPECT_EQ (graph.getModule (385), (Module*) pointers.bridge);
    EXPECT_EQ (graph.getModule (indices.loop[11]), (Module*) pointers.loop[11]);
    EXPECT_EQ (graph.getModule (indices.osc[0]), (Module*) pointers.osc[0]);

    // Only the tempo-driven types follow the bus's tempo ratio.
    EXPECT_EQ (pointers.env[23]->tempoRatio, &bus.tempoRatio);
    EXPECT_EQ (pointers.seq[0]->tempoRatio, &bus.tempoRatio);
    EXPECT_EQ (pointers.pen[5]->tempoRatio, &bus.tempoRatio);
    EXPECT_EQ (pointers.rot[11]->tempoRatio, &bus.tempoRatio);
}

} // namespace
