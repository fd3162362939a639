#pragma once

#include "library/Favorites.h"
#include "library/PatchEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>
#include <vector>

namespace tulvex
{

// The library window: the library list with a collection box and a search field, the loaded
// patch and the favorites marked, a row opens on click or Return, stars toggle favorites, and a
// copy of the current patch can be saved into a collection. It knows nothing of the processor:
// everything that touches the patch or the settings goes through the four callbacks.
// Message thread only.
class PatchBrowser : public juce::Component, public juce::ListBoxModel
{
public:
    using LoadCallback = std::function<bool (const vorn::PatchEntry&)>;
    using SaveCallback = std::function<juce::File (juce::String collection, juce::String name)>;
    using LookCallback = std::function<void (bool)>;
    using FavoriteCallback = std::function<bool (const vorn::PatchEntry&)>;

    PatchBrowser (const juce::String& currentSourceId, const juce::String& initialCollection,
                  const juce::String& initialName, bool loadLook, LoadCallback onLoad, SaveCallback onSave,
                  LookCallback onLookChanged, FavoriteCallback onToggleFavorite);
    ~PatchBrowser() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    juce::String getNameForRow (int row) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;
    void returnKeyPressed (int row) override;
    juce::String getTooltipForRow (int row) override;

    // The filtering pass over the list, and the rebuild from disk followed by it.
    void applyFilters();
    void reloadEntries();

    void loadEntry (int row);
    void showSavePanel (bool show);
    void saveCopy();

    // The menu a right click on a row opens; its items carry their actions.
    juce::PopupMenu buildRowMenu (int row);

    // The row of a filtered index, or null when out of range.
    const vorn::PatchEntry* filteredEntry (int row) const;
    bool isFavoriteRow (const vorn::PatchEntry& row) const;

    std::vector<vorn::PatchEntry> entries;
    std::vector<FavoriteEntry> favoritesCache;
    std::vector<int> filteredRows;
    juce::StringArray collectionNames;
    juce::String currentId;
    bool savePanelShown = false;

    juce::ComboBox collectionBox { "Patch collection" };
    juce::TextEditor searchField { "Search patches" };
    juce::ListBox listBox { "Library patches" };
    juce::Label titleLabel, countLabel, statusLabel;
    juce::TextButton saveCopyButton { "Save a copy" }, doneButton { "Done" }, saveButton { "Save" },
        cancelButton { "Cancel" };
    juce::ToggleButton loadLookToggle { "Load patch look" };
    juce::TextEditor nameField { "Save patch name" };
    juce::ComboBox folderBox { "Save patch category" };

private:
    void buildCollectionBox (const juce::String& initialCollection);
    void selectCollection (const juce::String& label);
    void starRow (const vorn::PatchEntry& row, bool reportFailure);
    void restoreVersionBefore (vorn::PatchEntry row);

    LoadCallback onLoad;
    SaveCallback onSave;
    LookCallback onLookChanged;
    FavoriteCallback onToggleFavorite;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatchBrowser)
};

// The "Favorite note" dialog of a favorite row, ready to be entered modally; its "Save" writes the
// note through saveFavoriteNote.
std::unique_ptr<juce::AlertWindow> makeFavoriteNoteWindow (const vorn::PatchEntry& row, const juce::String& note);

// Writes a favorite row's note, keeping its candidate flag. True when the snapshot was rewritten.
bool saveFavoriteNote (const vorn::PatchEntry& row, const juce::String& note);

} // namespace tulvex
