#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace tulvex
{

// State text in the form StateBlockWriter writes it, read without building an XmlElement. Names
// point into the text read; attribute values point into the text or, when they held an entity,
// into the document's own decoded copies (so the text must outlive the document).
struct StateTextDocument
{
    struct Attribute
    {
        std::string_view name, value;
    };

    struct Element
    {
        std::string_view name;
        int firstAttribute = 0, numAttributes = 0;
        int firstChild = -1, nextSibling = -1, numChildren = 0;
    };

    std::vector<Element> elements; // the root first, then in document order
    std::vector<Attribute> attributes;
    std::deque<std::string> decodedValues;

    const Element& root() const { return elements.front(); }
    const Attribute& attribute (const Element& element, int i) const
    {
        return attributes[(size_t) (element.firstAttribute + i)];
    }
    void clear();
};

// Reads the small, strict subset of XML that our own writer produces: an optional
// `<?xml version="1.0" encoding="UTF-8"?>` declaration, then one element tree with
// double-quoted attributes, whitespace between tags and nothing else. Attribute values hold
// printable ASCII and the entities &amp; &quot; &apos; &lt; &gt; and decimal &#N; (no NUL,
// no surrogate). Refuses (false) anything outside that: comments, CDATA, text content,
// processing instructions, other quotes or entities, bytes outside printable ASCII, a repeated
// attribute, "base64:" attributes, a closing tag that does not match, trailing content, nesting
// deeper than maxNesting. Refused text is for JUCE's parser, which reads the whole language.
// Works without recursion, in one pass; any thread.
bool readStateText (const char* text, size_t length, StateTextDocument& document, int maxNesting);

// The value tree JUCE's ValueTree::fromXml would build from the same element (attributes as
// string properties in document order), `rootType` as the root's type.
juce::ValueTree stateTreeFromDocument (const StateTextDocument& document, const juce::Identifier& rootType);

// One element of the document and everything below it, as a value tree.
juce::ValueTree elementTree (const StateTextDocument& document, int elementIndex);

} // namespace tulvex
