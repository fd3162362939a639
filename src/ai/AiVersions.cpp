/*
 * Saves AI edits as version folders under the archive and reads them back. writeAiVersion creates
 * a folder named by a new record id holding the patch before the edit, the patch after it, and a
 * Revision.xml with the prompt, summary, provider, model, time and parent revision. listAiVersions
 * returns only folders that hold all three files, newest first. commitAiVersion first checks that
 * the live patch still matches the before state, then writes the version and loads the re-read
 * After file into the live processor.
 */
#include "ai/AiVersions.h"

#include "ai/PromptRecord.h"
#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/PatchDigest.h"

namespace tulvex::ai
{

juce::File aiVersionsFolder (const juce::File& archiveFolder)
{
    return archiveFolder.getChildFile ("AI Versions");
}

juce::String writeAiVersion (const juce::File& archiveFolder, const juce::XmlElement& before,
                             const juce::XmlElement& after, const juce::String& prompt, const juce::String& summary,
                             const juce::String& provider, const juce::String& model)
{
    const auto id = newRecordId();
    const auto folder = aiVersionsFolder (archiveFolder).getChildFile (id);
    // An existing folder with the new id counts as a failure instead of being overwritten, so one
    // version's files are never mixed with another's.
    if (folder.exists() || folder.createDirectory().failed())
        return {};

    juce::XmlElement revision ("AIRevision");
    revision.setAttribute ("schema", 1);
    revision.setAttribute ("name", after.getStringAttribute ("patchName", "AI patch"));
    revision.setAttribute ("summary", summary);
    revision.setAttribute ("prompt", prompt);
    revision.setAttribute ("provider", provider);
    revision.setAttribute ("model", model);
    revision.setAttribute ("created", nowIso8601());
    // The parent is the before patch's aiRevision attribute, which is empty unless that patch was
    // itself loaded from an AI version; this links versions into a chain.
    revision.setAttribute ("parent", before.getStringAttribute ("aiRevision"));

    const auto afterFile = folder.getChildFile ("After.q480q");
    // The After copy carries this version's id and its own file path, so once it is reloaded the
    // live patch points at this version and the next version's parent names it.
    juce::XmlElement afterCopy (after);
    afterCopy.setAttribute ("aiRevision", id);
    afterCopy.setAttribute ("libraryFile", afterFile.getFullPathName());
    afterCopy.setAttribute ("libraryCollection", "AI Versions");

    // The && chain stops at the first failed write, and the folder removal below then clears
    // whatever part was written.
    const auto written = writeXmlFile (folder.getChildFile ("Before.q480q"), before)
                         && writeXmlFile (afterFile, afterCopy)
                         && writeXmlFile (folder.getChildFile ("Revision.xml"), revision);
    if (! written)
    {
        folder.deleteRecursively();
        return {};
    }
    return afterFile.getFullPathName();
}

std::vector<AiVersionEntry> listAiVersions (const juce::File& archiveFolder)
{
    std::vector<AiVersionEntry> entries;
    for (const auto& folder : aiVersionsFolder (archiveFolder).findChildFiles (juce::File::findDirectories, false))
    {
        const auto revision = readXmlFile (folder.getChildFile ("Revision.xml"));
        if (revision == nullptr || ! folder.getChildFile ("Before.q480q").existsAsFile()
            || ! folder.getChildFile ("After.q480q").existsAsFile())
            continue;

        entries.push_back ({ folder.getFullPathName(), revision->getStringAttribute ("name"),
                             revision->getStringAttribute ("summary"), revision->getStringAttribute ("prompt"),
                             revision->getStringAttribute ("created") });
    }

    // Descending comparison of the created strings puts the largest stamp first; stable_sort keeps
    // directory order for equal stamps.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const AiVersionEntry& a, const AiVersionEntry& b) { return a.created > b.created; });
    return entries;
}

juce::String commitAiVersion (TulvexProcessor& live, const juce::XmlElement& before, const juce::XmlElement& after,
                              const juce::String& prompt, const juce::String& summary, const juce::File& archiveFolder,
                              const juce::String& provider, const juce::String& model)
{
    const auto current = live.createStateXml();
    // A missing current state counts as changed. Besides the patch digest, the name and library
    // file are compared, so a rename or a save-as during the request also blocks the commit.
    const auto changed = current == nullptr || patchDigest (before, false) != patchDigest (*current, false)
                         || before.getStringAttribute ("patchName") != current->getStringAttribute ("patchName")
                         || before.getStringAttribute ("libraryFile") != current->getStringAttribute ("libraryFile");
    if (changed)
        return "Your patch changed while AI was working. Generate again from the current patch; your edits have been "
               "kept.";

    const auto afterPath = writeAiVersion (archiveFolder, before, after, prompt, summary, provider, model);
    if (afterPath.isEmpty())
        return "Could not save the AI version. Your current patch is unchanged.";

    // The re-read file is applied instead of `after`, so the live state matches what was saved,
    // including the aiRevision and libraryFile attributes.
    const auto saved = readXmlFile (juce::File (afterPath));
    if (saved == nullptr)
        return "Could not reopen the saved AI version.";

    live.performUndoable ([&] { live.restoreStateXml (*saved); });
    return {};
}

} // namespace tulvex::ai
