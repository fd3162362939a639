/*
 * Stores assistant requests as one XML file per record, named by its id, plus a shared Draft.xml
 * copy of the latest save. savePromptRecord stamps and writes both files, while writePromptDraft
 * refreshes only the draft. The loaders read both kinds back through AiPromptRecord::fromXml.
 * loadPromptDraft prefers Draft.xml and falls back to the newest history record.
 */
#include "ai/PromptRecord.h"

#include "ai/AiConnection.h"
#include "engine/StateInput.h"
#include "library/AtomicWrite.h"

namespace tulvex
{

juce::XmlElement AiPromptRecord::toXml() const
{
    juce::XmlElement xml ("AIPrompt");
    xml.setAttribute ("id", id);
    // The stored prompt is cut to longestStoredPrompt characters, and flags are written as 1 or 0.
    xml.setAttribute ("prompt", prompt.substring (0, ai::longestStoredPrompt));
    xml.setAttribute ("status", status);
    xml.setAttribute ("summary", summary);
    xml.setAttribute ("updated", updated);
    xml.setAttribute ("fresh", fresh ? 1 : 0);
    xml.setAttribute ("applyWhenReady", applyWhenReady ? 1 : 0);
    xml.setAttribute ("keepRack", keepRack ? 1 : 0);
    xml.setAttribute ("model", model);
    xml.setAttribute ("provider", provider);
    return xml;
}

AiPromptRecord AiPromptRecord::fromXml (const juce::XmlElement& xml)
{
    AiPromptRecord record;
    // An absent attribute keeps the default of a new AiPromptRecord, so a file lacking a field
    // still loads; present flags are read through readFlagText.
    const auto flag = [&xml] (const char* name, bool fallback) {
        return xml.hasAttribute (name) ? ai::readFlagText (xml.getStringAttribute (name)) : fallback;
    };

    record.id = xml.getStringAttribute ("id");
    record.prompt = xml.getStringAttribute ("prompt");
    record.status = xml.getStringAttribute ("status");
    record.summary = xml.getStringAttribute ("summary");
    record.updated = xml.getStringAttribute ("updated");
    record.fresh = flag ("fresh", record.fresh);
    record.applyWhenReady = flag ("applyWhenReady", record.applyWhenReady);
    record.keepRack = flag ("keepRack", record.keepRack);
    record.model = xml.getStringAttribute ("model", record.model);
    record.provider = xml.getStringAttribute ("provider", record.provider);
    return record;
}

namespace ai
{
namespace
{
juce::File draftFile (const juce::File& promptFolder)
{
    return promptFolder.getChildFile ("Draft.xml");
}
} // namespace

juce::String newRecordId()
{
    return juce::Uuid().toString().toLowerCase();
}

bool isValidRecordId (const juce::String& id)
{
    // Exactly 32 lower-case hex digits; upper-case, hyphenated or empty ids fail.
    return id.length() == 32 && id.containsOnly ("0123456789abcdef");
}

juce::String nowIso8601()
{
    return juce::Time::getCurrentTime().toISO8601 (true);
}

// Fills a missing id, then refuses any id failing isValidRecordId before writing anything, and
// stamps updated. Both writes are attempted even when the first fails, and the result is true only
// when both succeed.
bool savePromptRecord (const juce::File& promptFolder, AiPromptRecord& record)
{
    if (record.id.isEmpty())
        record.id = newRecordId();

    if (! isValidRecordId (record.id))
        return false;

    record.updated = nowIso8601();
    const auto xml = record.toXml();
    const auto recordWritten = writeXmlFile (promptFolder.getChildFile (record.id + ".xml"), xml);
    const auto draftWritten = writeXmlFile (draftFile (promptFolder), xml);
    return recordWritten && draftWritten;
}

bool writePromptDraft (const juce::File& promptFolder, const AiPromptRecord& record)
{
    return writeXmlFile (draftFile (promptFolder), record.toXml());
}

std::vector<AiPromptRecord> loadPromptHistory (const juce::File& promptFolder)
{
    std::vector<AiPromptRecord> records;
    // The scan is not recursive. Draft.xml is skipped so the draft is not counted as a second
    // record, and files that fail to parse or whose root is not AIPrompt are ignored.
    for (const auto& file : promptFolder.findChildFiles (juce::File::findFiles, false, "*.xml"))
    {
        if (file.getFileName() == "Draft.xml")
            continue;

        if (const auto xml = readXmlFile (file); xml != nullptr && xml->hasTagName ("AIPrompt"))
            records.push_back (AiPromptRecord::fromXml (*xml));
    }

    // Orders by comparing the updated strings, newest first for timestamps in the same format;
    // stable_sort keeps directory order among equal ones.
    std::stable_sort (records.begin(), records.end(),
                      [] (const AiPromptRecord& a, const AiPromptRecord& b) { return a.updated > b.updated; });
    return records;
}

AiPromptRecord loadPromptDraft (const juce::File& promptFolder)
{
    if (const auto xml = readXmlFile (draftFile (promptFolder)); xml != nullptr && xml->hasTagName ("AIPrompt"))
        return AiPromptRecord::fromXml (*xml);

    // Without a usable draft, returns the newest history record, or a default record when the
    // folder holds none.
    const auto history = loadPromptHistory (promptFolder);
    return history.empty() ? AiPromptRecord() : history.front();
}

} // namespace ai
} // namespace tulvex
