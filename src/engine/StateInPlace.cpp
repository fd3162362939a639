// A state restore laid over the live tree. A state of the same shape as the live tree (the same
// PARAM children at the same places, each naming one parameter, every parameter named once, each
// value a finite number within its range) changes only what differs: rebuilding the tree and
// reconnecting every parameter to it costs more than the whole rest of a restore. The result is
// the one the full restore gives: the same tree (as saved text), the same parameter values, the
// same rack. Message thread.

#include "engine/HeldValueNotification.h"
#include "engine/StateBlockWriter.h"
#include "engine/StateInput.h"
#include "engine/StateTextReader.h"
#include "engine/TulvexProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
bool sameText (const juce::String& text, std::string_view other)
{
    const auto* raw = text.toRawUTF8();
    return std::strncmp (raw, other.data(), other.size()) == 0 && raw[other.size()] == 0;
}

bool sameText (const juce::var& value, std::string_view other)
{
    return value.isString() && sameText (value.toString(), other);
}

bool hasAttribute (const tulvex::StateTextDocument& document, const tulvex::StateTextDocument::Element& element,
                   std::string_view name)
{
    for (int i = 0; i < element.numAttributes; ++i)
        if (document.attribute (element, i).name == name)
            return true;
    return false;
}

// Number text as JUCE reads it from a string property: the text ends at the closing quote or
// at the end of its decoded copy, where the number reader stops either way.
double numberOf (std::string_view text)
{
    return juce::CharPointer_UTF8 (text.data()).getDoubleValue();
}

// The root's properties become the state's attributes, as strings, in their order.
void takeRootAttributes (juce::ValueTree& live, const tulvex::StateTextDocument& document)
{
    const auto& root = document.root();
    auto sameNames = live.getNumProperties() == root.numAttributes;
    for (int i = 0; sameNames && i < root.numAttributes; ++i)
        sameNames = sameText (live.getPropertyName (i).toString(), document.attribute (root, i).name);

    if (! sameNames)
        live.removeAllProperties (nullptr);

    for (int i = 0; i < root.numAttributes; ++i)
    {
        const auto& attribute = document.attribute (root, i);
        const auto name = juce::String::fromUTF8 (attribute.name.data(), (int) attribute.name.size());
        live.setProperty (name, juce::String::fromUTF8 (attribute.value.data(), (int) attribute.value.size()), nullptr);
    }
}
} // namespace

void TulvexProcessor::indexParameterOrder()
{
    if (! parameterOrderById.empty())
        return;

    for (auto* parameter : getParameters())
    {
        const auto& id = static_cast<juce::RangedAudioParameter*> (parameter)->paramID;
        parameterOrderById.emplace (id.toStdString(), (int) plainValueByOrder.size());
        plainValueByOrder.push_back (parameters.getRawParameterValue (id));
    }
    valueTextByOrder.resize (plainValueByOrder.size());
}

// The values the parameter state's own flush would write before a copy: every PARAM whose value
// differs from its parameter's, as (child index, parameter value). The live tree itself is left
// to the parameter state's flush, which guards against a parameter moving meanwhile. Only for a
// tree where each parameter has exactly one PARAM child, with a value, and no other child has an
// "id" (the only kind the parameter state connects one to one); false on any other tree.
bool TulvexProcessor::parameterValuesToWrite (std::vector<std::pair<int, float>>& stale)
{
    static const juce::Identifier paramType ("PARAM"), idName ("id"), valueName ("value");

    const auto& all = getParameters();
    indexParameterOrder();

    auto live = parameters.state;
    thread_local std::vector<char> named;
    named.assign ((size_t) all.size(), 0);
    stale.clear();
    int next = 0, count = 0;

    for (int i = 0; i < live.getNumChildren(); ++i)
    {
        const auto child = live.getChild (i);
        const auto* id = child.getPropertyPointer (idName);
        if (id == nullptr)
            continue;
        if (! child.hasType (paramType) || ! id->isString())
            return false;

        const auto idText = id->toString();
        const auto previous = (size_t) i < parameterOrderByChild.size() ? parameterOrderByChild[(size_t) i] : -1;
        auto order = -1;
        if (previous >= 0 && static_cast<juce::RangedAudioParameter*> (all[previous])->paramID == idText)
            order = previous;
        else if (next < all.size() && static_cast<juce::RangedAudioParameter*> (all[next])->paramID == idText)
            order = next++;
        else if (const auto found = parameterOrderById.find (idText.toStdString()); found != parameterOrderById.end())
            order = found->second;
        if (order < 0)
            continue;

        const auto* value = child.getPropertyPointer (valueName);
        if (value == nullptr || named[(size_t) order] != 0)
            return false;
        named[(size_t) order] = 1;
        ++count;
        if ((size_t) i >= parameterOrderByChild.size())
            parameterOrderByChild.resize ((size_t) i + 1, -1);
        parameterOrderByChild[(size_t) i] = order;

        // Text from a restored state is read once, not at every save.
        auto number = 0.0f;
        if (value->isString())
        {
            auto& [text, read] = valueTextByOrder[(size_t) order];
            const auto current = value->toString();
            if (current.getCharPointer().getAddress() != text.getCharPointer().getAddress())
            {
                text = current;
                read = (float) *value;
            }
            number = read;
        }
        else
        {
            number = (float) *value;
        }

        if (const auto plain = plainValueByOrder[(size_t) order]->load(); number != plain)
            stale.emplace_back (i, plain);
    }

    return count == all.size();
}

bool TulvexProcessor::restoreStateInPlace (const tulvex::StateTextDocument& document)
{
    static const juce::Identifier paramType ("PARAM"), idName ("id"), valueName ("value");

    const auto& all = getParameters();
    const auto rangedAt = [&] (int index) { return static_cast<juce::RangedAudioParameter*> (all[index]); };
    indexParameterOrder();

    auto live = parameters.state;
    const auto& root = document.root();
    if (root.numChildren != live.getNumChildren())
        return false;

    // Everything is checked before anything changes.
    struct Row
    {
        int child, parameter;
        std::string_view text;
        float value;
        bool asNumber;
    };
    thread_local std::vector<Row> rows;
    thread_local std::vector<char> named;
    rows.clear();
    rows.reserve ((size_t) all.size());
    named.assign ((size_t) all.size(), 0);
    int next = 0, position = 0;

    for (auto index = root.firstChild; index >= 0; index = document.elements[(size_t) index].nextSibling, ++position)
    {
        const auto& element = document.elements[(size_t) index];
        const auto liveChild = live.getChild (position);
        const auto isParam = element.name == "PARAM";
        if (isParam != liveChild.hasType (paramType))
            return false;

        // Any child with an "id" names a parameter to the parameter state, whatever its type.
        if (! isParam)
        {
            if (hasAttribute (document, element, "id") || liveChild.hasProperty (idName))
                return false;
            continue;
        }

        if (element.numAttributes != 2 || element.numChildren != 0 || liveChild.getNumChildren() != 0
            || liveChild.getNumProperties() != 2 || liveChild.getPropertyName (0) != idName
            || liveChild.getPropertyName (1) != valueName)
            return false;

        const auto& id = document.attribute (element, 0);
        const auto& value = document.attribute (element, 1);
        if (id.name != "id" || value.name != "value" || ! sameText (liveChild[idName], id.value))
            return false;

        // The PARAMs usually come in the order of the last state (or in host order), which is
        // matched without a lookup.
        auto order = -1;
        const auto previous =
            (size_t) position < parameterOrderByChild.size() ? parameterOrderByChild[(size_t) position] : -1;
        if (previous >= 0 && sameText (rangedAt (previous)->paramID, id.value))
        {
            order = previous;
        }
        else if (next < all.size() && sameText (rangedAt (next)->paramID, id.value))
        {
            order = next++;
        }
        else if (const auto found = parameterOrderById.find (std::string (id.value)); found != parameterOrderById.end())
        {
            order = found->second;
        }
        if (order < 0 || named[(size_t) order] != 0)
            return false;
        named[(size_t) order] = 1;

        // As from any outside source: a value that is not finite keeps the parameter's, one out of
        // range is clamped; either is then stored as a number, not as its text.
        Row row { position, order, value.value, 0.0f, false };
        const auto* parameter = rangedAt (order);
        const auto number = numberOf (value.value);
        if (! std::isfinite (number))
        {
            row.value = parameter->convertFrom0to1 (parameter->getValue());
            row.asNumber = true;
        }
        else
        {
            const auto& range = parameter->getNormalisableRange();
            const auto clamped = juce::jlimit ((double) range.start, (double) range.end, number);
            row.value = (float) clamped;
            row.asNumber = clamped != number;
        }

        // A value that moves its parameter may be written back as a number rather than as the
        // text it came as (depending on whether the parameter reaches it exactly); only text in
        // the number's own form is the same either way.
        if (! row.asNumber && row.value != plainValueByOrder[(size_t) order]->load()
            && tulvex::stateNumberText ((double) row.value) != value.value)
            return false;

        rows.push_back (row);
        if ((size_t) position >= parameterOrderByChild.size())
            parameterOrderByChild.resize ((size_t) position + 1, -1);
        parameterOrderByChild[(size_t) position] = order;
    }

    if ((int) rows.size() != all.size())
        return false;

    const juce::ScopedLock state (stateLock);
    stopPreview();

    takeRootAttributes (live, document);

    position = 0;
    for (auto index = root.firstChild; index >= 0; index = document.elements[(size_t) index].nextSibling, ++position)
    {
        if (document.elements[(size_t) index].name == "PARAM")
            continue;
        live.removeChild (position, nullptr);
        live.addChild (tulvex::elementTree (document, index), position, nullptr);
    }
    tulvex::clampCabinetInput (live);

    // Each PARAM takes its text; the parameter state moves the parameter when the text changes.
    // Unchanged text still moves a parameter that was set elsewhere since. A parameter that ends
    // elsewhere than its text says is written back as its number, as the parameter state's flush
    // after a whole restore does.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> values;
    values.reserve (rows.size());
    for (const auto& row : rows)
    {
        auto* parameter = rangedAt (row.parameter);
        auto& plainValue = *plainValueByOrder[(size_t) row.parameter];
        auto child = live.getChild (row.child);

        const auto& current = child[valueName];
        const auto same =
            row.asNumber ? current.isDouble() && (double) current == (double) row.value : sameText (current, row.text);
        if (same)
        {
            if (row.value != plainValue.load())
                tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (row.value));
        }
        else if (row.asNumber)
        {
            child.setProperty (valueName, row.value, nullptr);
        }
        else
        {
            child.setProperty (valueName, juce::String::fromUTF8 (row.text.data(), (int) row.text.size()), nullptr);
        }

        if (const auto reached = plainValue.load(); reached != row.value)
            child.setProperty (valueName, reached, nullptr);

        values.emplace_back (parameter, row.value);
    }

    settleParameterValues (values);
    finishStateRestore();
    return true;
}
