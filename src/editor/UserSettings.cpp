#include "editor/UserSettings.h"

#include "engine/StateInput.h"
#include "library/AtomicWrite.h"

#include <juce_events/juce_events.h>
#include <cstring>

namespace tulvex
{

namespace
{
// Saves through saveUserSettings: the options' delay after a change, and when deleted. JUCE's
// own timed save is switched off; after a failed save on deletion the flag is cleared anyway,
// so JUCE's destructor does not try its own writer.
class UserSettingsFile : public juce::PropertiesFile
{
public:
    UserSettingsFile (const juce::File& settingsFile, const juce::PropertiesFile::Options& settingsOptions) :
        juce::PropertiesFile (settingsFile, withoutOwnSaving (settingsOptions)),
        delayMs (settingsOptions.millisecondsBeforeSaving)
    {
    }

    ~UserSettingsFile() override
    {
        saveTimer.stopTimer();
        if (needsToBeSaved())
            saveUserSettings (*this);
        setNeedsToBeSaved (false);
    }

protected:
    void propertyChanged() override
    {
        juce::PropertiesFile::propertyChanged();
        if (delayMs > 0)
            saveTimer.startTimer (delayMs);
        else if (delayMs == 0)
            saveUserSettings (*this);
    }

private:
    static juce::PropertiesFile::Options withoutOwnSaving (juce::PropertiesFile::Options options)
    {
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    struct SaveTimer : juce::Timer
    {
        explicit SaveTimer (UserSettingsFile& f) : owner (f) {}
        void timerCallback() override
        {
            stopTimer();
            if (owner.needsToBeSaved())
                saveUserSettings (owner);
        }
        UserSettingsFile& owner;
    };

    int delayMs;
    SaveTimer saveTimer { *this };
};
} // namespace

juce::PropertiesFile::Options userSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "TULVEX";
    options.filenameSuffix = "settings";
    options.folderName = "TULVEX";
    options.osxLibrarySubFolder = "Application Support";
    return options;
}

namespace
{
// JUCE's binary layouts start with "PROP" or "CPRP" and hold no XML.
bool isBinarySettingsFile (const juce::File& file)
{
    char magic[4] {};
    juce::FileInputStream in (file);
    return in.openedOk() && in.read (magic, 4) == 4
           && (std::memcmp (magic, "PROP", 4) == 0 || std::memcmp (magic, "CPRP", 4) == 0);
}

// PropertiesFile parses an XML file with JUCE's unlimited parser: a file our reader refuses is
// moved aside (kept for the user) so the settings start afresh. Where it cannot be moved, the
// settings live in memory only and the file is never touched.
juce::File usableSettingsFile (const juce::File& file, juce::PropertiesFile::Options& options)
{
    if (! file.existsAsFile() || isBinarySettingsFile (file) || readXmlFile (file) != nullptr)
        return file;

    if (file.moveFileTo (file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false)))
        return file;

    options.doNotSave = true;
    return {};
}
} // namespace

std::unique_ptr<juce::PropertiesFile> createUserSettings()
{
    auto options = userSettingsOptions();
#if JUCE_LINUX || JUCE_BSD
    // JUCE would use ~/TULVEX; the XDG config folder is where Linux keeps such files.
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile (options.folderName)
                          .getChildFile (options.applicationName + "." + options.filenameSuffix);
#else
    const auto file = options.getDefaultFile();
#endif
    const auto usable = usableSettingsFile (file, options);
    return std::make_unique<UserSettingsFile> (usable, options);
}

bool saveUserSettings (juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock (settings.getLock());
    const auto file = settings.getFile();
    if (file == juce::File() || file.isDirectory())
        return false;

    // The XML form JUCE reads back: PROPERTIES with one VALUE (name, val) per setting.
    const auto xml = settings.createXml ("PROPERTIES");
    if (xml == nullptr || ! writeXmlFile (file, *xml))
        return false;

    settings.setNeedsToBeSaved (false);
    return true;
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
