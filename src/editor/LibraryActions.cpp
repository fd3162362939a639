// The editor's library actions: the browser, loading and stepping through library rows, saving
// into a collection, QUICK SAVE and the two stars. Every patch change is one undo step.

#include "editor/TulvexEditor.h"
#include "editor/UserSettings.h"
#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryFolders.h"
#include "library/LibraryLoad.h"
#include "library/PatchFiles.h"
#include "library/PatchList.h"

namespace
{
// User-settings key for whether a library load also applies the patch's saved look. Both the
// browser's checkbox and every load read it, and it counts as true when unset.
const char* const loadLookSetting = "loadWithSavedLook";
// quickSave sets quickSaveResetTime this many milliseconds past the moment of a successful save.
constexpr double savedCaptionMs = 2200.0;

// The open patch's row, matched from the library file and patch name stored in the state plus the
// current program number. The browser and the previous/next buttons both start from this row.
vorn::PatchEntry currentLibraryRow (TulvexProcessor& processor, const std::vector<vorn::PatchEntry>& list)
{
    const auto& state = processor.parameters.state;
    return tulvex::findPatchEntryForFile (list, state["libraryFile"].toString(), state["patchName"].toString(),
                                          processor.getCurrentProgram());
}
} // namespace

void TulvexEditor::connectLibraryButtons()
{
    libraryButton.onClick = [this] { openLibrary(); };
    patchNameBox.onClick = [this] { openLibrary(); };
    previousButton.onClick = [this] { stepLibrary (-1); };
    nextButton.onClick = [this] { stepLibrary (+1); };
    quickSaveButton.onClick = [this] { quickSave(); };
    favoriteButton.onClick = [this] { toggleFavorite(); };
}

void TulvexEditor::openLibrary()
{
    // The folders are made before the list is built from the patches folder.
    tulvex::ensureLibraryFolders();
    const auto list = tulvex::buildPatchList (tulvex::patchesFolder());
    const auto row = currentLibraryRow (processorRef, list);

    const auto& state = processorRef.parameters.state;
    auto name = state["patchName"].toString();
    const auto& factory = tulvex::factoryPatches();
    const auto program = processorRef.getCurrentProgram();
    // With no stored name, a current program inside the factory list lends its factory name. A
    // negative or out-of-range program leaves the name empty.
    if (name.isEmpty() && juce::isPositiveAndBelow (program, (int) factory.size()))
        name = factory[(size_t) program].name;

    // The browser's callbacks can run after this editor has closed, so each checks the safe
    // pointer first and then answers false or an empty File.
    juce::Component::SafePointer<TulvexEditor> safeThis (this);
    auto browser = std::make_unique<tulvex::PatchBrowser> (
        row.sourceId(), row.collection, name, tulvex::userSettings().getBoolValue (loadLookSetting, true),
        [safeThis] (const vorn::PatchEntry& entry) {
            return safeThis != nullptr && safeThis->loadLibraryEntry (entry);
        },
        [safeThis] (juce::String collection, juce::String patchName) {
            return safeThis != nullptr ? safeThis->savePatchToCollection (collection, patchName) : juce::File();
        },
        [] (bool on) {
            // This callback needs no editor, so it writes and saves the user setting directly.
            auto& settings = tulvex::userSettings();
            settings.setValue (loadLookSetting, on);
            tulvex::saveUserSettings (settings);
        },
        [safeThis] (const vorn::PatchEntry& entry) {
            return safeThis != nullptr && safeThis->toggleFavoriteSnapshot (entry);
        });
    // At most 600 by 480, and 32 pixels short of the editor when that is smaller. For example, a
    // 500-pixel-wide editor gives a 468-pixel-wide browser.
    browser->setSize (juce::jmin (getWidth() - 32, 600), juce::jmin (getHeight() - 32, 480));
    // The call-out box owns the browser; libraryBrowser only points at it.
    libraryBrowser = browser.get();
    juce::CallOutBox::launchAsynchronously (std::move (browser), getLocalArea (&header, libraryButton.getBounds()),
                                            this);
}

bool TulvexEditor::loadLibraryEntry (const vorn::PatchEntry& row)
{
    // On failure nothing is refreshed and false goes back to the browser or stepLibrary.
    if (! tulvex::loadLibraryEntry (processorRef, row, tulvex::userSettings().getBoolValue (loadLookSetting, true)))
        return false;
    refreshAfterPatchChange();
    return true;
}

void TulvexEditor::stepLibrary (int direction)
{
    // The list is rebuilt on each step, so patches saved since the last step are included.
    const auto list = tulvex::buildPatchList (tulvex::patchesFolder());
    const auto row = currentLibraryRow (processorRef, list);
    const auto index = tulvex::stepInCollection (list, row.sourceId(), row.collection, direction);
    // A negative index leaves the current patch open.
    if (index < 0)
        return;
    if (! loadLibraryEntry (list[(size_t) index]))
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tulvex::patchLoadFailedTitle,
                                                tulvex::patchLoadFailedMessage);
}

juce::File TulvexEditor::savePatchToCollection (const juce::String& collection, const juce::String& name)
{
    return tulvex::savePatchToCollection (processorRef, collection, name);
}

bool TulvexEditor::toggleFavoriteSnapshot (const vorn::PatchEntry& row)
{
    return tulvex::toggleFavoriteSnapshot (tulvex::patchArchiveFolder(), row);
}

void TulvexEditor::toggleFavorite()
{
    const auto outcome = tulvex::toggleFavorite (processorRef, tulvex::patchArchiveFolder());
    // No outcome leaves the star button as it was.
    if (! outcome.has_value())
        return;
    const auto texts = tulvex::favoriteToggleTexts (*outcome);
    favoriteButton.setButtonText (texts.starText);
    favoriteButton.setTooltip (texts.tooltip);
    if (*outcome == tulvex::FavoriteToggle::failed)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, tulvex::favoriteFailedTitle,
                                                tulvex::favoriteFailedMessage);
    // The timer re-reads the star on its next tick.
    seenPatchKey = {};
}

void TulvexEditor::quickSave()
{
    const auto path = tulvex::saveUserPatch (processorRef, juce::Random::getSystemRandom(), tulvex::patchesFolder());
    // An empty path means nothing was written: the caption and reset time go back to their idle
    // values before the warning.
    if (path.isEmpty())
    {
        quickSaveButton.setButtonText ("QUICK SAVE");
        quickSaveResetTime = 0.0;
        quickSaveButton.setTooltip ("Save failed. Click to try saving to My Patches again.");
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Patch could not be saved",
                                                "Vantorix could not write to My Patches. Your current patch is still "
                                                "open.");
        return;
    }

    auto& state = processorRef.parameters.state;
    // Storing the new file and collection lets currentLibraryRow find the saved patch as the
    // current row afterwards.
    state.setProperty ("libraryFile", path, nullptr);
    state.setProperty ("libraryCollection", "Saved / My Patches", nullptr);
    quickSaveButton.setButtonText ("SAVED");
    quickSaveResetTime = juce::Time::getMillisecondCounterHiRes() + savedCaptionMs;
    quickSaveButton.setTooltip ("Saved to My Patches: " + juce::File (path).getFileNameWithoutExtension());
}
