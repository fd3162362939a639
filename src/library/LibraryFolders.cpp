/*
 * Derives the user library's folders from the Documents folder on each call, creates the patches
 * folder with its default collection, and lists collections and their patch files in
 * case-insensitive name order.
 */
#include "library/LibraryFolders.h"

namespace tulvex
{

juce::File productDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("VORN 480-Q");
}

juce::File patchesFolder()
{
    return productDataFolder().getChildFile ("Patches");
}

juce::File patchArchiveFolder()
{
    // A sibling of Patches, so it still lies inside the product folder yet is never listed as a
    // collection.
    return patchesFolder().getSiblingFile ("Patch Archive");
}

juce::File modulePresetsFolder()
{
    return productDataFolder().getChildFile ("Module Presets");
}

void ensureLibraryFolders()
{
    const auto patches = patchesFolder();
    patches.createDirectory();
    for (const auto* name : { defaultCollectionName })
        patches.getChildFile (name).createDirectory();
}

juce::StringArray collectionFolderNames()
{
    ensureLibraryFolders();
    juce::StringArray names;
    // Non-recursive: only direct sub-folders count as collections.
    for (const auto& folder : patchesFolder().findChildFiles (juce::File::findDirectories, false))
        names.add (folder.getFileName());
    names.sort (true);
    return names;
}

juce::StringArray libraryRoot()
{
    return collectionFolderNames();
}

juce::Array<juce::File> listPatchFiles (const juce::String& collection)
{
    const auto folder = patchesFolder().getChildFile (collection);
    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, patchFileWildcard);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareIgnoreCase (b.getFileNameWithoutExtension()) < 0;
    });
    return files;
}

} // namespace tulvex
