#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace tulvex
{

// The per-user settings shared by every instance of the process: "TULVEX.settings" in the
// "TULVEX" folder of the user's application-data folder (~/.config on Linux), XML, saved 3 s
// after the last change. Made on the first call from any thread; kept until the process ends.
juce::PropertiesFile& userSettings();

// A new settings file with the options above, at the path of the current HOME.
std::unique_ptr<juce::PropertiesFile> createUserSettings();

juce::PropertiesFile::Options userSettingsOptions();

} // namespace tulvex
