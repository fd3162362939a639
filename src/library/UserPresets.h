#pragma once

#include "engine/ModuleSetting.h"

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// Documents / "VORN 480-Q" / "Module Presets" / <type key>.
juce::File modulePresetFolder (const juce::String& typeKey);

// The names of a type's user presets ("*.txt" directly in its folder), in natural order.
juce::StringArray listUserPresets (const juce::String& typeKey);

// One user preset's settings; empty when the file does not exist or is refused by readTextFile
// (larger than largestInputFileSize, or not UTF-8).
std::vector<ModuleSetting> readUserPreset (const juce::String& typeKey, const juce::String& name);

// Writes (or replaces) a user preset under the legal form of `name`. False when that name is
// empty or the file could not be written; an existing preset is then left as it was.
bool writeUserPreset (const juce::String& typeKey, const juce::String& name,
                      const std::vector<ModuleSetting>& settings);

} // namespace tulvex
