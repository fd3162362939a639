#pragma once

#include "engine/ModuleSetting.h"

#include <vector>

namespace tulvex
{

// A value as preset files and the clipboard carry it: fixed notation with six decimals.
juce::String formatSettingValue (float value);

// "suffix=value" lines joined with `separator`, no separator after the last line.
juce::String settingsToText (const std::vector<ModuleSetting>& settings, const juce::String& separator);

// A user preset file's content: lines separated by CR LF, no final line break.
juce::String userPresetText (const std::vector<ModuleSetting>& settings);

// A user preset file read back: each line trimmed; empty lines and lines without "=" skipped;
// suffix and value trimmed around the first "="; a value that is no number reads as 0.
std::vector<ModuleSetting> parseUserPresetText (const juce::String& text);

// The module clipboard text: "vorn-module:" + type key, then one line per setting, LF between
// lines and none at the end.
juce::String moduleClipboardText (const juce::String& typeKey, const std::vector<ModuleSetting>& settings);

// True when the clipboard text was copied from a module of this type (paste is offered).
bool clipboardMatchesType (const juce::String& clipboardText, const juce::String& typeKey);

// The settings of a clipboard text: the first line dropped, the rest read like preset lines
// except that the suffix is taken as it stands before the first "=".
std::vector<ModuleSetting> parseModuleClipboardText (const juce::String& clipboardText);

} // namespace tulvex
