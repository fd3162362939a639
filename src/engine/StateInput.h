#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <memory>
#include <optional>

namespace tulvex
{

// Checks for rack state that comes from outside (host state blocks, patch files, snapshots,
// replies). Everything here is pure and may run on any thread.

// Our own trees are three levels deep; anything far deeper is refused before it is parsed, so a
// hostile document cannot exhaust the stack of the recursive parser.
constexpr int maxStateNesting = 32;

// Whole numbers read from outside are saturated to this magnitude, so sums such as a rack space
// plus a module width cannot overflow.
constexpr int largestWholeNumber = 1000000000;

// The XML of a block in the layout of juce::AudioProcessor::copyXmlToBinary ("VC2!", a 32-bit
// little-endian text length above 0, the UTF-8 text); null when the block is not one, when the
// text is refused by parseStateText or when it does not parse.
std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

// The text of such a block, as readStateBlock reads it (up to the stated length or the first
// zero byte, whichever comes first); false when the block is not one.
bool stateBlockText (const void* data, int sizeInBytes, const char*& text, size_t& length);

// Parses state text (up to its first zero character). Refuses (null) text that is not valid
// UTF-8, a document type declaration, whose entities the parser would expand, and element
// nesting deeper than maxStateNesting.
std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text);

// Our largest files, patches with every loop full, stay under 2 MB; anything past this is refused
// unread, so a hostile file cannot make the parser build a tree of hundreds of megabytes, nor a
// text file fill the memory.
constexpr juce::int64 largestInputFileSize = 8 * 1024 * 1024;

// The one reader of text files from outside: the file's bytes as text, an optional UTF-8 byte
// order mark skipped. Nothing when the file is missing, cannot be read, is larger than
// largestInputFileSize or is not valid UTF-8; an empty file reads as empty text.
std::optional<juce::String> readTextFile (const juce::File& file);

// The one reader of XML files from outside: readTextFile's text through parseStateText, so it
// meets the host state's limits. Null when readTextFile gives nothing or empty text, or when the
// text is refused.
std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file);

// The value tree of an element and its element children (text and CDATA are dropped), the root
// typed rootType; an invalid tree when the element nests deeper than maxStateNesting.
juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& rootType);

// A whole number from outside: for text, leading blanks, an optional sign and the digits that
// follow ("12abc" reads 12); `fallback` when there is no digit or the value is not finite.
// Always within +-largestWholeNumber.
int readWholeNumber (const juce::var& value, int fallback);

// A number from outside; nothing when it is missing, not finite or does not parse as one
// (text without a leading number reads as 0, as the JUCE string conversion does).
std::optional<double> readFiniteNumber (const juce::var& value);

// Clamps every CABINET child of a state root as outside input: "size" to 4..24 (no digits reads
// as missing) and the space after each "@" in "modules" to 0..size.
void clampCabinetInput (juce::ValueTree& root);

} // namespace tulvex
