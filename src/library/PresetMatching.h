#pragma once

#include "engine/ModuleSetting.h"
#include "library/ModulePreset.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <vector>

namespace tulvex
{

// True when the parameter's plain value lies within 0.1 % of its range of `value`.
bool parameterMatches (const juce::RangedAudioParameter& parameter, float value);

// True when every setting names an existing parameter of the module (key + suffix) whose value
// matches; false for an empty list.
bool moduleMatchesValues (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                          const std::vector<ModuleSetting>& settings);

// The module's preset caption: the first built-in preset of its type that it matches, else the
// first matching user preset, else "Custom".
juce::String presetNameForModule (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                                  const juce::String& typeKey);

// Sets each parameter the preset names on this module (missing ones skipped), notifying the host.
void applyBuiltInPreset (juce::AudioProcessorValueTreeState& state, const juce::String& moduleKey,
                         const ModulePreset& preset);

std::vector<ModuleSetting> presetSettings (const ModulePreset& preset);

} // namespace tulvex
