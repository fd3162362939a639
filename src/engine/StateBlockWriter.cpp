/*
 * Serialises a value tree straight into a binary-state block: an 8-byte header, single-line XML
 * text escaped as JUCE's XML writer escapes it, and a trailing zero. BlockAppender grows the
 * destination block in place. appendElement walks the tree recursively, writing each property
 * through appendAttribute and appendEscaped. stateNumberText caches the text of doubles per
 * thread. writeStateBlock fills in the header last, once the text length is known, and keeps the
 * block size as the next call's first guess.
 */
#include "engine/StateBlockWriter.h"

#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace tulvex
{

namespace
{
constexpr uint32_t stateBlockMagic = 0x21324356; // "VC2!" read little-endian

// The characters JUCE's XML writer copies unescaped.
constexpr bool isPlainXmlChar (unsigned char c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    for (const auto* p = " .,;:-()_+=?!$#@[]/|*%~{}'\\"; *p != 0; ++p)
        if ((unsigned char) *p == c)
            return true;
    return false;
}

struct PlainXmlChars
{
    // Built at compile time, so each byte's test is a single table lookup.
    constexpr PlainXmlChars()
    {
        for (int c = 0; c < 128; ++c)
            plain[c] = isPlainXmlChar ((unsigned char) c);
    }
    bool plain[128] {};
};

constexpr PlainXmlChars plainXmlChars;

// Grows a block in place and trims it to what was written at the end.
class BlockAppender
{
public:
    BlockAppender (juce::MemoryBlock& target, size_t expectedSize) : block (target)
    {
        // The block starts at 4096 bytes or more, and new space is not zeroed since every byte
        // used is written.
        block.setSize (juce::jmax ((size_t) 4096, expectedSize), false);
    }

    void append (const char* data, size_t length)
    {
        // Growth at least doubles, e.g. 4096 bytes with 4000 used and 200 more grows to 8192.
        if (used + length > block.getSize())
            block.setSize (juce::jmax (used + length, block.getSize() * 2), false);
        std::memcpy (static_cast<char*> (block.getData()) + used, data, length);
        used += length;
    }

    void append (const char* text) { append (text, std::strlen (text)); }
    void append (char c) { append (&c, 1); }
    void append (const juce::String& text) { append (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    size_t size() const noexcept { return used; }
    char* data() noexcept { return static_cast<char*> (block.getData()); }
    // Cuts the unused capacity so the block's size equals what was written.
    void finish() { block.setSize (used, false); }

private:
    juce::MemoryBlock& block;
    size_t used = 0;
};

// Attribute text escaped as XmlElement writes it: entities for & " > <, a character reference
// for every other character outside the plain set (line breaks and all non-ASCII included).
void appendEscaped (BlockAppender& out, const char* utf8)
{
    juce::CharPointer_UTF8 p (utf8);
    for (;;)
    {
        const auto* run = p.getAddress();
        auto length = (size_t) 0;
        // Plain ASCII bytes are copied in runs. The terminating zero is not plain, so a run also
        // stops there, and getAndAdvance then yields 0, which ends the loop.
        while ((unsigned char) run[length] < 128 && plainXmlChars.plain[(unsigned char) run[length]])
            ++length;
        out.append (run, length);
        p = juce::CharPointer_UTF8 (run + length);

        // A whole UTF-8 sequence decodes to one code point, e.g. é becomes &#233;.
        const auto character = (uint32_t) p.getAndAdvance();
        switch (character)
        {
            case 0: return;
            case '&': out.append ("&amp;"); break;
            case '"': out.append ("&quot;"); break;
            case '>': out.append ("&gt;"); break;
            case '<': out.append ("&lt;"); break;
            default:
                out.append ("&#");
                out.append (std::to_string (character).c_str());
                out.append (';');
                break;
        }
    }
}

} // namespace

const std::string& stateNumberText (double value)
{
    // Keyed by the raw bits, so 0.0 and -0.0, which compare equal as doubles, keep separate texts.
    thread_local std::unordered_map<uint64_t, std::string> texts;
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);

    if (const auto found = texts.find (bits); found != texts.end())
        return found->second;

    // Clearing invalidates earlier references, so a returned text holds only until a later call on
    // the same thread clears the table.
    if (texts.size() >= 65536)
        texts.clear();
    return texts.emplace (bits, juce::var (value).toString().toStdString()).first->second;
}

namespace
{

void appendAttribute (BlockAppender& out, const juce::Identifier& name, const juce::var& value)
{
    out.append (' ');
    // Binary data is written as base64 text under the name with a "base64:" prefix.
    if (const auto* binary = value.getBinaryData())
    {
        out.append ("base64:");
        out.append (name.toString());
        out.append ("=\"");
        appendEscaped (out, binary->toBase64Encoding().toRawUTF8());
    }
    else
    {
        out.append (name.toString());
        out.append ("=\"");
        if (value.isDouble())
            appendEscaped (out, stateNumberText ((double) value).c_str());
        else
            appendEscaped (out, value.toString().toRawUTF8());
    }
    out.append ('"');
}

// `values`, when given, replaces the "value" property of the listed root children (sorted by
// child index).
void appendElement (BlockAppender& out, const juce::ValueTree& tree,
                    const std::vector<std::pair<int, float>>* values = nullptr, const juce::var* value = nullptr)
{
    static const juce::Identifier valueName ("value");
    const auto type = tree.getType();
    out.append ('<');
    out.append (type.toString());

    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        // The replacement applies only to the property named "value"; every other property is
        // written from the tree.
        appendAttribute (out, name, value != nullptr && name == valueName ? *value : tree.getProperty (name));
    }

    if (tree.getNumChildren() == 0)
    {
        out.append ("/>");
        return;
    }

    out.append ('>');
    size_t next = 0;
    for (int i = 0; i < tree.getNumChildren(); ++i)
    {
        // next advances only on a match, so entries must be sorted and unique. An out-of-order
        // entry is never matched and blocks every entry after it.
        if (values != nullptr && next < values->size() && (*values)[next].first == i)
        {
            const juce::var replaced ((*values)[next++].second);
            // Only root children take replacements; deeper elements are written from the tree as
            // they stand.
            appendElement (out, tree.getChild (i), nullptr, &replaced);
        }
        else
        {
            appendElement (out, tree.getChild (i));
        }
    }
    out.append ("</");
    out.append (type.toString());
    out.append ('>');
}
} // namespace

void writeStateBlock (const juce::ValueTree& tree, juce::MemoryBlock& destData,
                      const std::vector<std::pair<int, float>>& childValues)
{
    // An invalid tree leaves destData exactly as it was.
    if (! tree.isValid())
        return;

    // States of one rack keep about the same size: the last one's is a good first guess.
    static std::atomic<size_t> lastSize { 0 };
    BlockAppender out (destData, lastSize.load (std::memory_order_relaxed) + 1024);

    // Eight placeholder bytes hold the header, which is written once the text length is known.
    out.append ("\0\0\0\0\0\0\0\0", 8);
    out.append ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> ");
    appendElement (out, tree, &childValues);
    out.append ('\0');

    const auto header = juce::ByteOrder::swapIfBigEndian (stateBlockMagic);
    // The length excludes the 8 header bytes and the final zero, e.g. 8 + 100 text bytes + 1 gives
    // 109 bytes and a length of 100.
    const auto textLength = juce::ByteOrder::swapIfBigEndian ((uint32_t) out.size() - 9);
    // Both header words are stored little-endian whatever the host's byte order.
    std::memcpy (out.data(), &header, 4);
    std::memcpy (out.data() + 4, &textLength, 4);
    out.finish();
    // Recorded after trimming, so the next write starts with this block's size plus 1024.
    lastSize.store (out.size(), std::memory_order_relaxed);
}

} // namespace tulvex
