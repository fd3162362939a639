/*
 * Reads a narrow form of XML into flat arrays of elements and attributes, and builds value trees
 * from them. Reader makes one pass over the text with an explicit stack of open elements, so
 * nesting is bounded without recursion. Each element records its attributes as a contiguous range
 * and its children through firstChild and nextSibling indices. Names and attribute values are
 * views into the input text, or into a string in decodedValues when a value held entities, so the
 * text must outlive the document. Elements may hold only attributes and child elements; text
 * content, comments and any declaration other than the exact leading one fail the read.
 */
#include "engine/StateTextReader.h"

#include <cstring>

namespace tulvex
{

namespace
{
constexpr bool isBlank (char c) noexcept
{
    // The four XML whitespace characters; any other byte between tags fails the read.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr bool isNameStart (char c) noexcept
{
    // Names are ASCII only and have no colon, so a namespaced or non-ASCII tag or attribute name
    // fails the read.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool isNameChar (char c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Encodes one code point in one to four bytes: 233 (0xE9) gives 0xC3 0xA9. readEntity passes only
// nonzero points up to 0x10FFFF outside the surrogate range.
void appendUtf8 (std::string& out, uint32_t code)
{
    if (code < 0x80)
    {
        out += (char) code;
    }
    else if (code < 0x800)
    {
        out += (char) (0xc0 | (code >> 6));
        out += (char) (0x80 | (code & 0x3f));
    }
    else if (code < 0x10000)
    {
        out += (char) (0xe0 | (code >> 12));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (code >> 18));
        out += (char) (0x80 | ((code >> 12) & 0x3f));
        out += (char) (0x80 | ((code >> 6) & 0x3f));
        out += (char) (0x80 | (code & 0x3f));
    }
}

class Reader
{
public:
    Reader (const char* textIn, size_t lengthIn, StateTextDocument& documentIn, int maxNestingIn) :
        p (textIn), end (textIn + lengthIn), document (documentIn), maxNesting (maxNestingIn)
    {
    }

    bool read()
    {
        static constexpr std::string_view declaration { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" };
        skipBlanks();
        // Only this exact declaration, byte for byte, is skipped; any other leading "<?" then
        // fails as a tag name.
        if ((size_t) (end - p) >= declaration.size() && std::memcmp (p, declaration.data(), declaration.size()) == 0)
            p += declaration.size();
        skipBlanks();

        // Open elements, innermost last, each with its last child so far.
        struct Open
        {
            int element, lastChild;
        };
        std::vector<Open> open;

        // Each pass reads one tag. The loop ends when the root closes, or at once when the root is
        // self-closing, so nothing but blanks may follow the root.
        do
        {
            if (p == end || *p != '<')
                return false;
            ++p;

            if (p != end && *p == '/')
            {
                ++p;
                // A closing tag must name the innermost open element, so <a><b></a> fails.
                if (open.empty() || ! readClosingTag (document.elements[(size_t) open.back().element].name))
                    return false;
                open.pop_back();
            }
            else
            {
                // Taken before readOpeningTag appends the element, so this is the new element's
                // position in elements.
                const auto index = (int) document.elements.size();
                auto selfClosing = false;
                // Checked before reading, with the root counted: an element is refused when
                // maxNesting elements already enclose it, so at most maxNesting levels are read,
                // self-closing ones included.
                if ((int) open.size() >= maxNesting)
                    return false;
                if (! readOpeningTag (selfClosing))
                    return false;

                if (! open.empty())
                {
                    auto& parent = open.back();
                    auto& parentElement = document.elements[(size_t) parent.element];
                    // Children are linked in document order: the first sets the parent's
                    // firstChild, and each later one sets the nextSibling of the one before it.
                    if (parent.lastChild < 0)
                        parentElement.firstChild = index;
                    else
                        document.elements[(size_t) parent.lastChild].nextSibling = index;
                    parent.lastChild = index;
                    ++parentElement.numChildren;
                }
                else if (index != 0)
                {
                    return false; // a second root
                }

                if (! selfClosing)
                    open.push_back ({ index, -1 });
            }

            skipBlanks();
        } while (! open.empty());

        // Bytes other than blanks after the root fail the read.
        return p == end && ! document.elements.empty();
    }

private:
    void skipBlanks()
    {
        while (p != end && isBlank (*p))
            ++p;
    }

    bool readName (std::string_view& name)
    {
        if (p == end || ! isNameStart (*p))
            return false;
        const auto* start = p;
        while (p != end && isNameChar (*p))
            ++p;
        // A view of the text itself; nothing is copied.
        name = std::string_view (start, (size_t) (p - start));
        return true;
    }

    bool readClosingTag (std::string_view expected)
    {
        std::string_view name;
        if (! readName (name) || name != expected)
            return false;
        skipBlanks();
        if (p == end || *p != '>')
            return false;
        ++p;
        return true;
    }

    bool readOpeningTag (bool& selfClosing)
    {
        StateTextDocument::Element element;
        if (! readName (element.name))
            return false;
        element.firstAttribute = (int) document.attributes.size();

        for (;;)
        {
            // Notes where the blanks began, so the check below can tell whether any came before an
            // attribute.
            const auto* beforeBlanks = p;
            skipBlanks();
            if (p == end)
                return false;

            if (*p == '/' || *p == '>')
            {
                // A '/' must be followed at once by '>', so "<a / >" fails.
                selfClosing = *p == '/';
                p += selfClosing ? 1 : 0;
                if (p == end || *p != '>')
                    return false;
                ++p;
                break;
            }

            // For example, <a x="1"y="2"> fails at y.
            if (p == beforeBlanks)
                return false; // attributes are separated by blanks

            StateTextDocument::Attribute attribute;
            if (! readName (attribute.name) || attribute.name.substr (0, 7) == "base64:")
                return false;
            skipBlanks();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipBlanks();
            if (! readValue (attribute.value))
                return false;

            // Duplicate names on one element fail the read; the scan covers only this element's
            // attributes, from firstAttribute on.
            for (auto i = element.firstAttribute; i < (int) document.attributes.size(); ++i)
                if (document.attributes[(size_t) i].name == attribute.name)
                    return false;
            document.attributes.push_back (attribute);
        }

        // Each element's attributes are appended together before any later element's, so they form
        // the range starting at firstAttribute.
        element.numAttributes = (int) document.attributes.size() - element.firstAttribute;
        document.elements.push_back (element);
        return true;
    }

    // A double-quoted value; one without entities stays a view into the text.
    bool readValue (std::string_view& value)
    {
        // Only double quotes are accepted; a single-quoted value fails.
        if (p == end || *p != '"')
            return false;
        const auto* start = ++p;
        std::string* decoded = nullptr;
        const auto* runStart = start;

        for (;;)
        {
            if (p == end)
                return false;
            const auto c = *p;
            if (c == '"')
                break;
            // Control bytes and every byte from 0x7f up are refused, whether char is signed or
            // not, so a value holds printable ASCII and reaches other characters only through
            // numeric references.
            if (c < 0x20 || c > 0x7e)
                return false;
            if (c != '&')
            {
                ++p;
                continue;
            }

            // The decoded string is created only at the first '&', so values without entities cost
            // no copy; runStart marks the literal bytes not yet appended. For a&amp;b, "a" is
            // appended here, then "&", then "b" at the closing quote.
            if (decoded == nullptr)
                decoded = &document.decodedValues.emplace_back();
            decoded->append (runStart, (size_t) (p - runStart));
            if (! readEntity (*decoded))
                return false;
            runStart = p;
        }

        if (decoded == nullptr)
        {
            value = std::string_view (start, (size_t) (p - start));
        }
        else
        {
            decoded->append (runStart, (size_t) (p - runStart));
            value = *decoded;
        }
        // Steps over the closing quote.
        ++p;
        return true;
    }

    bool readEntity (std::string& out)
    {
        static constexpr std::pair<std::string_view, char> named[] {
            { "&amp;", '&' }, { "&quot;", '"' }, { "&apos;", '\'' }, { "&lt;", '<' }, { "&gt;", '>' },
        };
        const auto rest = std::string_view (p, (size_t) (end - p));
        for (const auto& [entity, character] : named)
        {
            // A named entity must match in full, including its ';'; "&amp" without it falls
            // through to the numeric check and fails there.
            if (rest.substr (0, entity.size()) == entity)
            {
                out += character;
                p += entity.size();
                return true;
            }
        }

        // Only decimal references remain: "&#x41;" fails because no digit follows "&#". Four
        // bytes, as in "&#1;", is the shortest form.
        if (rest.size() < 4 || rest[1] != '#')
            return false;

        uint32_t code = 0;
        size_t i = 2;
        // At most seven digits are read (i below 9), so code stays under 10^7 without overflow; an
        // eighth digit leaves i on a digit, not ';', and fails. For "&#233;" the loop stops at i =
        // 5 with code 233, and p advances by 6.
        for (; i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i < 9; ++i)
            code = code * 10 + (uint32_t) (rest[i] - '0');
        if (i == 2 || i >= rest.size() || rest[i] != ';')
            return false;
        // Zero, values beyond Unicode and surrogate halves are refused, so appendUtf8 only
        // receives encodable points.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        appendUtf8 (out, code);
        p += i + 1;
        return true;
    }

    const char* p;
    const char* const end;
    StateTextDocument& document;
    const int maxNesting;
};

juce::var stringValue (std::string_view text)
{
    // Attribute values stay strings; no number or boolean is inferred from them.
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

juce::Identifier identifier (std::string_view text)
{
    return juce::Identifier (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

void setProperties (juce::ValueTree& tree, const StateTextDocument& document, const StateTextDocument::Element& element)
{
    for (int i = 0; i < element.numAttributes; ++i)
    {
        const auto& attribute = document.attribute (element, i);
        tree.setProperty (identifier (attribute.name), stringValue (attribute.value), nullptr);
    }
}
} // namespace

void StateTextDocument::clear()
{
    elements.clear();
    attributes.clear();
    decodedValues.clear();
}

bool readStateText (const char* text, size_t length, StateTextDocument& document, int maxNesting)
{
    // Cleared first, so a document reused across reads never mixes in an earlier text.
    document.clear();
    if (text == nullptr || length == 0)
        return false;

    // About one element per 40 bytes and two attributes each in our own states.
    document.elements.reserve (length / 40 + 16);
    document.attributes.reserve (length / 20 + 16);
    return Reader (text, length, document, maxNesting).read();
}

juce::ValueTree elementTree (const StateTextDocument& document, int elementIndex)
{
    // The nesting was bounded when the text was read, so this recursion is too.
    const auto& element = document.elements[(size_t) elementIndex];
    // Each element keeps its own name as its type; only the root is retyped, in
    // stateTreeFromDocument.
    juce::ValueTree tree (identifier (element.name));
    setProperties (tree, document, element);
    // Children are appended in document order by following nextSibling until it is negative.
    for (auto child = element.firstChild; child >= 0; child = document.elements[(size_t) child].nextSibling)
        tree.appendChild (elementTree (document, child), nullptr);
    return tree;
}

juce::ValueTree stateTreeFromDocument (const StateTextDocument& document, const juce::Identifier& rootType)
{
    // An empty document, as a read of empty text leaves it, gives an invalid tree.
    if (document.elements.empty() || ! rootType.isValid())
        return {};

    // The root's own name is replaced by rootType; its attributes carry over, and its children are
    // built by elementTree.
    const auto& root = document.root();
    juce::ValueTree tree (rootType);
    setProperties (tree, document, root);
    for (auto child = root.firstChild; child >= 0; child = document.elements[(size_t) child].nextSibling)
        tree.appendChild (elementTree (document, child), nullptr);
    return tree;
}

} // namespace tulvex
