/*
 * Exercises ModuleGraph through scripted modules. Each test builds a small pool of ProbeModule,
 * LockWatcher or LevelBank instances with chosen jack kinds, wires them with cables and runs
 * blocks. It then checks the processing order, the samples that reach inputs, which modules run,
 * how prepare sizes and clears buffers, and what the cable meters hold. GraphTest owns the graph
 * and a call log that every probe appends its id to, so a test can compare the log with an
 * expected order. Meter tests keep a CableMeterReader alive, because the tests expect the graph to
 * measure cables only while some reader exists.
 */
#include "engine/CableMeterReader.h"
#include "engine/ModuleGraph.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace tulvex
{
namespace
{

// Short aliases for the three jack kinds, used in every jack list below.
constexpr auto cv = PortKind::cv;
constexpr auto audio = PortKind::audio;
constexpr auto gate = PortKind::gate;

// What a probe writes into the first n samples of every output each block.
enum class Behaviour
{
    copy,    // output j = input j (0 when it has no input j)
    pattern, // pattern[k % size]
    counter  // the number of blocks processed so far, this one included
};

// A module for graph tests: configurable jacks, a trivial process and a record of its calls.
class ProbeModule : public Module
{
public:
    // The two kind lists set how many jacks of each direction exist, and their names are numbered
    // from 1 (in1, out1, ...). The default pattern has one element, so the k % pattern.size() in
    // process has a nonzero divisor when no pattern is given.
    ProbeModule (std::vector<PortKind> inputKinds, std::vector<PortKind> outputKinds,
                 Behaviour behaviourToUse = Behaviour::copy, std::vector<float> patternToPlay = { 0.0f }) :
        Module ("probe"),
        behaviour (behaviourToUse), pattern (std::move (patternToPlay))
    {
        for (size_t i = 0; i < inputKinds.size(); ++i)
            addInput ("in" + juce::String ((int) i + 1), inputKinds[i]);
        for (size_t i = 0; i < outputKinds.size(); ++i)
            addOutput ("out" + juce::String ((int) i + 1), outputKinds[i]);
    }

    // Records what each block saw before writing any output: the call count, the block size, the
    // id in the shared log, the first input sample and the silence flag. Tests read these fields
    // afterwards instead of instrumenting the graph.
    void process (int n) override
    {
        // Incremented before the outputs are written, so the counter behaviour writes 1.0 in the
        // first block, 2.0 in the second, and so on.
        ++calls;
        lastNumSamples = n;
        // Probes built outside GraphTest::add keep a null log and leave no trace in the call
        // order.
        if (log != nullptr)
            log->push_back (id);
        // Skipped for an empty block and before prepare, when the buffers are still empty. So
        // firstInputSamples gains one entry per call with n > 0, not one per call.
        if (n > 0 && ! inputs.empty() && ! inputs[0].buffer.empty())
            firstInputSamples.push_back (inputs[0].buffer[0]);
        // Pushed on every call, empty blocks included, so silentFlags.back() always belongs to the
        // latest process call.
        silentFlags.push_back (inputsSilent);

        for (size_t j = 0; j < outputs.size(); ++j)
        {
            auto& out = outputs[j].buffer;
            // Writes no more than the buffer holds. A module prepared for fewer samples than the
            // block, as in the short-source case, fills only its own buffer and leaves the rest to
            // the graph.
            const auto count = juce::jmin (n, (int) out.size());
            for (int k = 0; k < count; ++k)
            {
                switch (behaviour)
                {
                    case Behaviour::copy:
                        // Output j mirrors input j by index. When there are more outputs than
                        // inputs, or an input buffer is shorter than k, the sample becomes 0.
                        out[(size_t) k] = j < inputs.size() && k < (int) inputs[j].buffer.size()
                                              ? inputs[j].buffer[(size_t) k]
                                              : 0.0f;
                        break;
                    // The pattern restarts at sample 0 in every block. A 4-value pattern in a
                    // block of 7 plays indices 0, 1, 2, 3, 0, 1, 2.
                    case Behaviour::pattern: out[(size_t) k] = pattern[(size_t) k % pattern.size()]; break;
                    case Behaviour::counter: out[(size_t) k] = (float) calls; break;
                }
            }
        }
    }

    Behaviour behaviour;
    std::vector<float> pattern;
    // Counts every process call, including those with n == 0.
    int calls = 0;
    // Stays -1 until the first process call.
    int lastNumSamples = -1;
    // Position in GraphTest::probes, set by add. It equals the graph index only while every module
    // enters the graph through add; it stays -1 for probes built elsewhere.
    int id = -1;
    // Points at the fixture's shared log; not owned by the probe.
    std::vector<int>* log = nullptr;
    std::vector<float> firstInputSamples; // input 0, sample 0, of every call with n > 0
    std::vector<bool> silentFlags;        // inputsSilent as each call saw it
};

using CableFields = std::array<int32_t, 5>;

// Turns a cable into a std::array so expectations can compare whole lists with ==. The stored
// colour slot is included.
CableFields fields (const Cable& c)
{
    return { c.srcModule, c.srcPort, c.dstModule, c.dstPort, c.colourSlot };
}

std::vector<CableFields> fields (const std::vector<Cable>& list)
{
    std::vector<CableFields> result;
    for (const auto& c : list)
        result.push_back (fields (c));
    return result;
}

// Returns the first n samples, clamped to the buffer length, so a check covers only the part a
// block wrote.
std::vector<float> head (const std::vector<float>& buffer, int n)
{
    return { buffer.begin(), buffer.begin() + juce::jmin (n, (int) buffer.size()) };
}

// Checks outputs first. The break after that first pass stops before inputs unless outputsOnly is
// false.
bool allZero (const Module& module, bool outputsOnly = true)
{
    for (const auto* ports : { &module.outputs, &module.inputs })
    {
        for (const auto& port : *ports)
            for (auto x : port.buffer)
                if (x != 0.0f)
                    return false;
        if (outputsOnly)
            break;
    }
    return true;
}

class GraphTest : public ::testing::Test
{
protected:
    // Returns the index that graph.addModule assigns. The probe is pushed to probes before the
    // module is moved into the graph, so the raw pointer stays usable while the graph owns the
    // module.
    int add (std::vector<PortKind> ins, std::vector<PortKind> outs, Behaviour behaviour = Behaviour::copy,
             std::vector<float> pattern = { 0.0f })
    {
        auto module = std::make_unique<ProbeModule> (std::move (ins), std::move (outs), behaviour, std::move (pattern));
        module->id = (int) probes.size();
        module->log = &log;
        probes.push_back (module.get());
        return graph.addModule (std::move (module));
    }

    // Adds count modules with portsEach cv inputs and portsEach cv outputs each.
    void addMany (int count, int portsEach = 2, Behaviour behaviour = Behaviour::copy)
    {
        for (int i = 0; i < count; ++i)
            add (std::vector<PortKind> ((size_t) portsEach, cv), std::vector<PortKind> ((size_t) portsEach, cv),
                 behaviour);
    }

    // Puts every module in rack. The order tests need this because the activity test shows that a
    // module with no cable, rack or always-active flag does not run at all.
    void rackEverything()
    {
        std::vector<int> all;
        for (int i = 0; i < graph.getNumModules(); ++i)
            all.push_back (i);
        graph.setInRack (all);
    }

    ModuleGraph graph;
    std::vector<ProbeModule*> probes;
    // Module ids in call order, accumulated across blocks; tests clear it before a block they
    // inspect.
    std::vector<int> log;
};

//==============================================================================
using ModuleGraphOrder = GraphTest;

// Checks three views of one order: computeOrder on the current cables, the stored getOrder and the
// actual call log of a processed block.
TEST_F (ModuleGraphOrder, AscendingPassesThenCyclesInIndexOrder)
{
    struct Link
    {
        int from, fromPort, to, toPort;
    };
    struct Case
    {
        const char* name;
        std::vector<Link> links;
        std::vector<int> order;
    };

    // The expected orders follow one rule. Repeated ascending passes place every unplaced module
    // whose cabled sources, other than itself, are already placed; once a pass places nothing, the
    // rest follow in index order. For 7->2->1, pass one places 0 and 3..9, pass two places 2, and
    // pass three places 1.
    const std::vector<Case> cases {
        { "no cables", {}, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "5->3->7", { { 5, 0, 3, 0 }, { 3, 0, 7, 0 } }, { 0, 1, 2, 4, 5, 6, 8, 9, 3, 7 } },
        { "loop 2<->4", { { 2, 0, 4, 0 }, { 4, 0, 2, 0 } }, { 0, 1, 3, 5, 6, 7, 8, 9, 2, 4 } },
        { "behind a loop", { { 2, 0, 4, 0 }, { 4, 0, 2, 0 }, { 4, 1, 6, 0 } }, { 0, 1, 3, 5, 7, 8, 9, 2, 4, 6 } },
        { "self cable", { { 6, 0, 6, 0 } }, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "freed by a higher index", { { 3, 0, 1, 0 } }, { 0, 2, 3, 4, 5, 6, 7, 8, 9, 1 } },
        { "two passes back", { { 7, 0, 2, 0 }, { 2, 0, 1, 0 } }, { 0, 3, 4, 5, 6, 7, 8, 9, 2, 1 } },
        { "ascending chain in one pass",
          { { 1, 0, 2, 0 }, { 2, 0, 3, 0 }, { 3, 0, 4, 0 } },
          { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 } },
        { "two cables between one pair", { { 5, 0, 3, 0 }, { 5, 1, 3, 1 } }, { 0, 1, 2, 4, 5, 6, 7, 8, 9, 3 } },
        { "last feeds first", { { 9, 0, 0, 0 } }, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 } },
    };

    // Ten modules with two cv jacks each, all in rack so every one of them runs even in the case
    // without cables.
    addMany (10);
    rackEverything();
    graph.prepare (48000.0, 8);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case starts with no cables. The cable edits alone must update the stored order,
        // because getOrder is checked without any other call.
        graph.clearCables();
        for (const auto& link : c.links)
            ASSERT_TRUE (graph.addCable ({ link.from, link.fromPort, link.to, link.toPort, -1 }));

        EXPECT_EQ (graph.computeOrder (graph.getCables()), c.order);
        EXPECT_EQ (graph.getOrder(), c.order);

        log.clear();
        graph.process (8);
        EXPECT_EQ (log, c.order);
    }
}

TEST_F (ModuleGraphOrder, FeedbackCableCarriesThePreviousBlock)
{
    // Ten copy modules with one cv jack each, with module 4 counting blocks. Nothing is racked, so
    // only the cabled pair runs.
    for (int i = 0; i < 10; ++i)
        add ({ cv }, { cv }, i == 4 ? Behaviour::counter : Behaviour::copy);
    graph.prepare (48000.0, 16);

    // With 2 and 4 feeding each other, neither pass can place them, so they follow in index order:
    // 2, then 4.
    ASSERT_TRUE (graph.addCable ({ 2, 0, 4, 0, -1 }));
    ASSERT_TRUE (graph.addCable ({ 4, 0, 2, 0, -1 }));

    for (int block = 0; block < 3; ++block)
        graph.process (16);

    // Only the two cabled modules run, copy (2) before counter (4): 2 reads 4's previous block.
    EXPECT_EQ (log, (std::vector<int> { 2, 4, 2, 4, 2, 4 }));
    // In block b, module 2 copies 4's output from block b-1 (0, 1, 2), and 4 reads what 2 has just
    // written. So both lists match; the counter ignores its input anyway.
    EXPECT_EQ (probes[2]->firstInputSamples, (std::vector<float> { 0.0f, 1.0f, 2.0f }));
    EXPECT_EQ (probes[4]->firstInputSamples, (std::vector<float> { 0.0f, 1.0f, 2.0f }));
    // After three blocks, all 16 samples of 2's input hold 4's second-block output, 2.0.
    EXPECT_EQ (head (probes[2]->inputs[0].buffer, 16), std::vector<float> (16, 2.0f));
}

TEST_F (ModuleGraphOrder, SelfCableDeliversThePreviousBlock)
{
    // Six copy modules at 0..5 and a counter at 6. The self cable is all that makes 6 active.
    addMany (6);
    add ({ cv }, { cv }, Behaviour::counter);
    graph.prepare (48000.0, 16);

    ASSERT_TRUE (graph.addCable ({ 6, 0, 6, 0, -1 }));
    // A self cable does not hold its own module back, so the order stays ascending.
    EXPECT_EQ (graph.getOrder(), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6 }));

    for (int block = 0; block < 4; ++block)
        graph.process (16);

    // The input of block b holds the module's own output from block b-1: 0 first, then 1, 2 and 3.
    EXPECT_EQ (probes[6]->firstInputSamples, (std::vector<float> { 0.0f, 1.0f, 2.0f, 3.0f }));
    EXPECT_EQ (head (probes[6]->inputs[0].buffer, 16), std::vector<float> (16, 3.0f));
    // After four blocks the output already shows 4.0 while the input still shows the previous
    // block's 3.0.
    EXPECT_EQ (head (probes[6]->outputs[0].buffer, 16), std::vector<float> (16, 4.0f));
}

//==============================================================================
using ModuleGraphCables = GraphTest;

TEST_F (ModuleGraphCables, InvalidCablesAreRefusedAndChangeNothing)
{
    add ({}, { cv, audio, gate }, Behaviour::pattern, { 1.0f }); // 0: outputs only
    add ({ cv, audio, gate }, {});                               // 1: inputs only
    add ({ cv, audio, gate }, { cv, audio, gate });              // 2

    // Slot 4 lies within 0..5, so it is stored as given. This cable is the fixed list every case
    // must leave unchanged.
    const Cable existing { 0, 0, 2, 0, 4 };
    ASSERT_TRUE (graph.addCable (existing));
    const auto before = fields (graph.getCables());
    const auto orderBefore = graph.getOrder();

    struct Case
    {
        const char* name;
        Cable cable;
        bool valid;
    };

    // Ports are indexed per direction, so a source port counts outputs and a destination port
    // counts inputs. Module 1 has no outputs, and module 0 has no inputs. Audio connects only to
    // audio, cv and gate connect to each other and to themselves, and a module may feed its own
    // input.
    const std::vector<Case> cases {
        { "negative source module", { -1, 0, 2, 0, 0 }, false },
        { "source module past the pool", { 3, 0, 2, 0, 0 }, false },
        { "negative destination module", { 0, 0, -1, 0, 0 }, false },
        { "destination module past the pool", { 0, 0, 3, 0, 0 }, false },
        { "negative source port", { 0, -1, 2, 0, 0 }, false },
        { "source port past the outputs", { 0, 3, 2, 0, 0 }, false },
        { "negative destination port", { 0, 0, 2, -1, 0 }, false },
        { "destination port past the inputs", { 0, 0, 2, 3, 0 }, false },
        { "swapped ends", { 1, 0, 0, 0, 0 }, false },
        { "input used as source", { 1, 0, 2, 0, 0 }, false },
        { "output used as destination", { 2, 0, 0, 0, 0 }, false },
        { "audio to cv", { 0, 1, 2, 0, 0 }, false },
        { "cv to audio", { 0, 0, 2, 1, 0 }, false },
        { "audio to gate", { 0, 1, 2, 2, 0 }, false },
        { "gate to audio", { 0, 2, 1, 1, 0 }, false },
        { "audio to audio", { 0, 1, 2, 1, 0 }, true },
        { "gate to cv", { 0, 2, 1, 0, 0 }, true },
        { "cv to gate", { 0, 0, 1, 2, 0 }, true },
        { "own output to own input", { 2, 1, 2, 1, 0 }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (graph.isValidCable (c.cable), c.valid);

        // Valid cables are added and removed again, so every case starts from the same list.
        // Invalid ones must fail both addCable and replaceCable.
        if (c.valid)
        {
            EXPECT_TRUE (graph.addCable (c.cable));
            EXPECT_EQ (graph.getCables().size(), before.size() + 1);
            EXPECT_TRUE (graph.removeCable (c.cable));
        }
        else
        {
            EXPECT_FALSE (graph.addCable (c.cable));
            EXPECT_FALSE (graph.replaceCable (existing, c.cable));
        }

        // Neither the cable fields nor the computed order may change in any case.
        EXPECT_EQ (fields (graph.getCables()), before);
        EXPECT_EQ (graph.getOrder(), orderBefore);
    }
}

// Two cables count as duplicates when their four ends match. The colour slot plays no part,
// including -1 and values past 5.
TEST_F (ModuleGraphCables, DuplicatesAreRefusedWhateverTheirColour)
{
    addMany (3);
    ASSERT_TRUE (graph.addCable ({ 1, 0, 2, 0, 4 }));
    ASSERT_TRUE (graph.addCable ({ 0, 1, 2, 1, 2 }));
    const auto before = fields (graph.getCables());

    for (auto colour : { 4, 0, 5, -1, 6 })
    {
        SCOPED_TRACE (colour);
        EXPECT_FALSE (graph.addCable ({ 1, 0, 2, 0, colour }));
        EXPECT_FALSE (graph.addCable ({ 0, 1, 2, 1, colour }));
        EXPECT_EQ (fields (graph.getCables()), before);
    }
}

// A whole list from outside: refused cables and repeats are dropped, the rest keep their order
// and take a colour slot, and the previous list is gone.
TEST_F (ModuleGraphCables, ReplaceCablesInstallsTheAcceptedPartOfAList)
{
    add ({}, { cv, audio }, Behaviour::pattern, { 1.0f }); // 0
    add ({ cv, audio }, { cv });                           // 1
    add ({ cv }, {});                                      // 2
    ASSERT_TRUE (graph.addCable ({ 0, 0, 2, 0, 1 }));

    // Automatic colour of 0, 1, 1, 1: 0 + 7 + 13 + 1 = 21, and 21 mod 6 = 3.
    const std::vector<Cable> list {
        { 0, 0, 1, 0, 2 },  // kept
        { 0, 1, 1, 0, 0 },  // audio into cv: refused
        { 0, 0, 1, 0, 5 },  // same ends again: skipped
        { 0, 1, 1, 1, 9 },  // kept, automatic colour
        { 1, 0, 2, 0, -1 }, // kept, automatic colour (31 + 26 = 57, 57 mod 6 = 3)
        { 4, 0, 1, 0, 0 },  // no such module: refused
    };

    // Three of the six entries are accepted. The cable 0,0,2,0 that existed before is not in the
    // list, so it is gone.
    EXPECT_EQ (graph.replaceCables (list), 3);
    // Accepted cables keep their list order. The explicit slot 2 is stored, while 9 and -1 both
    // get automatic slot 3.
    EXPECT_EQ (fields (graph.getCables()),
               (std::vector<CableFields> { { 0, 0, 1, 0, 2 }, { 0, 1, 1, 1, 3 }, { 1, 0, 2, 0, 3 } }));
    EXPECT_EQ (graph.getOrder(), (std::vector<int> { 0, 1, 2 }));

    // An empty list removes every cable and reports 0 installed.
    EXPECT_EQ (graph.replaceCables ({}), 0);
    EXPECT_TRUE (graph.getCables().empty());
}

// A given slot in 0..5 is stored unchanged. Anything else, whether negative, 6, 7 or either int32
// extreme, is replaced by the automatic slot computed from the cable's ends.
TEST_F (ModuleGraphCables, AutomaticColourIsStoredAsASlot)
{
    addMany (4);

    struct Case
    {
        int32_t given;
        int stored;
    };

    // For the cable 1, 0, 2, 0: 1 x 31 + 0 x 7 + 2 x 13 + 0 = 57, and 57 mod 6 = 3.
    const std::vector<Case> cases {
        { -1, 3 },
        { 6, 3 },
        { 7, 3 },
        { 100, 3 },
        { std::numeric_limits<int32_t>::min(), 3 },
        { std::numeric_limits<int32_t>::max(), 3 },
        { 0, 0 },
        { 2, 2 },
        { 5, 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.given);
        graph.clearCables();
        ASSERT_TRUE (graph.addCable ({ 1, 0, 2, 0, c.given }));
        const auto list = graph.getCables();
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0].colourSlot, c.stored);
        // cableColourSlot on a stored cable returns the slot already stored, because that slot is
        // always within 0..5.
        EXPECT_EQ (cableColourSlot (list[0]), c.stored);
    }

    EXPECT_EQ (cableColourSlot ({ 1, 0, 2, 0, -1 }), 3);
    EXPECT_EQ (cableColourSlot ({ 0, 1, 3, 1, 6 }), 5);  // 7 + 39 + 1 = 47
    EXPECT_EQ (cableColourSlot ({ 3, 1, 0, 0, -7 }), 4); // 93 + 7 = 100
    // A slot within 0..5 is returned as given, whatever the ends: here 1, although the ends alone
    // would give 4.
    EXPECT_EQ (cableColourSlot ({ 3, 1, 0, 0, 1 }), 1);
}

TEST_F (ModuleGraphCables, ReplaceMovesOneCableKeepingColourAndPosition)
{
    addMany (4);
    const Cable a { 0, 0, 1, 0, -1 }; // automatic: 13 mod 6 = 1
    const Cable b { 0, 1, 1, 1, 5 };
    const Cable c { 2, 0, 3, 0, -1 }; // automatic: 101 mod 6 = 5
    for (const auto& cable : { a, b, c })
        ASSERT_TRUE (graph.addCable (cable));

    const std::vector<CableFields> initial { { 0, 0, 1, 0, 1 }, { 0, 1, 1, 1, 5 }, { 2, 0, 3, 0, 5 } };
    ASSERT_EQ (fields (graph.getCables()), initial);

    struct Case
    {
        const char* name;
        Cable from, to;
        bool result;
    };

    // Moving a cable onto its own ends returns true but keeps its stored slot. Moving onto ends
    // another cable already uses, moving a cable that does not exist, or moving onto ends naming
    // module 9 all return false.
    const std::vector<Case> refusedOrNoChange {
        { "onto itself, other colour", a, { 0, 0, 1, 0, 4 }, true },
        { "onto another cable", a, { 0, 1, 1, 1, 0 }, false },
        { "onto another cable, same colour", c, { 0, 1, 1, 1, 5 }, false },
        { "missing cable", { 1, 0, 0, 0, 1 }, { 3, 0, 0, 0, 1 }, false },
        { "invalid new ends", a, { 0, 0, 9, 0, 1 }, false },
    };

    for (const auto& r : refusedOrNoChange)
    {
        SCOPED_TRACE (r.name);
        // After each case the whole list, colours included, must match the initial one.
        EXPECT_EQ (graph.replaceCable (r.from, r.to), r.result);
        EXPECT_EQ (fields (graph.getCables()), initial);
    }

    // The moved cable keeps slot 1 although its new ends alone would give 126 mod 6 = 0 and the
    // new cable asks for 4.
    EXPECT_TRUE (graph.replaceCable ({ 0, 0, 1, 0, 3 }, { 3, 1, 2, 0, 4 }));
    const auto list = graph.getCables();
    // The moved cable stays at position 0 instead of going to the end.
    EXPECT_EQ (fields (list), (std::vector<CableFields> { { 3, 1, 2, 0, 1 }, { 0, 1, 1, 1, 5 }, { 2, 0, 3, 0, 5 } }));
    EXPECT_EQ (graph.getOrder(), graph.computeOrder (list));
    // 2 and 3 now feed each other, so both are left for the index-order tail after 0 and 1. That
    // tail happens to match the ascending order.
    EXPECT_EQ (graph.getOrder(), (std::vector<int> { 0, 1, 2, 3 }));
}

TEST_F (ModuleGraphCables, RemoveClosesTheGapAndIgnoresColour)
{
    addMany (4);
    for (const Cable& cable : { Cable { 0, 0, 1, 0, 0 }, Cable { 1, 0, 2, 0, 1 }, Cable { 2, 0, 3, 0, 2 } })
        ASSERT_TRUE (graph.addCable (cable));

    // Removal matches on ends only: slot 4 still removes the cable stored with slot 1. The later
    // cable moves up into its place.
    EXPECT_TRUE (graph.removeCable ({ 1, 0, 2, 0, 4 }));
    EXPECT_EQ (fields (graph.getCables()), (std::vector<CableFields> { { 0, 0, 1, 0, 0 }, { 2, 0, 3, 0, 2 } }));

    // The same ends a second time find nothing. Reversed ends, 3 to 2, are a different cable.
    EXPECT_FALSE (graph.removeCable ({ 1, 0, 2, 0, 1 }));
    EXPECT_FALSE (graph.removeCable ({ 3, 0, 2, 0, 2 }));
    EXPECT_EQ (graph.getCables().size(), 2u);
}

//==============================================================================
using ModuleGraphProcess = GraphTest;

TEST_F (ModuleGraphProcess, InputsHoldTheSumOfTheirCablesWithNonFiniteAsZero)
{
    const auto inf = std::numeric_limits<float>::infinity();
    // Sources 0 and 1 both feed input 0 (1.5 + 2.25 = 3.75). Source 2 and source 1 share input 1,
    // and input 2 has no cable.
    add ({}, { cv }, Behaviour::pattern, { 1.5f });                                                     // 0
    add ({}, { cv }, Behaviour::pattern, { 2.25f });                                                    // 1
    add ({}, { cv }, Behaviour::pattern, { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 4.0f }); // 2
    add ({ cv, cv, cv }, { cv, cv, cv });                                                               // 3
    graph.prepare (48000.0, 16);

    for (const Cable& cable :
         { Cable { 0, 0, 3, 0, -1 }, Cable { 1, 0, 3, 0, -1 }, Cable { 2, 0, 3, 1, -1 }, Cable { 1, 0, 3, 1, -1 } })
        ASSERT_TRUE (graph.addCable (cable));

    // Stale samples past n must not survive: the whole input is cleared before summing.
    for (auto& port : probes[3]->inputs)
        std::fill (port.buffer.begin(), port.buffer.end(), 99.0f);

    // A block of 7 on 16-sample buffers, so samples 7..15 test the clearing of the inputs.
    graph.process (7);

    const auto& sink = *probes[3];
    std::vector<float> expected0 (16, 0.0f), expected1 (16, 0.0f);
    for (int k = 0; k < 7; ++k)
    {
        expected0[(size_t) k] = 3.75f;
        // Source 2 gives NaN, +inf and -inf at k % 4 = 0..2, which count as 0, leaving 2.25. At k
        // % 4 = 3 it gives 4.0, making 6.25.
        expected1[(size_t) k] = k % 4 == 3 ? 6.25f : 2.25f;
    }
    EXPECT_EQ (sink.inputs[0].buffer, expected0);
    EXPECT_EQ (sink.inputs[1].buffer, expected1);
    // The uncabled input is cleared as well, from 99 to 0 over its full length.
    EXPECT_EQ (sink.inputs[2].buffer, std::vector<float> (16, 0.0f));
    // Output 1 copies input 1, which shows the sum was in place before the module ran.
    EXPECT_EQ (head (sink.outputs[1].buffer, 7), head (expected1, 7));

    // A source shorter than the block adds only the samples it has.
    probes[0]->prepare (48000.0, 4);
    graph.process (7);
    EXPECT_EQ (head (sink.inputs[0].buffer, 8),
               (std::vector<float> { 3.75f, 3.75f, 3.75f, 3.75f, 2.25f, 2.25f, 2.25f, 0.0f }));
}

// A module may skip reading its inputs when the graph says none is fed: that must hold exactly
// when they are all 0, also in the block after its last cable went.
TEST_F (ModuleGraphProcess, InputsAreMarkedSilentOnlyWhileNoCableFeedsThem)
{
    add ({}, { cv }, Behaviour::pattern, { 2.0f }); // 0
    add ({ cv, cv }, {});                           // 1
    rackEverything();
    graph.prepare (48000.0, 8);

    const auto step = [&] {
        graph.process (8);
        // Returns the silence flag the sink saw in this block and whether all its jacks, inputs
        // included, are zero. The sink has no outputs, so only its inputs decide.
        return std::make_pair ((bool) probes[1]->silentFlags.back(), allZero (*probes[1], false));
    };

    // No cable feeds the sink: flagged silent, and its inputs are zero.
    EXPECT_EQ (step(), std::make_pair (true, true));
    ASSERT_TRUE (graph.addCable ({ 0, 0, 1, 1, -1 }));
    // Input 1 now carries 2.0, so the flag is cleared.
    EXPECT_EQ (step(), std::make_pair (false, false));
    EXPECT_EQ (step(), std::make_pair (false, false));
    ASSERT_TRUE (graph.removeCable ({ 0, 0, 1, 1, -1 }));
    // The block after removal is silent again, with the old 2.0 samples gone from the input.
    EXPECT_EQ (step(), std::make_pair (true, true));
    EXPECT_EQ (step(), std::make_pair (true, true));
}

// Every jack knows whether a cable is on it; an input whose cable moved away reads 0 from the
// next block on; an output that gains its first reader starts from silence (a module may leave
// an unread output unwritten), while one already read is left alone.
TEST_F (ModuleGraphProcess, JacksFollowTheirCablesAndAMovedCableLeavesNoTrace)
{
    add ({}, { cv, cv }, Behaviour::pattern, { 3.0f }); // 0
    add ({ cv, cv }, { cv });                           // 1
    rackEverything();
    graph.prepare (48000.0, 8);
    const std::vector<float> zeros (8, 0.0f), threes (8, 3.0f);
    auto& source = *probes[0];
    auto& sink = *probes[1];

    // Both ends of the new cable are marked patched. The other jacks are not, including the sink's
    // own output, which has no reader.
    ASSERT_TRUE (graph.addCable ({ 0, 0, 1, 0, -1 }));
    EXPECT_TRUE (source.outputs[0].patched);
    EXPECT_FALSE (source.outputs[1].patched);
    EXPECT_TRUE (sink.inputs[0].patched);
    EXPECT_FALSE (sink.inputs[1].patched);
    EXPECT_FALSE (sink.outputs[0].patched);
    graph.process (8);
    EXPECT_EQ (sink.inputs[0].buffer, threes);
    EXPECT_EQ (sink.inputs[1].buffer, zeros);

    // The move updates the patched flags of both inputs at once, before any block runs.
    ASSERT_TRUE (graph.replaceCable ({ 0, 0, 1, 0, -1 }, { 0, 0, 1, 1, -1 }));
    EXPECT_FALSE (sink.inputs[0].patched);
    EXPECT_TRUE (sink.inputs[1].patched);
    for (int block = 0; block < 2; ++block)
    {
        graph.process (8);
        // The input the cable left reads 0 from the very next block, and in the one after it too.
        EXPECT_EQ (sink.inputs[0].buffer, zeros) << block;
        EXPECT_EQ (sink.inputs[1].buffer, threes) << block;
    }

    // Output 1 has no reader yet, while output 0 already feeds input 1 through the moved cable.
    std::fill (source.outputs[1].buffer.begin(), source.outputs[1].buffer.end(), 42.0f);
    std::fill (source.outputs[0].buffer.begin(), source.outputs[0].buffer.end(), 5.0f);
    ASSERT_TRUE (graph.addCable ({ 0, 1, 1, 0, -1 }));
    ASSERT_TRUE (graph.addCable ({ 0, 0, 1, 0, -1 }));
    // Adding the first reader of output 1 clears its 42s. Output 0 keeps its 5s, because a second
    // cable from it changes nothing about its buffer.
    EXPECT_EQ (source.outputs[1].buffer, zeros);
    EXPECT_EQ (source.outputs[0].buffer, std::vector<float> (8, 5.0f));
    EXPECT_TRUE (source.outputs[1].patched);
}

// A module is expected to run when it is in rack, always active, or at either end of a cable. An
// inactive module's outputs must already be zero right after the edit, before any block, and stay
// zero.
TEST_F (ModuleGraphProcess, ActivityFollowsCablesRackAndAlwaysActive)
{
    add ({}, { cv, gate }, Behaviour::pattern, { 7.0f }); // 0
    add ({ cv }, { cv });                                 // 1
    add ({}, { cv }, Behaviour::pattern, { 3.0f });       // 2
    add ({ cv }, { cv }, Behaviour::pattern, { 5.0f });   // 3
    graph.prepare (48000.0, 8);

    struct Step
    {
        const char* name;
        std::function<void()> edit;
        std::array<bool, 4> active;
    };

    const std::vector<Step> steps {
        { "nothing patched", [] {}, { false, false, false, false } },
        { "two cables into 1",
          [&] {
              graph.addCable ({ 0, 0, 1, 0, -1 });
              graph.addCable ({ 2, 0, 1, 0, -1 });
          },
          { true, true, true, false } },
        { "second cable from 0",
          [&] {
              graph.addCable ({ 0, 1, 3, 0, -1 });
          },
          { true, true, true, true } },
        { "one of two cables from 0 removed",
          [&] {
              graph.removeCable ({ 0, 0, 1, 0, -1 });
          },
          { true, true, true, true } },
        { "last cable of 0 removed",
          [&] {
              graph.removeCable ({ 0, 1, 3, 0, -1 });
          },
          { false, true, true, false } },
        { "always active", [&] { graph.setAlwaysActive (3); }, { false, true, true, true } },
        { "always active keeps running without cables", [&] { graph.clearCables(); }, { false, false, false, true } },
        { "in rack, out-of-pool indices ignored",
          [&] {
              graph.setInRack ({ 0, 2, 99, -1 });
          },
          { true, false, true, true } },
        { "rack replaced", [&] { graph.setInRack ({ 1 }); }, { false, true, false, true } },
        { "bulk install",
          [&] {
              // setCables is the one edit here made with editLock held by the caller.
              const juce::ScopedLock edit (graph.editLock);
              graph.setCables ({ { 2, 0, 3, 0, 0 }, { 3, 0, 1, 0, 1 } });
          },
          { false, true, true, true } },
        { "rack emptied", [&] { graph.setInRack ({}); }, { false, true, true, true } },
        { "all cables gone", [&] { graph.clearCables(); }, { false, false, false, true } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Call counts before the edit let each step check that active modules run exactly once per
        // block.
        std::array<int, 4> callsBefore {};
        for (int m = 0; m < 4; ++m)
            callsBefore[(size_t) m] = probes[(size_t) m]->calls;

        step.edit();

        for (int m = 0; m < 4; ++m)
        {
            SCOPED_TRACE (m);
            EXPECT_EQ (graph.isActive (m), step.active[(size_t) m]);
            if (! step.active[(size_t) m])
            {
                EXPECT_TRUE (allZero (*probes[(size_t) m]));
            }
        }
        // After every kind of edit, the stored order equals a fresh computation from the current
        // cables.
        EXPECT_EQ (graph.getOrder(), graph.computeOrder (graph.getCables()));

        graph.process (8);

        for (int m = 0; m < 4; ++m)
        {
            SCOPED_TRACE (m);
            EXPECT_EQ (probes[(size_t) m]->calls - callsBefore[(size_t) m], step.active[(size_t) m] ? 1 : 0);
            if (! step.active[(size_t) m])
            {
                EXPECT_TRUE (allZero (*probes[(size_t) m]));
            }
        }
    }

    // The final state: module 3 stayed always active through every edit, and the empty setInRack
    // left module 1 out of the rack.
    EXPECT_TRUE (graph.isAlwaysActive (3));
    EXPECT_FALSE (graph.isAlwaysActive (0));
    EXPECT_FALSE (graph.isInRack (1));
}

TEST_F (ModuleGraphProcess, RackFlagsAreKeptSeparately)
{
    addMany (5);
    // Indices 5 and -2 lie outside the pool of five and are ignored.
    graph.setInRack ({ 1, 3, 5, -2 });
    graph.setAlwaysActive (4);

    const std::array<bool, 5> inRack { false, true, false, true, false };
    const std::array<bool, 5> always { false, false, false, false, true };
    for (int m = 0; m < 5; ++m)
    {
        SCOPED_TRACE (m);
        EXPECT_EQ (graph.isInRack (m), inRack[(size_t) m]);
        EXPECT_EQ (graph.isAlwaysActive (m), always[(size_t) m]);
        // With no cables, activity is just the two flags combined.
        EXPECT_EQ (graph.isActive (m), inRack[(size_t) m] || always[(size_t) m]);
    }
    // Indices outside the pool report false instead of failing.
    EXPECT_FALSE (graph.isInRack (5));
    EXPECT_FALSE (graph.isActive (-1));
}

TEST_F (ModuleGraphProcess, EmptyPassRunsModulesAndMeasuresNothing)
{
    add ({}, { cv }, Behaviour::pattern, { 2.0f });
    add ({ cv }, { cv });
    ASSERT_TRUE (graph.addCable ({ 0, 0, 1, 0, -1 }));
    // A live reader, so anything that gets measured would show on the meter.
    const CableMeterReader reader (graph);

    // Before any prepare the buffers are empty and the host asks for nothing.
    graph.process (0);
    for (auto* probe : probes)
    {
        EXPECT_EQ (probe->calls, 1);
        EXPECT_EQ (probe->lastNumSamples, 0);
        EXPECT_TRUE (probe->outputs[0].buffer.empty());
    }
    EXPECT_EQ (graph.getMeter (0).sourcePeak.load(), 0.0f);

    graph.prepare (48000.0, 32);
    graph.process (32);
    const auto& meter = graph.getMeter (0);
    ASSERT_EQ (meter.sourceLast.load(), 2.0f);

    // A changed pattern and 1s in the sink's input would show if the empty pass processed any
    // samples.
    probes[0]->pattern = { -9.0f };
    probes[1]->inputs[0].buffer.assign (32, 1.0f);
    // Three calls for module 0: the first empty pass, the 32-sample block and this second empty
    // pass.
    graph.process (0);

    EXPECT_EQ (probes[0]->calls, 3);
    EXPECT_EQ (probes[1]->lastNumSamples, 0);
    // Even an empty block clears the sink's whole input, all 32 samples.
    EXPECT_EQ (probes[1]->inputs[0].buffer, std::vector<float> (32, 0.0f));
    // The meter keeps the values from the 32-sample block: sourceLast stays 2.0 rather than taking
    // -9.0.
    EXPECT_EQ (meter.sourceLast.load(), 2.0f);
    EXPECT_EQ (meter.sourcePeak.load(), 2.0f);
    EXPECT_EQ (meter.destLast.load(), 2.0f);
    EXPECT_EQ (meter.sourceSnapshot[63].load(), 2.0f);
    EXPECT_EQ (meter.destSnapshot[0].load(), 2.0f);
}

//==============================================================================
using ModuleGraphPrepare = GraphTest;

TEST_F (ModuleGraphPrepare, BuffersAreSizedZeroedAndShrunk)
{
    ProbeModule module ({ cv, audio }, { gate, cv, audio });
    // Before any prepare, the module reports 44100 and owns empty buffers.
    EXPECT_EQ (module.sampleRate, 44100.0);
    EXPECT_TRUE (allZero (module, false));
    for (const auto* ports : { &module.inputs, &module.outputs })
        for (const auto& port : *ports)
            EXPECT_TRUE (port.buffer.empty());

    struct Case
    {
        double rate;
        int size;
    };

    // The sizes shrink as well as grow (128, then 1). Filling with 1.0 before each prepare shows
    // that every buffer is resized and zeroed, not just extended.
    for (const auto& c : { Case { 48000.0, 64 }, Case { 96000.0, 16 }, Case { 44100.0, 128 }, Case { 192000.0, 1 } })
    {
        SCOPED_TRACE (c.size);
        for (auto* ports : { &module.inputs, &module.outputs })
            for (auto& port : *ports)
                std::fill (port.buffer.begin(), port.buffer.end(), 1.0f);

        module.prepare (c.rate, c.size);

        EXPECT_EQ (module.sampleRate, c.rate);
        for (const auto* ports : { &module.inputs, &module.outputs })
            for (const auto& port : *ports)
                EXPECT_EQ (port.buffer, std::vector<float> ((size_t) c.size, 0.0f));
    }

    // prepare leaves the jack kinds as constructed.
    EXPECT_EQ (module.inputs[1].kind, audio);
    EXPECT_EQ (module.outputs[0].kind, gate);
}

TEST_F (ModuleGraphPrepare, GraphPreparesEveryModule)
{
    // Three modules with two cv jacks each, plus one with audio in and gate out. Every buffer must
    // take the block size of 24.
    addMany (3, 2);
    add ({ audio }, { gate });
    graph.prepare (96000.0, 24);

    for (auto* probe : probes)
    {
        EXPECT_EQ (probe->sampleRate, 96000.0);
        for (const auto* ports : { &probe->inputs, &probe->outputs })
            for (const auto& port : *ports)
                EXPECT_EQ (port.buffer.size(), 24u);
    }
}

// A module that notes, at every prepare, whether the graph's audio lock was held meanwhile.
class LockWatcher : public Module
{
public:
    explicit LockWatcher (ModuleGraph& g) : Module ("watcher"), graph (g) { addOutput ("out", cv); }

    // Chains to Module::prepare so buffers and rate are set as usual. A failed tryEnter counts as
    // a prepare that ran while audioLock was held; a successful one releases the lock at once.
    void prepare (double rate, int maxBlockSize) override
    {
        Module::prepare (rate, maxBlockSize);
        ++prepares;
        if (graph.audioLock.tryEnter())
            graph.audioLock.exit();
        else
            ++preparesUnderAudioLock;
    }

    // Writes 1.0 to the block, so a watcher that ran shows 1s and one prepared afterwards shows
    // 0s.
    void process (int n) override { std::fill_n (outputs[0].buffer.begin(), n, 1.0f); }

    ModuleGraph& graph;
    int prepares = 0, preparesUnderAudioLock = 0;
};

TEST_F (ModuleGraphPrepare, ResetIdleModulesPreparesOnlyInactiveOnesOutsideTheAudioLock)
{
    std::vector<LockWatcher*> watchers;
    for (int i = 0; i < 4; ++i)
    {
        auto watcher = std::make_unique<LockWatcher> (graph);
        watchers.push_back (watcher.get());
        graph.addModule (std::move (watcher));
    }
    // Graph index 4, although its probe id is 0, since the watchers were added directly.
    add ({ cv }, {}); // 4: takes module 0's output

    // Nothing to reset before the first prepare.
    EXPECT_EQ (graph.resetIdleModules(), 0);
    EXPECT_EQ (watchers[0]->prepares, 0);

    graph.prepare (48000.0, 32);
    for (auto* watcher : watchers)
        EXPECT_EQ (watcher->preparesUnderAudioLock, 1);
    // graph.prepare prepared all five modules with the audio lock held, and the graph counts them:
    // four watchers plus the probe.
    EXPECT_EQ (graph.getPreparesUnderAudioLock(), 5);

    // Watcher 0 becomes active through the cable, 1 through the flag and 2 through the rack, which
    // leaves 3 idle.
    ASSERT_TRUE (graph.addCable ({ 0, 0, 4, 0, -1 }));
    graph.setAlwaysActive (1);
    graph.process (32);
    graph.setInRack ({ 2 });
    graph.process (32);

    // Module 3 is the only idle one.
    EXPECT_EQ (graph.resetIdleModules(), 1);
    EXPECT_EQ (graph.getPreparesUnderAudioLock(), 5);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (watchers[(size_t) i]->prepares, 1) << i;
    EXPECT_EQ (watchers[3]->prepares, 2);
    EXPECT_EQ (watchers[3]->preparesUnderAudioLock, 1);
    EXPECT_EQ (watchers[3]->sampleRate, 48000.0);
    // The reset watcher is cleared at the last prepare's rate and size, while active watcher 0
    // keeps its processed 1s.
    EXPECT_EQ (watchers[3]->outputs[0].buffer, std::vector<float> (32, 0.0f));
    EXPECT_EQ (watchers[0]->outputs[0].buffer, std::vector<float> (32, 1.0f));
}

//==============================================================================
// The meters are read here, as the editor would.
class ModuleGraphMeters : public GraphTest
{
protected:
    // Living as long as the fixture, this reader keeps measurement on for every test in the group.
    const CableMeterReader reader { graph };
};

TEST_F (ModuleGraphMeters, LevelsAndSnapshotsOfSourceAndDestination)
{
    // Source 0 plays a ramp from -6 V upward, source 1 a constant 0.5 V, both into module 2.
    std::vector<float> ramp;
    // A ramp from -6.0 at k = 0 up to 6.7 at k = 127, in steps of 0.1, so the peak depends on how
    // many samples a block has.
    for (int k = 0; k < 128; ++k)
        ramp.push_back ((float) (k - 60) * 0.1f);
    add ({}, { cv }, Behaviour::pattern, ramp);
    add ({}, { cv }, Behaviour::pattern, { 0.5f });
    add ({ cv }, { cv });
    graph.prepare (48000.0, 128);
    ASSERT_TRUE (graph.addCable ({ 0, 0, 2, 0, -1 }));
    ASSERT_TRUE (graph.addCable ({ 1, 0, 2, 0, -1 }));

    // Block sizes from 1 to the full 128 show that each block's measurements cover only its own
    // first n samples. For n = 1 the source peak is |ramp[0]| = 6.
    for (int n : { 100, 10, 64, 128, 1 })
    {
        SCOPED_TRACE (n);
        graph.process (n);

        std::vector<float> dest;
        float rampPeak = 0.0f, destPeak = 0.0f;
        for (int k = 0; k < n; ++k)
        {
            dest.push_back (ramp[(size_t) k] + 0.5f);
            rampPeak = std::max (rampPeak, std::abs (ramp[(size_t) k]));
            destPeak = std::max (destPeak, std::abs (dest.back()));
        }

        const auto& m0 = graph.getMeter (0);
        const auto& m1 = graph.getMeter (1);
        // Peaks are maximum absolute values, so the negative start of the ramp counts.
        EXPECT_FLOAT_EQ (m0.sourcePeak.load(), rampPeak);
        EXPECT_FLOAT_EQ (m0.sourceLast.load(), ramp[(size_t) n - 1]);
        EXPECT_FLOAT_EQ (m1.sourcePeak.load(), 0.5f);
        EXPECT_FLOAT_EQ (m1.sourceLast.load(), 0.5f);

        // Both cables end on the same input, so both meters report the summed destination signal.
        for (const auto* meter : { &m0, &m1 })
        {
            EXPECT_FLOAT_EQ (meter->destPeak.load(), destPeak);
            EXPECT_FLOAT_EQ (meter->destLast.load(), dest.back());
        }

        for (int j = 0; j < CableMeter::snapshotPoints; ++j)
        {
            SCOPED_TRACE (j);
            // Snapshot point j takes sample j * n / snapshotPoints, with integer division. For n =
            // 1 every point shows sample 0.
            const auto index = (size_t) (j * n / CableMeter::snapshotPoints);
            EXPECT_FLOAT_EQ (m0.sourceSnapshot[(size_t) j].load(), ramp[index]);
            EXPECT_FLOAT_EQ (m0.destSnapshot[(size_t) j].load(), dest[index]);
            EXPECT_FLOAT_EQ (m1.sourceSnapshot[(size_t) j].load(), 0.5f);
            EXPECT_FLOAT_EQ (m1.destSnapshot[(size_t) j].load(), dest[index]);
        }
    }
}

TEST_F (ModuleGraphMeters, GateEdgesCountRisingCrossingsOnGateCablesOnly)
{
    struct Case
    {
        const char* name;
        PortKind sourceKind;
        std::vector<std::vector<float>> blocks;
        std::vector<int32_t> countAfterEachBlock;
    };

    // An edge is a step from below 5 V to 5 V or more on a gate cable. The previous sample carries
    // over between blocks, and before the first block it counts as 0, which is why a gate held
    // high counts once. The counter keeps growing across blocks, and cv cables count nothing.
    const std::vector<Case> cases {
        { "gate 0,10,0,10", gate, { { 0, 10, 0, 10 } }, { 2 } },
        { "cv 0,10,0,10", cv, { { 0, 10, 0, 10 } }, { 0 } },
        { "counter grows", gate, { { 0, 10, 0, 10 }, { 0, 10, 0, 10 } }, { 2, 4 } },
        { "held high", gate, { { 10, 10, 10, 10 }, { 10, 10, 10, 10 } }, { 1, 1 } },
        { "exactly 5 V crosses", gate, { { 0, 0, 0, 5 }, { 5, 4.9f, 5, 5.1f } }, { 1, 2 } },
        { "just below 5 V", gate, { { 0, 4.99f, 0, 4.99f } }, { 0 } },
        { "edge across the block boundary", gate, { { 0, 0, 0, 10 }, { 0, 0, 0, 0 }, { 10, 0, 0, 0 } }, { 1, 1, 2 } },
        { "bipolar", gate, { { -10, 10, -10, 10 } }, { 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh graph per case, so the counter and the remembered last sample start anew.
        ModuleGraph localGraph;
        auto source = std::make_unique<ProbeModule> (std::vector<PortKind> {}, std::vector<PortKind> { c.sourceKind },
                                                     Behaviour::pattern);
        auto* sourceProbe = source.get();
        localGraph.addModule (std::move (source));
        localGraph.addModule (std::make_unique<ProbeModule> (std::vector<PortKind> { cv }, std::vector<PortKind> {}));
        localGraph.prepare (48000.0, 4);
        ASSERT_TRUE (localGraph.addCable ({ 0, 0, 1, 0, -1 }));
        const CableMeterReader localReader (localGraph);

        for (size_t b = 0; b < c.blocks.size(); ++b)
        {
            sourceProbe->pattern = c.blocks[b];
            localGraph.process (4);
            EXPECT_EQ (localGraph.getMeter (0).gateEdges.load(), c.countAfterEachBlock[b]) << "block " << b;
        }
    }
}

TEST_F (ModuleGraphMeters, RoughnessIsMovementRelativeToSize)
{
    struct Case
    {
        const char* name;
        std::vector<float> pattern;
        float firstBlock, secondBlock;
    };

    // Blocks of 512; the first block also counts the step up from 0 at its first sample.
    const std::vector<Case> cases {
        { "constant", { 1.0f }, 1.5f / 512.0f, 0.0f },
        { "alternating +1/-1", { 1.0f, -1.0f }, 1.0f, 1.0f },
        { "silence", { 0.0f }, 0.0f, 0.0f },
        { "small wobble", { 1.01f, 0.99f }, (1.01f + 511 * 0.02f) * 1.5f / 512.0f, 0.03f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ModuleGraph localGraph;
        localGraph.addModule (std::make_unique<ProbeModule> (std::vector<PortKind> {}, std::vector<PortKind> { cv },
                                                             Behaviour::pattern, c.pattern));
        localGraph.addModule (std::make_unique<ProbeModule> (std::vector<PortKind> { cv }, std::vector<PortKind> {}));
        localGraph.prepare (48000.0, 512);
        ASSERT_TRUE (localGraph.addCable ({ 0, 0, 1, 0, -1 }));
        const CableMeterReader localReader (localGraph);

        // Two blocks, because only the first one includes the step up from 0 at sample 0.
        localGraph.process (512);
        EXPECT_NEAR (localGraph.getMeter (0).roughness.load(), c.firstBlock, 1.0e-4f);
        localGraph.process (512);
        EXPECT_NEAR (localGraph.getMeter (0).roughness.load(), c.secondBlock, 1.0e-4f);
    }
}

// Writes a distinct constant level to each of its 16 outputs: firstLevel, firstLevel + 1, ...
class LevelBank : public Module
{
public:
    // The output count; the test multiplies it by 12 banks to reach the metered limit.
    static constexpr int size = 16;

    explicit LevelBank (int first) : Module ("levels"), firstLevel (first)
    {
        for (int j = 0; j < size; ++j)
            addOutput ("out" + juce::String (j + 1), cv);
    }

    // Fills all n samples of each output with its level. Output j of a bank built with first
    // carries first + j.
    void process (int n) override
    {
        for (size_t j = 0; j < outputs.size(); ++j)
            std::fill (outputs[j].buffer.begin(), outputs[j].buffer.begin() + n, (float) (firstLevel + (int) j));
    }

    int firstLevel;
};

TEST_F (ModuleGraphMeters, OnlyTheFirst192PositionsAreMetered)
{
    // Banks 0..11 give cables 0..191 the levels 1..192, into sinks 12..23; cable 192 carries
    // 1000 V from module 24 into module 25.
    constexpr int bank = LevelBank::size;
    for (int m = 0; m < 12; ++m)
        graph.addModule (std::make_unique<LevelBank> (1 + m * bank));
    for (int m = 0; m < 12; ++m)
        graph.addModule (
            std::make_unique<ProbeModule> (std::vector<PortKind> ((size_t) bank, cv), std::vector<PortKind> {}));
    graph.addModule (std::make_unique<ProbeModule> (std::vector<PortKind> {}, std::vector<PortKind> { cv },
                                                    Behaviour::pattern, std::vector<float> { 1000.0f }));
    auto lastSink = std::make_unique<ProbeModule> (std::vector<PortKind> { cv }, std::vector<PortKind> {});
    auto* lastSinkProbe = lastSink.get();
    graph.addModule (std::move (lastSink));
    graph.prepare (48000.0, 32);

    // Cable i runs from bank i / 16, output i % 16, to sink 12 + i / 16, input i % 16, and carries
    // level i + 1.
    for (int i = 0; i < ModuleGraph::maxMeteredCables; ++i)
        ASSERT_TRUE (graph.addCable ({ i / bank, i % bank, 12 + i / bank, i % bank, -1 }));
    // This 193rd cable lies one past the metered positions.
    ASSERT_TRUE (graph.addCable ({ 24, 0, 25, 0, -1 }));
    ASSERT_EQ (graph.getCables().size(), 193u);

    graph.process (32);

    for (int i = 0; i < ModuleGraph::maxMeteredCables; ++i)
        ASSERT_EQ (graph.getMeter (i).sourceLast.load(), (float) (i + 1)) << i;
    // The unmetered cable still carries its signal.
    ASSERT_FALSE (lastSinkProbe->firstInputSamples.empty());
    EXPECT_EQ (lastSinkProbe->firstInputSamples.back(), 1000.0f);

    // Removing cable 0 moves every later cable up one position. The 1000 V cable becomes position
    // 191, and the cable with level 2 becomes position 0.
    ASSERT_TRUE (graph.removeCable ({ 0, 0, 12, 0, -1 }));
    // The edit itself updates no meter, so position 191 still shows the level 192 from the last
    // block.
    EXPECT_EQ (graph.getMeter (191).sourceLast.load(), 192.0f); // nothing measured until the next block

    graph.process (32);
    EXPECT_EQ (graph.getMeter (191).sourceLast.load(), 1000.0f);
    EXPECT_EQ (graph.getMeter (191).sourcePeak.load(), 1000.0f);
    EXPECT_EQ (graph.getMeter (191).destLast.load(), 1000.0f);
    // Position 190 now meters the cable that used to be 191, which carries level 192.
    EXPECT_EQ (graph.getMeter (190).sourceLast.load(), 192.0f);
    EXPECT_EQ (graph.getMeter (0).sourceLast.load(), 2.0f);
}

// Every meter field of position 0, with the gate-edge counter as read.
struct MeterFields
{
    // Plain copies of the atomic meter fields, so two meters can be compared with == and arrays
    // compared whole.
    float sourcePeak, sourceLast, destPeak, destLast, roughness;
    int32_t gateEdges;
    std::array<float, CableMeter::snapshotPoints> sourceSnapshot, destSnapshot;

    explicit MeterFields (const CableMeter& m) :
        sourcePeak (m.sourcePeak.load()), sourceLast (m.sourceLast.load()), destPeak (m.destPeak.load()),
        destLast (m.destLast.load()), roughness (m.roughness.load()), gateEdges (m.gateEdges.load())
    {
        for (size_t j = 0; j < sourceSnapshot.size(); ++j)
        {
            sourceSnapshot[j] = m.sourceSnapshot[j].load();
            destSnapshot[j] = m.destSnapshot[j].load();
        }
    }

    // Leaves out gateEdges because the counter accumulates; callers compare its change separately.
    void expectSameApartFromEdges (const MeterFields& o) const
    {
        EXPECT_EQ (sourcePeak, o.sourcePeak);
        EXPECT_EQ (sourceLast, o.sourceLast);
        EXPECT_EQ (destPeak, o.destPeak);
        EXPECT_EQ (destLast, o.destLast);
        EXPECT_EQ (roughness, o.roughness);
        EXPECT_EQ (sourceSnapshot, o.sourceSnapshot);
        EXPECT_EQ (destSnapshot, o.destSnapshot);
    }
};

TEST_F (ModuleGraphProcess, MetersAreMeasuredOnlyWhileSomeoneReadsThem)
{
    // Two identical graphs, a gate source into a sink: `watched` has a reader throughout, `graph`
    // only for blocks 2 to 4. Each block is 4 samples of the pattern below, so the edge
    // at a block's first sample depends on the previous block's last sample.
    const std::vector<std::vector<float>> blocks {
        { 0, 10, 0, 10 },  { 10, 0, 0, 10 }, { 10, 0, 10, 10 }, { 10, 3, 0, 0 },
        { 10, 0, 10, -2 }, { 0, 10, 0, 10 }, { 0, 10, 0, 10 },
    };
    // Sets up the same source-to-sink gate graph in either ModuleGraph and returns the source
    // probe, so the test can set its pattern for each block.
    const auto build = [] (ModuleGraph& g) {
        auto source = std::make_unique<ProbeModule> (std::vector<PortKind> {}, std::vector<PortKind> { gate },
                                                     Behaviour::pattern);
        auto* probe = source.get();
        g.addModule (std::move (source));
        g.addModule (std::make_unique<ProbeModule> (std::vector<PortKind> { gate }, std::vector<PortKind> {}));
        g.prepare (48000.0, 4);
        g.addCable ({ 0, 0, 1, 0, -1 });
        return probe;
    };

    ModuleGraph watched;
    const CableMeterReader alwaysReading (watched);
    auto* watchedSource = build (watched);
    auto* source = build (graph);
    // No reader exists yet, so the graph reports none.
    EXPECT_FALSE (graph.hasMeterReader());

    std::unique_ptr<CableMeterReader> first, second;
    int32_t watchedEdgesBefore = 0;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SCOPED_TRACE ("block " + std::to_string (b));
        // From block 2 to block 4 at least one of the two readers is alive. Destroying only the
        // first at block 4 must keep measurement going.
        if (b == 2)
            first = std::make_unique<CableMeterReader> (graph);
        if (b == 3)
            second = std::make_unique<CableMeterReader> (graph);
        if (b == 4)
            first.reset(); // one reader is still left
        if (b == 5)
            second.reset();

        const MeterFields before (graph.getMeter (0));
        watchedSource->pattern = source->pattern = blocks[b];
        watched.process (4);
        graph.process (4);
        const MeterFields after (graph.getMeter (0)), reference (watched.getMeter (0));
        // The number of edges the reference counted in this block alone.
        const auto watchedEdges = reference.gateEdges - watchedEdgesBefore;
        watchedEdgesBefore = reference.gateEdges;

        if (b >= 2 && b <= 4)
        {
            // Measured exactly as the always-read graph; the counter moves by the same step from
            // where it stood.
            after.expectSameApartFromEdges (reference);
            // The counter continues from its old value. The step matches the reference even at
            // block 2, whose first sample depends on block 1, which was not measured.
            EXPECT_EQ (after.gateEdges - before.gateEdges, watchedEdges);
        }
        else
        {
            // Nothing measured: every field stays as it was (all 0 before the first reader).
            after.expectSameApartFromEdges (before);
            EXPECT_EQ (after.gateEdges, before.gateEdges);
            // Before any reader every field is still 0. After the last reader goes, the reference
            // keeps measuring new patterns while this graph's snapshot stays frozen, so the two
            // differ.
            if (b < 2)
                EXPECT_EQ (after.sourcePeak, 0.0f);
            else
                EXPECT_NE (reference.sourceSnapshot, after.sourceSnapshot);
        }
    }

    // The reference saw 2 + 1 + 1 + 0 + 2 + 2 + 2 edges; the read blocks contributed 1 + 0 + 2
    // (block 2 starts high after block 1 ended high: no edge at its first sample).
    EXPECT_EQ (watched.getMeter (0).gateEdges.load(), 10);
    EXPECT_EQ (graph.getMeter (0).gateEdges.load(), 3);
    // Destroying the last reader turns measurement off again.
    EXPECT_FALSE (graph.hasMeterReader());
}

} // namespace
} // namespace tulvex
