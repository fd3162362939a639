#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string>
#include <utility>
#include <vector>

namespace tulvex
{

// Writes a value tree as the host-state block juce::AudioProcessor::copyXmlToBinary makes of the
// tree's XML ("VC2!", the text length, the single-line XML text with its default header, a zero
// byte), byte for byte, without building the XML elements. Any thread; the block is replaced
// (left alone for an invalid tree). `childValues` (child index and value, sorted by index)
// writes those children of the root with that "value" in place of their own.
void writeStateBlock (const juce::ValueTree& tree, juce::MemoryBlock& destData,
                      const std::vector<std::pair<int, float>>& childValues = {});

// The text the writer (and JUCE's var) gives a double property. Any thread; each thread keeps
// the texts it made in a bounded table, as they repeat from save to save.
const std::string& stateNumberText (double value);

} // namespace tulvex
