/*
 * Turns an AI reply into an expanded patch object. extractPatchFromReply first caps the size. It
 * can unwrap a provider envelope, strips a code fence and parses the JSON with guards.
 * expandPatchTables then rewrites each compact table of positional arrays into arrays of objects
 * with named fields. Every failure returns a user-facing message with an empty patch, and
 * tableShapes fixes the order and type of the items in each row.
 */
#include "ai/ReplyExtraction.h"

#include "ai/AiConnection.h"
#include "ai/JsonGuard.h"

#include <cmath>

namespace tulvex::ai
{
namespace
{
// A row must hold exactly fields.size() items, in the order of fields; item i becomes the property
// fields[i].
struct TableShape
{
    const char* name;
    std::vector<const char*> fields;
    std::vector<int> textItems; // the items that are keys; every other item is a number
    bool wholeNumbers;          // module and cable rows hold integers
};

const std::vector<TableShape>& tableShapes()
{
    static const std::vector<TableShape> shapes {
        { "modules", { "key", "slot" }, { 0 }, true },
        { "parameters", { "id", "value" }, { 0 }, false },
        { "removeCables", { "source", "output", "target", "input", "colour" }, { 0, 2 }, true },
        { "addCables", { "source", "output", "target", "input", "colour" }, { 0, 2 }, true },
    };
    return shapes;
}

const char* const notCompleteText =
    "The response is not a complete JSON patch. Copy the full JSON response or try generating again.";

// The text between a fence's first line and its closing backquotes, or the text itself.
juce::String withoutFence (const juce::String& text)
{
    const juce::String fence ("```");
    if (text.startsWith (fence) && text.containsChar ('\n') && text.endsWith (fence)
        && text.length() >= 2 * fence.length())
    {
        const auto firstBreak = text.indexOfChar ('\n');
        const auto closing = text.length() - fence.length();
        if (firstBreak < closing)
            return text.substring (firstBreak + 1, closing).trim();
    }
    return text;
}

juce::String patchTextOfEnvelope (const juce::var& envelope, int kind)
{
    // Claude replies join the text of every "text" content block in order. Other kinds read only
    // the first choice's message content, so missing or empty choices give empty text.
    if (kind == claudeApiKind)
    {
        juce::String text;
        if (const auto* blocks = envelope["content"].getArray())
            for (const auto& block : *blocks)
                if (block["type"].toString() == "text")
                    text << block["text"].toString();
        return text;
    }

    const auto* choices = envelope["choices"].getArray();
    if (choices == nullptr || choices->isEmpty())
        return {};
    return choices->getReference (0)["message"]["content"].toString();
}
} // namespace

juce::String expandPatchTables (const juce::var& parsed, juce::var& expanded)
{
    if (! isJsonObject (parsed))
        return "Codex returned an unreadable patch.";

    // Works on a clone, so parsed stays untouched. On an error, expanded may be left half
    // expanded, and extractPatchFromReply discards it.
    expanded = parsed.clone();
    for (const auto& shape : tableShapes())
    {
        const auto* rows = expanded[shape.name].getArray();
        // All four tables must be present as arrays; one missing table or more than
        // mostRowsPerTable (512) rows fails the whole patch.
        if (rows == nullptr || rows->size() > mostRowsPerTable)
            return "Invalid patch table.";

        juce::Array<juce::var> objects;
        for (const auto& row : *rows)
        {
            const auto* items = row.getArray();
            if (items == nullptr || items->size() != (int) shape.fields.size())
                return "Invalid patch row.";

            auto object = juce::var (new juce::DynamicObject());
            for (int i = 0; i < items->size(); ++i)
            {
                const auto& item = items->getReference (i);
                const auto isText =
                    std::find (shape.textItems.begin(), shape.textItems.end(), i) != shape.textItems.end();
                // Key items must be JSON strings; every other item may be any JSON number, integer
                // or double.
                if (isText ? ! item.isString() : ! (item.isInt() || item.isInt64() || item.isDouble()))
                    return "Invalid patch row value.";

                auto value = item;
                if (! isText && shape.wholeNumbers)
                {
                    const auto number = (double) item;
                    // In whole-number tables, 3.0 becomes the int 3, while 3.5, NaN or 1e10 fail;
                    // the bound keeps the cast to int in range.
                    if (! std::isfinite (number) || number != std::floor (number) || std::abs (number) > 2147483647.0)
                        return "Invalid integer in patch row.";
                    value = (int) number;
                }
                object.getDynamicObject()->setProperty (shape.fields[(size_t) i], value);
            }
            objects.add (object);
        }
        // Replaces the compact table by its row objects; other properties of the reply stay as
        // parsed.
        expanded.getDynamicObject()->setProperty (shape.name, objects);
    }
    return {};
}

AiPatchReply extractPatchFromReply (const juce::String& text, bool providerEnvelope, int kind)
{
    // Measured in UTF-8 bytes before any trimming or parsing; the limit is 2097152 bytes.
    if (text.getNumBytesAsUTF8() > (size_t) largestReplyBytes)
        return { {}, "The AI response is too large." };

    auto patchText = text.trim();
    if (providerEnvelope)
    {
        // The nesting depth is checked on the raw text before the envelope is parsed.
        if (jsonNestingDepth (patchText) > deepestJsonNesting)
            return { {}, notCompleteText };

        // An unreadable envelope has no patch text either.
        juce::var envelope;
        parseGuardedJson (patchText, envelope);

        patchText = patchTextOfEnvelope (envelope, kind);
        if (patchText.isEmpty())
            return { {}, "The provider returned no patch text. Check model support or try another model." };
    }

    // The fence is stripped after unwrapping, so a fenced patch inside an envelope's content is
    // read as well.
    patchText = withoutFence (patchText.trim());

    juce::var parsed;
    // Valid JSON that is not an object, such as an array, is rejected like broken JSON.
    if (! parseGuardedJson (patchText, parsed) || ! isJsonObject (parsed))
        return { {}, notCompleteText };

    AiPatchReply reply;
    reply.error = expandPatchTables (parsed, reply.patch);
    if (reply.error.isNotEmpty())
        reply.patch = juce::var();
    return reply;
}

} // namespace tulvex::ai
