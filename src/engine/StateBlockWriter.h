#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tulvex
{

// Writes a value tree as the host-state block juce::AudioProcessor::copyXmlToBinary makes of the
// tree's XML ("VC2!", the text length, the single-line XML text with its default header, a zero
// byte), byte for byte, without building the XML elements. Any thread; the block is replaced
// (left alone for an invalid tree).
void writeStateBlock (const juce::ValueTree& tree, juce::MemoryBlock& destData);

} // namespace tulvex
