#pragma once

#include <juce_core/juce_core.h>

namespace tulvex
{

// One saved request of the assistant ("AIPrompt"), kept so a prompt survives a crash or cancel.
struct AiPromptRecord
{
    juce::String id;
    juce::String prompt;
    juce::String status;
    juce::String summary; // the last status message
    juce::String updated; // ISO 8601 local time with milliseconds
    bool fresh = false;
    bool applyWhenReady = true;
    bool keepRack = false;
    juce::String model = "gpt-6.1-sol";
    juce::String provider = "Codex";

    juce::XmlElement toXml() const;
    static AiPromptRecord fromXml (const juce::XmlElement& xml);
};

namespace ai
{

constexpr int longestStoredPrompt = 8000;

// A new id: a random UUID as 32 lower-case hex digits.
juce::String newRecordId();

// Only ids made by newRecordId name files, so no id can name "Draft", "Connection" or "Toolbar".
bool isValidRecordId (const juce::String& id);

// The current local time as ISO 8601 with milliseconds.
juce::String nowIso8601();

// Writes the record's own file and "Draft.xml" (fills a missing id and `updated` first).
bool savePromptRecord (const juce::File& promptFolder, AiPromptRecord& record);
bool writePromptDraft (const juce::File& promptFolder, const AiPromptRecord& record);
AiPromptRecord loadPromptDraft (const juce::File& promptFolder);
std::vector<AiPromptRecord> loadPromptHistory (const juce::File& promptFolder); // most recent first

} // namespace ai
} // namespace tulvex
