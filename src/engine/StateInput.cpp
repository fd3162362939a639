/*
 * Screens rack state that arrives from outside before it becomes a value tree. Bytes enter either
 * as a host state block, where the header is checked and the text taken from it, or as a file,
 * where size, byte order mark and UTF-8 are checked. Both paths end in parseStateText, which scans
 * the text for nesting depth and a document type declaration before the JUCE parser sees it.
 * stateTreeFromXml then bounds the element tree again and retypes its root. The number readers and
 * clampCabinetInput saturate values taken from the tree, so later arithmetic on them stays in
 * range.
 */
#include "engine/StateInput.h"

#include "engine/RackEntry.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace tulvex
{

namespace
{
constexpr uint32_t stateBlockMagic = 0x21324356; // "VC2!" read little-endian

// Deepest element nesting of XML text, counted from its tags: quoted attribute values,
// comments, CDATA and processing instructions are skipped, so text inside them cannot fake a
// closing tag. Stops counting once the limit is passed; a document type declaration counts as
// past the limit.
int deepestNesting (const juce::String& text, int limit)
{
    const auto* p = text.toRawUTF8();
    const auto n = std::strlen (p);

    // Bounds-checked against n, so a token near the end never compares bytes past the terminator.
    const auto startsWith = [&] (size_t i, const char* token) {
        const auto length = std::strlen (token);
        return i + length <= n && std::memcmp (p + i, token, length) == 0;
    };
    // Returns the index just past the token, or n when it never appears, so an unclosed comment or
    // CDATA section ends the scan.
    const auto skipPast = [&] (size_t i, const char* token) {
        const auto length = std::strlen (token);
        for (; i + length <= n; ++i)
            if (std::memcmp (p + i, token, length) == 0)
                return i + length;
        return n;
    };

    int depth = 0, deepest = 0;
    // The scan stops as soon as deepest passes limit, so the value returned for a deep document is
    // only known to be above limit, which is all the caller compares.
    for (size_t i = 0; i < n && deepest <= limit;)
    {
        if (p[i] != '<')
        {
            ++i;
            continue;
        }

        if (startsWith (i, "<!--"))
        {
            i = skipPast (i + 4, "-->");
            continue;
        }
        if (startsWith (i, "<![CDATA["))
        {
            i = skipPast (i + 9, "]]>");
            continue;
        }
        if (startsWith (i, "<?"))
        {
            i = skipPast (i + 2, "?>");
            continue;
        }
        if (startsWith (i, "<!"))
        {
            // Compares the seven bytes after "<!" with DOCTYPE in any case, so "<!doctype x>" is
            // refused too; fewer than seven remaining bytes form a shorter string that cannot
            // match.
            if (juce::String (juce::CharPointer_UTF8 (p + i + 2), juce::CharPointer_UTF8 (p + juce::jmin (n, i + 9)))
                    .equalsIgnoreCase ("DOCTYPE"))
                return limit + 1;
            // Any other "<!" construct is stepped over to its first '>'.
            i = skipPast (i + 2, ">");
            continue;
        }

        const auto closing = i + 1 < n && p[i + 1] == '/';
        auto j = i + 1;
        char quote = 0;
        // Finds the '>' that ends the tag, ignoring any inside quotes: in <a b="x>y"> the scan
        // ends after the second quote. An unterminated tag leaves j at n.
        for (; j < n; ++j)
        {
            const auto c = p[j];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                break;
            }
        }

        // A tag whose '>' follows a '/', as in <a/>, opens and closes at once and leaves depth
        // unchanged; with j at n there is no '>' and the tag counts as opened.
        const auto selfClosing = ! closing && j < n && p[j - 1] == '/';
        if (closing)
            --depth;
        else if (! selfClosing)
            deepest = juce::jmax (deepest, ++depth);

        // With j at n this puts i past n, which ends the scan.
        i = j + 1;
    }
    return deepest;
}

// Depth of an element tree, counted no further than limit + 1; notes whether any element below
// the root is text (or CDATA).
int elementDepth (const juce::XmlElement& xml, int limit, bool& hasText)
{
    // Recursion stops once limit drops below zero, so its depth is bounded by the caller's limit,
    // while a deeper tree still yields a value above limit: limit 0 on a root with one child gives
    // 2.
    if (limit < 0)
        return 1;

    auto deepest = 0;
    for (auto* child : xml.getChildIterator())
    {
        // Text children add no depth; they only set hasText, which stays set once any is seen.
        if (child->isTextElement())
            hasText = true;
        else
            deepest = juce::jmax (deepest, elementDepth (*child, limit - 1, hasText));
    }
    return deepest + 1;
}

void removeTextElements (juce::XmlElement& xml)
{
    // Recursion follows the tree's depth, which stateTreeFromXml bounds before calling this.
    xml.deleteAllTextElements();
    for (auto* child : xml.getChildIterator())
        removeTextElements (*child);
}
} // namespace

bool stateBlockText (const void* data, int sizeInBytes, const char*& text, size_t& length)
{
    // Eight header bytes come first, so a block must hold at least one byte past them.
    if (data == nullptr || sizeInBytes <= 8)
        return false;

    if (juce::ByteOrder::littleEndianInt (data) != stateBlockMagic)
        return false;

    // Through the int cast, stated lengths of 2^31 and above become negative and are refused by
    // the check below.
    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return false;

    text = static_cast<const char*> (data) + 8;
    // The text runs to the stated length or to the bytes the block really holds, whichever is
    // less: sizeInBytes 20 with a stated 100 gives 12 bytes, and an earlier zero byte cuts it
    // there.
    const auto* end =
        static_cast<const char*> (std::memchr (text, 0, (size_t) juce::jmin (sizeInBytes - 8, textLength)));
    length = end != nullptr ? (size_t) (end - text) : (size_t) juce::jmin (sizeInBytes - 8, textLength);
    return true;
}

std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    if (juce::ByteOrder::littleEndianInt (data) != stateBlockMagic)
        return {};

    const auto textLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (textLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    // The text length is clamped to the bytes held, as in stateBlockText.
    return parseStateText (juce::String::fromUTF8 (text, juce::jmin (sizeInBytes - 8, textLength)));
}

std::unique_ptr<juce::XmlElement> parseStateText (const juce::String& text)
{
    // The parser steps over multi-byte characters by their lead byte alone, so a broken sequence
    // would make it read past the end of the text: only valid UTF-8 is parsed.
    const auto* utf8 = text.toRawUTF8();
    // Measured up to the first zero character; isValidString takes an int, so a longer text is
    // refused rather than cut.
    const auto length = std::strlen (utf8);
    if (length > (size_t) std::numeric_limits<int>::max()
        || ! juce::CharPointer_UTF8::isValidString (utf8, (int) length))
        return {};

    // Runs before parseXML, so too deep a document never reaches its recursion.
    if (deepestNesting (text, maxStateNesting) > maxStateNesting)
        return {};

    return juce::parseXML (text);
}

std::optional<juce::String> readTextFile (const juce::File& file)
{
    // The size check comes before opening, so an oversized file is never read.
    if (! file.existsAsFile() || file.getSize() > largestInputFileSize)
        return std::nullopt;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return std::nullopt;

    // One byte past the limit shows a file that grew after its size was taken.
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, (ssize_t) largestInputFileSize + 1);
    if ((juce::int64) bytes.getSize() > largestInputFileSize)
        return std::nullopt;

    const auto* text = static_cast<const char*> (bytes.getData());
    auto length = bytes.getSize();
    // A leading UTF-8 byte order mark is dropped so it does not become the first character of the
    // text.
    if (length >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
    {
        text += 3;
        length -= 3;
    }

    // Checked on the raw bytes: building a String from broken UTF-8 would already misread it.
    if (length == 0)
        return juce::String();
    // length is at most largestInputFileSize here, so the int cast cannot overflow.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) length))
        return std::nullopt;

    return juce::String::fromUTF8 (text, (int) length);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file)
{
    const auto text = readTextFile (file);
    // Empty text is refused here, while readTextFile itself returns it as a value.
    if (! text || text->isEmpty())
        return {};

    return parseStateText (*text);
}

juce::ValueTree stateTreeFromXml (const juce::XmlElement& xml, const juce::Identifier& rootType)
{
    if (xml.isTextElement() || ! rootType.isValid())
        return {};

    auto hasText = false;
    // The depth check comes before the copy and removeTextElements below, whose recursion would
    // otherwise follow an unbounded tree.
    if (elementDepth (xml, maxStateNesting, hasText) > maxStateNesting)
        return {};

    // When the tag already matches and there is no text to drop, the element converts as it
    // stands, without a copy.
    if (! hasText && xml.getTagName() == rootType.toString())
        return juce::ValueTree::fromXml (xml);

    // Otherwise a copy takes the root type and loses every text element, leaving the caller's
    // element unchanged.
    juce::XmlElement copy (xml);
    copy.setTagName (rootType);
    removeTextElements (copy);
    return juce::ValueTree::fromXml (copy);
}

int readWholeNumber (const juce::var& value, int fallback)
{
    const auto limit = (double) largestWholeNumber;

    // Text is read by hand: leading whitespace, one sign, then digits, so " -12abc" gives -12,
    // while "+x" and "" give fallback.
    if (value.isString())
    {
        const auto text = value.toString();
        auto p = text.getCharPointer();
        p.incrementToEndOfWhitespace();

        auto negative = false;
        if (*p == '-' || *p == '+')
            negative = p.getAndAdvance() == '-';

        if (! juce::CharacterFunctions::isDigit (*p))
            return fallback;

        int64_t magnitude = 0;
        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            magnitude = juce::jmin ((int64_t) largestWholeNumber, magnitude * 10 + (*p - '0'));

        return (int) (negative ? -magnitude : magnitude);
    }

    // Integers and booleans are clamped in 64 bits, so an int64 beyond the int range saturates
    // instead of wrapping.
    if (value.isInt() || value.isInt64() || value.isBool())
        return (int) juce::jlimit ((juce::int64) -largestWholeNumber, (juce::int64) largestWholeNumber,
                                   (juce::int64) value);

    if (value.isDouble())
    {
        const auto number = (double) value;
        if (! std::isfinite (number))
            return fallback;
        // Truncation goes toward zero: -2.7 gives -2 and 3.9 gives 3.
        return (int) juce::jlimit (-limit, limit, std::trunc (number));
    }

    // Any other kind of var, such as an object or an array, gives fallback.
    return fallback;
}

std::optional<double> readFiniteNumber (const juce::var& value)
{
    // Missing values are told apart here, before the conversions below could turn them into a
    // number.
    if (value.isVoid() || value.isUndefined())
        return std::nullopt;

    // Non-finite results from either path, such as a NaN double, are refused.
    const auto number = value.isString() ? value.toString().getDoubleValue() : (double) value;
    if (! std::isfinite (number))
        return std::nullopt;

    return number;
}

void clampCabinetInput (juce::ValueTree& root)
{
    static const juce::Identifier cabinetType ("CABINET");
    // Iteration yields ValueTree handles that share the children's data, so setProperty through
    // cabinet changes root itself.
    for (auto cabinet : root)
    {
        if (! cabinet.hasType (cabinetType))
            continue;

        // Without a size property none is written, and the modules are clamped against
        // defaultRackSize.
        auto size = defaultRackSize;
        if (cabinet.hasProperty ("size"))
        {
            // Text without digits reads as defaultRackSize before the clamp; the clamped value is
            // written back so the tree matches the bound used below.
            const auto read = readWholeNumber (cabinet["size"], defaultRackSize);
            size = juce::jlimit (smallestRackSize, largestRackSize, read);
            cabinet.setProperty ("size", size, nullptr);
        }

        if (! cabinet.hasProperty ("modules"))
            continue;

        auto items = juce::StringArray::fromTokens (cabinet["modules"].toString(), ",", "");
        for (auto& item : items)
        {
            const auto at = item.indexOfChar ('@');
            // Only the number after the first '@' changes, read with fallback 0 and clamped to
            // 0..size: with size 12, "osc@30" becomes "osc@12" and "osc@x" becomes "osc@0". Items
            // without '@' stay as they are.
            if (at >= 0)
                item = item.substring (0, at) + "@"
                       + juce::String (juce::jlimit (0, size, readWholeNumber (item.substring (at + 1), 0)));
        }
        cabinet.setProperty ("modules", items.joinIntoString (","), nullptr);
    }
}

} // namespace tulvex
