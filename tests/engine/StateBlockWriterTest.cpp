/*
 * Compares tulvex::writeStateBlock, which writes a ValueTree straight into a host state block,
 * byte for byte with JUCE's copyXmlToBinary of the same tree's XML. The first test builds a tree
 * with every kind of property, number edge cases and nesting. The second saves a busy processor
 * and checks that the saved block also reads back to the same bytes.
 */
#include "engine/StateBlockWriter.h"
#include "engine/TulvexProcessor.h"
#include "modules/MemoryCore.h"

#include <gtest/gtest.h>
#include <limits>

namespace
{
// The reference: the tree's XML written by JUCE's own host-state helper.
juce::MemoryBlock juceBlock (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
    return block;
}

// Output of the writer under test, for comparison with juceBlock.
juce::MemoryBlock writtenBlock (const juce::ValueTree& tree)
{
    juce::MemoryBlock block;
    block.fillWith (0x55);
    tulvex::writeStateBlock (tree, block);
    return block;
}

// Texts and values that take every branch of the escaping and number writing.
TEST (StateBlockWriter, MatchesJuceForEveryKindOfPropertyAndNesting)
{
    juce::ValueTree root ("PARAMS");
    // A string of printable ASCII punctuation that needs no escaping, including a backslash.
    root.setProperty ("plain", "abc XYZ 019 .,;:-()_+=?!$#@[]/|*%~{}'\\", nullptr);
    // Each of the XML-special characters appears here.
    root.setProperty ("entities", "a&b \"q\" <tag> 'x'", nullptr);
    root.setProperty ("breaks", "one\ntwo\r\nthree\tfour", nullptr);
    root.setProperty ("unicode", juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9")),
                      nullptr);
    // Character 1 is a control character, followed by two printable characters.
    root.setProperty ("control", juce::String::charToString (1) + "^`", nullptr);
    root.setProperty ("empty", "", nullptr);
    root.setProperty ("int", -42, nullptr);
    root.setProperty ("int64", (juce::int64) 1 << 40, nullptr);
    root.setProperty ("bool", true, nullptr);
    // A binary var property, so the writer's handling of memory blocks is compared with JUCE's as
    // well.
    root.setProperty ("binary", juce::var (juce::MemoryBlock ("\x01\x02\x03", 3)), nullptr);

    // The numbers cover signed zeros, a float widened to double, values that need full precision,
    // large and tiny exponents, the extremes, a float denormal, infinity and NaN. Each one becomes
    // the value of its own PARAM child.
    const double numbers[] { 0.0,
                             -0.0,
                             1.0,
                             -3.0,
                             0.1,
                             0.3f,
                             1.0 / 3.0,
                             123456.789,
                             1.0e6,
                             2.5e-6,
                             1.0e-300,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN() };
    juce::ValueTree list ("LIST");
    for (const auto number : numbers)
    {
        juce::ValueTree item ("PARAM");
        item.setProperty ("id", "n", nullptr);
        item.setProperty ("value", number, nullptr);
        list.appendChild (item, nullptr);
    }
    root.appendChild (list, nullptr);

    // Copies of a ValueTree share one tree, so children appended through deep land inside root.
    // Each of the six levels also gets a childless EMPTY sibling.
    auto deep = root;
    for (int i = 0; i < 6; ++i)
    {
        juce::ValueTree child ("LEVEL" + juce::String (i));
        deep.appendChild (child, nullptr);
        deep.appendChild (juce::ValueTree ("EMPTY"), nullptr);
        deep = child;
    }

    EXPECT_EQ (writtenBlock (root), juceBlock (root));
    // The second pass takes the number texts from the table.
    EXPECT_EQ (writtenBlock (root), juceBlock (root));
    // A root with no properties and no children.
    EXPECT_EQ (writtenBlock (juce::ValueTree ("ALONE")), juceBlock (juce::ValueTree ("ALONE")));

    juce::MemoryBlock untouched ("keep", 4);
    // An invalid tree writes nothing, so the destination keeps its previous bytes.
    tulvex::writeStateBlock ({}, untouched);
    EXPECT_EQ (untouched, juce::MemoryBlock ("keep", 4));
}

// A busy rack (every knob moved, cables, recorded loops) saves the same bytes as the XML path.
TEST (StateBlockWriter, HostStateOfABusyRackMatchesTheXmlPath)
{
    TulvexProcessor processor;
    processor.setRackSize (24);
    processor.setStarterRack (6);
    // Type 6 in a 24-space rack gives the largest cabling of the starter types.
    processor.initStarterCables (6);

    juce::Random random (5);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    // Recorded loop events put a loop list into the saved state.
    processor.modulePointers.loop[2]->setEventsFromText ("0:1.25:1,480:-0.5:0,960:2:1,");

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    juce::MemoryBlock reference;
    juce::AudioProcessor::copyXmlToBinary (*processor.createStateXml(), reference);
    // The host state must be exactly JUCE's block of the processor's own state XML.
    EXPECT_EQ (state, reference);
    // The state must exceed 100000 bytes, so the comparison covers a large block and not a
    // near-empty one.
    EXPECT_GT (state.getSize(), 100000u);

    // And it reads back into the same state.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    juce::MemoryBlock again;
    processor.getStateInformation (again);
    // Restoring the saved block and saving again gives identical bytes.
    EXPECT_EQ (again, state);
}
} // namespace
