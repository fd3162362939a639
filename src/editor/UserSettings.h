#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <memory>

namespace tulvex
{

// The per-user settings shared by every instance of the process: "TULVEX.settings" in the
// "TULVEX" folder of the user's application-data folder (~/.config on Linux), XML, saved 3 s
// after the last change. Made on the first call from any thread; kept until the process ends.
juce::PropertiesFile& userSettings();

// A new settings file with the options above, at the path of the current HOME. Its timed save
// and its save on deletion go through saveUserSettings.
std::unique_ptr<juce::PropertiesFile> createUserSettings();

juce::PropertiesFile::Options userSettingsOptions();

// Writes the settings in the properties file's XML form through the library's atomic writer and
// clears the file's save flag on success. JUCE's own save reports a write cut short by a full
// disk as success and leaves the file cut short; use this one instead of save or saveIfNeeded.
bool saveUserSettings (juce::PropertiesFile& settings);

} // namespace tulvex
