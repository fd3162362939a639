#include "editor/UserSettings.h"

#include <juce_events/juce_events.h>

namespace tulvex
{

juce::PropertiesFile::Options userSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TULVEX";
    options.filenameSuffix = "settings";
    options.folderName = "TULVEX";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

std::unique_ptr<juce::PropertiesFile> createUserSettings()
{
    const auto options = userSettingsOptions();
#if JUCE_LINUX || JUCE_BSD
    // JUCE would use ~/TULVEX; the XDG config folder is where Linux keeps such files.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile (options.folderName)
                          .getChildFile (options.applicationName + "." + options.filenameSuffix);
    return std::make_unique<juce::PropertiesFile> (file, options);
#else
    return std::make_unique<juce::PropertiesFile> (options);
#endif
}

namespace
{
// Deleted (and so saved) at JUCE's shutdown, while its timer can still be stopped.
struct UserSettingsHolder : juce::DeletedAtShutdown
{
    ~UserSettingsHolder() override { clearSingletonInstance(); }

    std::unique_ptr<juce::PropertiesFile> file = createUserSettings();

    JUCE_DECLARE_SINGLETON (UserSettingsHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (UserSettingsHolder)
} // namespace

juce::PropertiesFile& userSettings()
{
    return *UserSettingsHolder::getInstance()->file;
}

} // namespace tulvex
