/*
 * Checks the module pool that one shared TulvexProcessor builds: its size, the two-way mapping
 * between instance keys and pool indices, the static key makers and widths, and the typed pointers
 * and indices it keeps into the graph. One processor is created for the whole suite and deleted
 * after it, so every test reads the same state and none may change it. The expected keys and
 * indices are written out by hand, so they check the registry against fixed values instead of
 * repeating its logic.
 */
#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "modules/FlightComputer.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"

#include <gtest/gtest.h>

namespace
{
class ModulePool : public ::testing::Test
{
protected:
    // Building the processor fills the whole pool, so it is done once per suite; a test that
    // changed the pool would affect every later test.
    static void SetUpTestSuite() { processor = new TulvexProcessor(); }
    static void TearDownTestSuite()
    {
        delete processor;
        // Reset so no dangling pointer stays in the static after the suite.
        processor = nullptr;
    }
    static inline TulvexProcessor* processor = nullptr;
};

TEST_F (ModulePool, FirstAndLastKeyOfEveryType)
{
    struct Case
    {
        const char* first;
        int firstIndex;
        const char* last;
        int lastIndex;
    };
    // Each row gives a type's first and last key with their pool indices. A type's block starts
    // one past the previous one's last, e.g. osc ends at 24 so env starts at 25. The
    // single-instance types midi and out have the same key at both ends.
    const Case cases[] = {
        { "midi", 0, "midi", 0 },     { "osc1", 1, "osc24", 24 },   { "envA", 25, "envX", 48 },
        { "lpgA", 49, "lpgX", 72 },   { "dlyA", 73, "dlyX", 96 },   { "revA", 97, "revX", 120 },
        { "souA", 121, "souX", 144 }, { "seq", 145, "seq12", 156 }, { "kbd", 157, "kbd12", 168 },
        { "mixA", 169, "mixX", 192 }, { "rtrA", 193, "rtrL", 204 }, { "loopA", 205, "loopL", 216 },
        { "twsA", 217, "twsX", 240 }, { "shfA", 241, "shfX", 264 }, { "fltA", 265, "fltX", 288 },
        { "penA", 289, "penX", 312 }, { "mmA", 313, "mmX", 336 },   { "prgA", 337, "prgX", 360 },
        { "rotA", 361, "rotL", 372 }, { "spcA", 373, "spcL", 384 }, { "out", 385, "out", 385 },
        { "atlA", 386, "atlX", 409 }, { "pdxA", 410, "pdxL", 421 }, { "casA", 422, "casX", 445 },
    };

    EXPECT_EQ (processor->graph.getNumModules(), tulvex::poolSize);
    for (const auto& c : cases)
    {
        EXPECT_EQ (processor->moduleIndexForKey (c.first), c.firstIndex) << c.first;
        EXPECT_EQ (processor->moduleIndexForKey (c.last), c.lastIndex) << c.last;
        EXPECT_EQ (processor->moduleKeyForIndex (c.firstIndex), c.first);
        EXPECT_EQ (processor->moduleKeyForIndex (c.lastIndex), c.last);
    }
    // Sequencers number from the second instance: the first is plain "seq" at 145, the second
    // "seq2" at 146.
    EXPECT_EQ (processor->moduleIndexForKey ("seq2"), 146);
    // Slot 0 (key "midi") holds a module named translator and slot 385 (key "out") one named
    // bridge, while seq2's module name is its key.
    EXPECT_EQ (processor->graph.getModule (0)->name, "translator");
    EXPECT_EQ (processor->graph.getModule (385)->name, "bridge");
    EXPECT_EQ (processor->graph.getModule (146)->name, "seq2");
}

TEST_F (ModulePool, KeyTablesHoldEveryRegistryInstance)
{
    int index = 0;
    // The running index follows the registry order, so keys must fill the pool in that order with
    // no gaps.
    for (const auto& type : tulvex::poolTypes())
        for (int i = 0; i < type.instances; ++i, ++index)
        {
            const auto key = tulvex::instanceKey (type, i);
            EXPECT_EQ (processor->moduleIndexForKey (key), index) << key;
            EXPECT_EQ (processor->moduleKeyForIndex (index), key);
        }
    EXPECT_EQ (index, tulvex::poolSize);
    // One map entry per instance means no two instances share a key.
    EXPECT_EQ ((int) processor->moduleIndexByKey.size(), tulvex::poolSize);
}

TEST_F (ModulePool, UnknownKeysAndIndices)
{
    // Covers an off-by-one number, the skipped "seq1", wrong case, the empty key and a letter one
    // past X; each must miss with -1.
    for (auto* key : { "osc0", "seq1", "OSC1", "", "kbd13", "envY" })
        EXPECT_EQ (processor->moduleIndexForKey (key), -1) << key;
    // 446 is one past the last index; a miss gives an empty key.
    for (auto index : { -1, 446, 10000 })
        EXPECT_EQ (processor->moduleKeyForIndex (index), "") << index;
}

TEST_F (ModulePool, KeyMakersAndWidths)
{
    EXPECT_EQ (TulvexProcessor::seqKey (0), "seq");
    EXPECT_EQ (TulvexProcessor::seqKey (1), "seq2");
    EXPECT_EQ (TulvexProcessor::kbdKey (11), "kbd12");
    // Instance 23 is the 24th unit, so it gets X.
    EXPECT_EQ (TulvexProcessor::unitLetter (23), "X");
    EXPECT_EQ (TulvexProcessor::envKey (0), "envA");
    EXPECT_EQ (TulvexProcessor::loopKey (11), "loopL");

    // Bare "seq" and "kbd" are two spaces wide too, since the width follows the type; unknown and
    // empty keys fall back to 1.
    for (auto* key : { "seq", "seq12", "rotA", "spcL", "rtrB", "loopC", "pdxA", "kbd" })
        EXPECT_EQ (TulvexProcessor::moduleWidth (key), 2) << key;
    for (auto* key : { "osc3", "out", "midi", "prgA", "" })
        EXPECT_EQ (TulvexProcessor::moduleWidth (key), 1) << key;
}

TEST_F (ModulePool, PointersIndicesAndAlwaysActiveModules)
{
    const auto& ix = processor->moduleIndices;
    const auto& px = processor->modulePointers;
    // Each typed pointer must be the same object the graph holds at the recorded index.
    EXPECT_EQ (processor->graph.getModule (processor->translatorIndex), px.translator);
    EXPECT_EQ (processor->graph.getModule (processor->bridgeIndex), (tulvex::Module*) px.bridge);
    EXPECT_EQ (processor->graph.getModule (ix.seq[11]), (tulvex::Module*) px.seq[11]);
    EXPECT_EQ (processor->graph.getModule (ix.env[3]), (tulvex::Module*) px.env[3]);

    // Tempo-driven types follow the bus's tempo ratio.
    EXPECT_EQ (px.env[0]->tempoRatio, &processor->ioBus.tempoRatio);

    // Every Flight Computer, the Translator and the Bridge run with an empty rack and no cables.
    for (auto index : ix.prg)
        EXPECT_TRUE (processor->graph.isAlwaysActive (index));
    EXPECT_TRUE (processor->graph.isAlwaysActive (processor->translatorIndex));
    EXPECT_TRUE (processor->graph.isAlwaysActive (processor->bridgeIndex));
    EXPECT_FALSE (processor->graph.isAlwaysActive (ix.osc[0]));
    EXPECT_NE (processor->morpher, nullptr);
}

} // namespace
