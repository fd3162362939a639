/*
 * Names, places, writes and reads patch files. writePatchAs stamps the tree's patchName with the
 * final file name before writing through a temporary, so the stored name matches the file. The
 * quick save and the browser's save both use it; they differ in the target folder and in what they
 * set on the live state afterwards.
 */
#include "library/PatchFiles.h"
#include "generation/PatchNames.h"

#include "engine/StateInput.h"
#include "engine/TulvexProcessor.h"
#include "library/AtomicWrite.h"
#include "library/LibraryFolders.h"

namespace tulvex
{

juce::String legalPatchFileName (const juce::String& name)
{
    return juce::File::createLegalFileName (name);
}

juce::File freePatchFile (const juce::File& folder, const juce::String& legalName)
{
    return folder.getNonexistentChildFile (legalName, patchFileSuffix, false);
}

namespace
{
// Names the tree after the file and writes it; the folder must exist.
bool writePatchAs (const juce::File& file, juce::XmlElement& stateXml)
{
    // The caller's tree is changed in place and keeps this name after the call.
    stateXml.setAttribute ("patchName", file.getFileNameWithoutExtension());
    return writeThroughTemporary (file, [&stateXml] (juce::OutputStream& out) { stateXml.writeTo (out, {}); });
}
} // namespace

juce::String writeUserPatchFile (const juce::File& patches, const juce::String& name, juce::XmlElement& stateXml)
{
    const auto folder = patches.getChildFile (defaultCollectionName);
    if (folder.createDirectory().failed())
        return {};

    const auto legal = legalPatchFileName (name);
    if (legal.isEmpty())
        return {};

    // When the plain name is already on disk the next free numbered name is used, e.g. with
    // Drift.q480q present the file becomes Drift2.q480q.
    const auto file = freePatchFile (folder, legal);
    return writePatchAs (file, stateXml) ? file.getFullPathName() : juce::String();
}

juce::String saveUserPatch (TulvexProcessor& processor, juce::Random& rng, const juce::File& patches)
{
    auto xml = processor.createStateXml();
    if (xml == nullptr)
        return {};

    const auto path = writeUserPatchFile (patches, randomPatchName (rng), *xml);
    // The live name comes from the file actually written, which may carry a number, not from the
    // drawn name.
    if (path.isNotEmpty())
        processor.parameters.state.setProperty ("patchName", juce::File (path).getFileNameWithoutExtension(), nullptr);
    return path;
}

juce::File savePatchToCollection (TulvexProcessor& processor, const juce::String& collection, const juce::String& name)
{
    // Trimming before legalising makes a name of only spaces come out empty and be refused.
    const auto legal = legalPatchFileName (name.trim());
    if (legal.isEmpty())
        return {};

    auto xml = processor.createStateXml();
    if (xml == nullptr)
        return {};

    const auto folder = patchesFolder().getChildFile (collection);
    folder.createDirectory();

    const auto file = freePatchFile (folder, legal);
    if (! writePatchAs (file, *xml))
        return {};

    // libraryCollection uses the same "Saved / <folder>" form that the list gives its saved rows,
    // so the state's record matches the label of that collection.
    auto& state = processor.parameters.state;
    state.setProperty ("patchName", file.getFileNameWithoutExtension(), nullptr);
    state.setProperty ("libraryFile", file.getFullPathName(), nullptr);
    state.setProperty ("libraryCollection", "Saved / " + collection, nullptr);
    return file;
}

std::unique_ptr<juce::XmlElement> readPatchFile (const juce::File& file)
{
    auto xml = readXmlFile (file);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMS"))
        return nullptr;
    return xml;
}

} // namespace tulvex
