/*
 * Names the preset a module's current values correspond to and applies built-in presets.
 * presetNameForModule turns each candidate into suffix/value pairs, builds parameter IDs as module
 * key plus suffix, and tests every pair with parameterMatches; the first candidate whose pairs all
 * match wins.
 */
#include "library/PresetMatching.h"

#include "engine/HeldValueNotification.h"
#include "library/UserPresets.h"

namespace tulvex
{

bool parameterMatches (const juce::RangedAudioParameter& parameter, float value)
{
    const auto& range = parameter.getNormalisableRange();
    // The tolerance scales with the range width: 20..18000 gives 17.98 and 0..10 gives 0.01. The
    // jmax floor keeps a zero-width range at 1e-9 rather than 0.
    const auto tolerance = 0.001 * juce::jmax ((double) range.end - (double) range.start, 0.000001);
    // getValue is normalised, so it is converted back to plain units to compare with the preset's
    // plain value.
    const auto current = (double) parameter.convertFrom0to1 (parameter.getValue());
    return std::abs (current - (double) value) <= tolerance;
}

bool moduleMatchesValues (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                          const std::vector<ModuleSetting>& settings)
{
    // Without this check an empty list would pass vacuously and every module would claim the
    // preset.
    if (settings.empty())
        return false;

    for (const auto& setting : settings)
    {
        // A suffix with no parameter on this module counts as a mismatch.
        const auto* parameter = state.getParameter (moduleKey + setting.suffix);
        if (parameter == nullptr || ! parameterMatches (*parameter, setting.value))
            return false;
    }
    return true;
}

std::vector<ModuleSetting> presetSettings (const ModulePreset& preset)
{
    std::vector<ModuleSetting> settings;
    settings.reserve (preset.values.size());
    for (const auto& [suffix, value] : preset.values)
        settings.push_back ({ suffix, value });
    return settings;
}

juce::String presetNameForModule (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                                  const juce::String& typeKey)
{
    // Built-ins are tried first, so a user preset holding the same values is reported under the
    // built-in name.
    for (const auto& preset : modulePresetsFor (typeKey))
        if (moduleMatchesValues (state, moduleKey, presetSettings (preset)))
            return preset.name;

    // Each call lists the folder and reads every user preset file from disk until one matches.
    for (const auto& name : listUserPresets (typeKey))
        if (moduleMatchesValues (state, moduleKey, readUserPreset (typeKey, name)))
            return name;

    return "Custom";
}

void applyBuiltInPreset (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                         const ModulePreset& preset)
{
    // Preset values are plain, so each is normalised through its own parameter's range before it
    // is set.
    for (const auto& [suffix, value] : preset.values)
        if (auto* parameter = state.getParameter (moduleKey + suffix))
            tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

} // namespace tulvex
