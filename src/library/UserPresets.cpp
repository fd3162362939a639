/*
 * Stores a module type's user presets as text files, one folder per type key, each file named by
 * the legal form of the preset name plus ".txt". Reading and writing both pass the name through
 * legalPatchFileName, so both reach the same file for a given name.
 */
#include "library/UserPresets.h"

#include "engine/StateInput.h"
#include "library/AtomicWrite.h"
#include "library/LibraryFolders.h"
#include "library/ModuleSettingsText.h"
#include "library/PatchFiles.h"

namespace tulvex
{
namespace
{
const char* const presetSuffix = ".txt";

juce::File userPresetFile (const juce::String& typeKey, const juce::String& legalName)
{
    return modulePresetFolder (typeKey).getChildFile (legalName + presetSuffix);
}
} // namespace

juce::File modulePresetFolder (const juce::String& typeKey)
{
    return modulePresetsFolder().getChildFile (typeKey);
}

juce::StringArray listUserPresets (const juce::String& typeKey)
{
    juce::StringArray names;
    const auto folder = modulePresetFolder (typeKey);
    // A missing folder yields an empty list, and reading does not create the folder.
    if (! folder.isDirectory())
        return names;

    // Only plain files directly in the folder are found, with no recursion.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetSuffix))
        names.add (file.getFileNameWithoutExtension());
    // With natural order, "Bass 2" comes before "Bass 10".
    names.sortNatural();
    return names;
}

std::vector<ModuleSetting> readUserPreset (const juce::String& typeKey, const juce::String& name)
{
    const auto legal = legalPatchFileName (name);
    // A name with no legal form reads as an empty preset, which matches no module.
    if (legal.isEmpty())
        return {};

    // A file too large or not UTF-8 is refused like a missing one: applying it changes nothing.
    const auto text = readTextFile (userPresetFile (typeKey, legal));
    return text ? parseUserPresetText (*text) : std::vector<ModuleSetting> {};
}

bool writeUserPreset (const juce::String& typeKey, const juce::String& name, const std::vector<ModuleSetting>& settings)
{
    const auto legal = legalPatchFileName (name);
    if (legal.isEmpty())
        return false;

    // The folder is created on demand, so the first preset of a type can be saved.
    modulePresetFolder (typeKey).createDirectory();
    // The text is converted once to bytes. The lambda captures them by reference, and they outlive
    // the write call.
    const auto text = userPresetText (settings).toStdString();
    return writeThroughTemporary (userPresetFile (typeKey, legal),
                                  [&text] (juce::OutputStream& out) { out.write (text.data(), text.size()); });
}

} // namespace tulvex
