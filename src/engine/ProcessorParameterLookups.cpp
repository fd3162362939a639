// A module's parameters as a group: owner lookup, read, apply and reset. Message thread.

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"

// The scan runs from length minus one downward, so the whole ID is never taken as a key. For
// "osc12.coarse" the prefix "osc12" (length 5) is found before "osc1" (length 4). An ID of one
// character or less returns an empty key.
juce::String TulvexProcessor::moduleKeyForParameter (const juce::String& parameterId) const
{
    // The longest key that is a proper prefix wins: "osc12.coarse" belongs to "osc12", not "osc1".
    for (auto length = parameterId.length() - 1; length > 0; --length)
        if (const auto prefix = parameterId.substring (0, length); moduleIndexByKey.count (prefix) != 0)
            return prefix;
    return {};
}

void TulvexProcessor::indexModuleParameters()
{
    // Rebuilt from scratch; a parameter whose ID has no registered key as a prefix is left out of
    // every group.
    parametersByModule.clear();
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto key = moduleKeyForParameter (ranged->getParameterID()); key.isNotEmpty())
                parametersByModule[key].push_back (ranged);
}

std::vector<tulvex::ModuleSetting> TulvexProcessor::getModuleParameters (const juce::String& key) const
{
    std::vector<tulvex::ModuleSetting> settings;
    const auto found = parametersByModule.find (key);
    if (found == parametersByModule.end())
        return settings;

    // The suffix is the ID with the key cut off ("osc1.coarse" under "osc1" gives ".coarse"), and
    // the value is in the parameter's real units, not 0..1.
    settings.reserve (found->second.size());
    for (auto* ranged : found->second)
        settings.push_back (
            { ranged->getParameterID().substring (key.length()), ranged->convertFrom0to1 (ranged->getValue()) });
    return settings;
}

void TulvexProcessor::applyModuleParameters (const juce::String& key,
                                             const std::vector<tulvex::ModuleSetting>& settings)
{
    for (const auto& setting : settings)
    {
        // Values from files and the clipboard may be anything: non-finite ones leave the knob alone.
        if (! std::isfinite (setting.value))
            continue;

        // A suffix that names no parameter is skipped. Values are clamped to the range before
        // normalising: 14 on a 0..10 range is stored as 10, that is 1.0.
        if (auto* parameter = parameters.getParameter (key + setting.suffix))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto clamped = juce::jlimit (range.start, range.end, setting.value);
            tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (clamped));
        }
    }
}

void TulvexProcessor::resetModuleParameters (const juce::String& key)
{
    // Each parameter goes back to its default, a normalised value. An unknown key changes nothing.
    if (const auto found = parametersByModule.find (key); found != parametersByModule.end())
        for (auto* ranged : found->second)
            tulvex::setHeldValueNotifyingHost (*ranged, ranged->getDefaultValue());
}
