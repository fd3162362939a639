/*
 * Turns the module registry's layout tables into the host's parameter list. Passes expand into
 * groups, and groups expand into rows, repeated per channel when tagged. Each row becomes one JUCE
 * parameter whose ID and name join the instance key, row suffix, channel tag and word. The pool
 * list orders passes by position across all types.
 */
#include "engine/ParameterLayout.h"

#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"

#include <algorithm>
#include <cmath>

namespace tulvex
{

juce::NormalisableRange<float> rangeWithCentre (float minValue, float maxValue, float centre)
{
    // JUCE maps a normalised p to min + (max - min) * p^(1/skew), so this skew puts p = 0.5 on
    // centre. For 20..20000 with centre 1000, (1000 - 20) / 19980 ≈ 0.049, which gives a skew of
    // about 0.23.
    const auto skew = std::log (0.5f) / std::log ((centre - minValue) / (maxValue - minValue));
    return { minValue, maxValue, 0.0f, skew };
}

void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name, float minValue,
                        float maxValue, float defaultValue, float centre)
{
    // A centre of zero or below selects the linear range, so a skew can only be asked for around a
    // positive centre.
    const auto range = centre > 0.0f ? rangeWithCentre (minValue, maxValue, centre)
                                     : juce::NormalisableRange<float> (minValue, maxValue, 0.0f, 1.0f);
    list.push_back (
        std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range, defaultValue));
}

void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items, int defaultIndex)
{
    list.push_back (
        std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, items, defaultIndex));
}

void addParameterRow (ParameterList& list, const juce::String& id, const juce::String& name, const ParameterRow& row,
                      float defaultValue)
{
    const juce::ParameterID parameterId { id, 1 };

    switch (row.kind)
    {
        case ParameterKind::continuous:
            addFloatParameter (list, id, name, row.minValue, row.maxValue, defaultValue, row.centre);
            return;
        case ParameterKind::stepped:
            // An interval of 1 makes the float snap to whole steps while it stays a float
            // parameter.
            list.push_back (std::make_unique<juce::AudioParameterFloat> (
                parameterId, name, juce::NormalisableRange<float> (row.minValue, row.maxValue, 1.0f), defaultValue));
            return;
        case ParameterKind::integer:
            // The row's float bounds and default are truncated toward zero, so 2.7 becomes 2.
            list.push_back (std::make_unique<juce::AudioParameterInt> (parameterId, name, (int) row.minValue,
                                                                       (int) row.maxValue, (int) defaultValue));
            return;
        case ParameterKind::choice: addChoiceParameter (list, id, name, row.items, (int) defaultValue); return;
        case ParameterKind::toggle:
            list.push_back (std::make_unique<juce::AudioParameterBool> (parameterId, name, defaultValue >= 0.5f));
            return;
    }
}

namespace
{
// The display name's start: the module name and, for a type with several instances, the
// unit letter ("Time Rift A", "Bridge").
juce::String namePrefix (const ModuleTypeInfo& type, int instance)
{
    return type.keyForm == KeyForm::single ? type.moduleName : type.moduleName + " " + unitLetter (instance);
}

juce::String channelName (ChannelTag place, const juce::String& start, const juce::String& tag,
                          const juce::String& word)
{
    switch (place)
    {
        // With start "X", tag "1" and word "Level": afterLetter gives "X1 Level", beforeWord gives
        // "X 1Level", and every other placement falls through to "X 1 Level".
        case ChannelTag::afterLetter: return start + tag + " " + word;
        case ChannelTag::beforeWord: return start + " " + tag + word;
        case ChannelTag::afterBlank:
        case ChannelTag::afterSuffix:
        case ChannelTag::none: break;
    }
    return start + " " + tag + " " + word;
}

void addGroup (ParameterList& list, const ModuleTypeInfo& type, int instance, const ParameterGroup& group)
{
    const auto key = instanceKey (type, instance);
    const auto start = namePrefix (type, instance);

    // Untagged groups add each row once, keyed by the row suffix alone and with the row's own
    // default.
    if (group.tag == ChannelTag::none)
    {
        for (auto table : group.tables)
            for (const auto& row : table())
                addParameterRow (list, key + row.suffix, start + " " + row.word, row, row.defaultValue);
        return;
    }

    // Channels form the outer loop, so all rows of the first channel come before those of the
    // second.
    for (size_t c = 0; c < group.channels.size(); ++c)
    {
        const auto& tag = group.channels[c];
        for (auto table : group.tables)
            for (const auto& row : table())
            {
                const auto id = group.tag == ChannelTag::afterSuffix ? key + row.suffix + tag : key + tag + row.suffix;
                // defaultFor receives the row suffix and the 1-based channel number. Without it,
                // every channel shares the row default.
                const auto defaultValue =
                    group.defaultFor != nullptr ? group.defaultFor (row.suffix, (int) c + 1) : row.defaultValue;
                addParameterRow (list, id, channelName (group.tag, start, tag, row.word), row, defaultValue);
            }
    }
}

void addPass (ParameterList& list, const ModuleTypeInfo& type, const LayoutPass& pass, int instance)
{
    for (const auto& group : pass.groups)
        addGroup (list, type, instance, group);
}
} // namespace

ParameterList createModuleParameters()
{
    std::vector<std::pair<const ModuleTypeInfo*, const LayoutPass*>> passes;
    for (const auto& type : poolTypes())
        for (const auto& pass : type.layout)
            passes.emplace_back (&type, &pass);
    // The sort is stable, so passes with equal position keep registry order, type by type and pass
    // by pass within a type.
    std::stable_sort (passes.begin(), passes.end(),
                      [] (const auto& a, const auto& b) { return a.second->position < b.second->position; });

    ParameterList list;
    list.reserve (5469);
    // Each pass is expanded for every instance of its type before the next pass starts.
    for (const auto& [type, pass] : passes)
        for (int i = 0; i < type->instances; ++i)
            addPass (list, *type, *pass, i);
    return list;
}

ParameterList createInstanceParameters (const ModuleTypeInfo& type, int instance)
{
    ParameterList list;
    // There is no position sort here: passes follow the type's own layout order.
    for (const auto& pass : type.layout)
        addPass (list, type, pass, instance);
    return list;
}

} // namespace tulvex

juce::AudioProcessorValueTreeState::ParameterLayout TulvexProcessor::createParameterLayout()
{
    auto list = tulvex::createModuleParameters();
    // The parameters move into the layout, and the emptied local list is then discarded.
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}
