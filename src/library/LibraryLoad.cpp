/*
 * Loads one library browser row into the processor as a single undoable step, from either a patch
 * file or the factory table. For file rows the current theme and cableway can be kept in place of
 * the file's own. Every load tags the state with the row's file and collection.
 */
#include "library/LibraryLoad.h"

#include "engine/TulvexProcessor.h"
#include "library/PatchFiles.h"

#include <array>
#include <optional>

namespace tulvex
{
namespace
{
// The panel finish and cable style of a state; an absent property stays absent.
using Look = std::array<std::optional<juce::var>, 2>;
const char* const lookProperties[] { "theme", "cableway" };

Look lookOf (const juce::ValueTree& state)
{
    Look look;
    for (size_t i = 0; i < look.size(); ++i)
        if (state.hasProperty (lookProperties[i]))
            look[i] = state.getProperty (lookProperties[i]);
    return look;
}

// An absent property is removed, so a look stored in the loaded file cannot leak through.
void restoreLook (juce::ValueTree state, const Look& look)
{
    for (size_t i = 0; i < look.size(); ++i)
    {
        if (look[i].has_value())
            state.setProperty (lookProperties[i], *look[i], nullptr);
        else
            state.removeProperty (lookProperties[i], nullptr);
    }
}
} // namespace

bool loadLibraryEntry (TulvexProcessor& processor, const vorn::PatchEntry& row, bool loadWithSavedLook)
{
    std::unique_ptr<juce::XmlElement> xml;
    // Only file rows read XML; for factory rows xml stays null, which selects loadFactoryPatch
    // inside the lambda.
    if (row.factoryIndex < 0)
    {
        if (! juce::File::isAbsolutePath (row.file))
            return false;
        xml = readPatchFile (juce::File (row.file));
        if (xml == nullptr)
            return false;
    }

    // Stays true for factory rows, which have no restore to fail.
    bool restored = true;
    processor.performUndoable ([&] {
        if (xml != nullptr)
        {
            // Captured before restoreStateXml replaces the tree.
            const auto look = lookOf (processor.parameters.state);
            restored = processor.restoreStateXml (*xml);
            // A failed restore returns before tagging, and false is returned.
            if (! restored)
                return;

            if (! loadWithSavedLook)
                restoreLook (processor.parameters.state, look);
            // The row's name replaces any name stored in the file.
            processor.parameters.state.setProperty ("patchName", row.name, nullptr);
        }
        else
        {
            processor.loadFactoryPatch (row.factoryIndex);
        }

        // restoreStateXml replaces the tree, so it is looked up again here.
        auto state = processor.parameters.state;
        state.setProperty ("libraryFile", row.file, nullptr);
        state.setProperty ("libraryCollection", row.collection, nullptr);
    });
    return restored;
}

} // namespace tulvex
