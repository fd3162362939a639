// A module's parameters as a group: owner lookup, read, apply and reset. Message thread.

#include "engine/TulvexProcessor.h"

juce::String TulvexProcessor::moduleKeyForParameter (const juce::String& parameterId) const
{
    // The longest key that is a proper prefix wins: "osc12.coarse" belongs to "osc12", not "osc1".
    juce::String owner;
    for (const auto& [key, index] : moduleIndexByKey)
        if (parameterId.length() > key.length() && parameterId.startsWith (key) && key.length() > owner.length())
            owner = key;
    return owner;
}

std::vector<tulvex::ModuleSetting> TulvexProcessor::getModuleParameters (const juce::String& key) const
{
    std::vector<tulvex::ModuleSetting> settings;
    if (key.isEmpty())
        return settings;

    for (auto* parameter : getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getParameterID().isEmpty())
            continue;

        const auto id = ranged->getParameterID();
        if (moduleKeyForParameter (id) == key)
            settings.push_back ({ id.substring (key.length()), ranged->convertFrom0to1 (ranged->getValue()) });
    }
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

        if (auto* parameter = parameters.getParameter (key + setting.suffix))
        {
            const auto& range = parameter->getNormalisableRange();
            const auto clamped = juce::jlimit (range.start, range.end, setting.value);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (clamped));
        }
    }
}

void TulvexProcessor::resetModuleParameters (const juce::String& key)
{
    if (key.isEmpty())
        return;

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (moduleKeyForParameter (ranged->getParameterID()) == key)
                ranged->setValueNotifyingHost (ranged->getDefaultValue());
}
