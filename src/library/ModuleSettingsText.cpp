/*
 * Turns module settings into text and back, for two uses: user preset files, whose lines end in CR
 * LF, and the module clipboard, a header line with the type key followed by LF-separated lines.
 * Values are written with formatSettingValue, which formats without the process locale, and both
 * parsers read them back through readSettingValue. The clipboard parser drops the first line
 * without looking at it, so clipboardMatchesType is the check that the text came from this module
 * type.
 */
#include "library/ModuleSettingsText.h"

#include "library/NumberText.h"

namespace tulvex
{
namespace
{
// The header and type key must be followed by "\n" for clipboardMatchesType to accept the text.
// For example, "vorn-module:osc1\n" does not start with "vorn-module:osc\n", so an osc1 copy never
// matches osc. A copy with no settings is just "vorn-module:osc", with no newline, and does not
// match either.
const char* const clipboardHeader = "vorn-module:";

// JUCE's own number reader: no locale, and 0 for text that is no number.
float readSettingValue (const juce::String& text)
{
    return text.getFloatValue();
}
} // namespace

juce::String formatSettingValue (float value)
{
    // The float is widened to double before formatting, so 0.5f gives "0.500000".
    return formatSixDecimals ((double) value);
}

juce::String settingsToText (const std::vector<ModuleSetting>& settings, const juce::String& separator)
{
    juce::StringArray lines;
    for (const auto& setting : settings)
        lines.add (setting.suffix + "=" + formatSettingValue (setting.value));
    // The separator goes only between lines, so an empty settings list gives an empty string.
    return lines.joinIntoString (separator);
}

juce::String userPresetText (const std::vector<ModuleSetting>& settings)
{
    return settingsToText (settings, "\r\n");
}

std::vector<ModuleSetting> parseUserPresetText (const juce::String& text)
{
    std::vector<ModuleSetting> settings;
    // fromLines splits on line breaks, so files with CR LF or with LF alone both read. Duplicate
    // suffixes are all kept, in file order.
    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();
        if (! line.containsChar ('='))
            continue;
        // The split is at the first "=": "cutoff = 2400.000000" gives suffix "cutoff" and value
        // 2400, while "a=b=1" gives suffix "a" and value text "b=1", which reads as 0. A line
        // starting with "=" gives an empty suffix and is still kept.
        settings.push_back ({ line.upToFirstOccurrenceOf ("=", false, false).trim(),
                              readSettingValue (line.fromFirstOccurrenceOf ("=", false, false).trim()) });
    }
    return settings;
}

juce::String moduleClipboardText (const juce::String& typeKey, const std::vector<ModuleSetting>& settings)
{
    juce::String text (clipboardHeader + typeKey);
    if (! settings.empty())
        text << "\n" << settingsToText (settings, "\n");
    return text;
}

bool clipboardMatchesType (const juce::String& clipboardText, const juce::String& typeKey)
{
    return clipboardText.startsWith (clipboardHeader + typeKey + "\n");
}

std::vector<ModuleSetting> parseModuleClipboardText (const juce::String& clipboardText)
{
    auto lines = juce::StringArray::fromLines (clipboardText);
    // The first line is dropped unconditionally, since it is taken to be the header.
    lines.remove (0);

    std::vector<ModuleSetting> settings;
    for (const auto& rawLine : lines)
    {
        const auto line = rawLine.trim();
        if (! line.containsChar ('='))
            continue;
        // Only the whole line is trimmed here, so "cutoff =1" keeps the space inside the suffix
        // "cutoff ", unlike the user preset parser.
        settings.push_back ({ line.upToFirstOccurrenceOf ("=", false, false),
                              readSettingValue (line.fromFirstOccurrenceOf ("=", false, false)) });
    }
    return settings;
}

} // namespace tulvex
