/*
 * A library browser component. It reads every patch row and the favorites cache into `entries`
 * through buildPatchList, then applyFilters passes the collection choice, the search text and the
 * current patch id to filterPatchList and keeps the matching rows as indices into `entries`. Every
 * list-model method goes through filteredEntry, so those indices must be refreshed whenever
 * `entries` is rebuilt. Loading, saving, the look toggle and favoriting are done by callbacks the
 * owner supplies, and the browser rebuilds its list after a change reports success. Right-click
 * menu actions run after the menu closes, holding a copy of the row and a SafePointer to the
 * browser.
 */
#include "library/PatchBrowser.h"

#include "library/LibraryFolders.h"
#include "library/LibraryLoad.h"
#include "library/PatchFilter.h"
#include "library/PatchFiles.h"
#include "library/PatchList.h"

namespace tulvex
{
namespace
{
const juce::Colour background { 0xff1a1a1f };
const juce::Colour placeholderGrey { 0xff808080 };
const juce::Colour dimText { 0xff9aa8b4 };
const juce::Colour statusText { 0xffb9c5ce };

constexpr int rowHeight = 42;
constexpr int starZone = 48;

const char* const factoryPrefix = "Factory / ";
const char* const savedPrefix = "Saved / ";

// Rows whose play hint starts "Play MIDI" get a "KEYS" tag in the list, and their hint is shown in
// the status line after loading.
bool needsPlayer (const vorn::PatchEntry& row)
{
    return row.playHint.startsWith ("Play MIDI");
}

// The collection labels of the rows that are neither favorites nor AI versions: factory ones
// sorted (MIDI instruments last), then saved ones sorted.
juce::StringArray collectionLabels (const std::vector<vorn::PatchEntry>& entries)
{
    juce::StringArray factory, saved;
    for (const auto& row : entries)
    {
        // Favorites and AI versions have their own fixed menu items, and a row with no collection
        // has nothing to group under.
        if (row.favorite || row.aiVersion || row.collection.isEmpty())
            continue;
        // A non-negative factoryIndex marks a factory row; all others count as saved patches.
        auto& target = row.factoryIndex >= 0 ? factory : saved;
        target.addIfNotAlreadyThere (row.collection);
    }
    factory.sort (true);
    saved.sort (true);
    // Sorting puts the MIDI instruments label among the others, so it is removed and appended
    // again at the end of the factory block.
    const juce::String midiInstruments = "Factory / MIDI Instruments";
    if (factory.contains (midiInstruments))
    {
        factory.removeString (midiInstruments);
        factory.add (midiInstruments);
    }

    // The three fixed labels take indices 0 to 2, and buildCollectionBox gives label i the combo
    // id i + 1, so the first real collection at index 3 gets id 4.
    juce::StringArray names { "All patches", "Factory / All", "Saved / All" };
    names.addArray (factory);
    names.addArray (saved);
    return names;
}

juce::String afterFirstSeparator (const juce::String& collection)
{
    const auto separator = collection.indexOf (" / ");
    // The 3 skips " / ": "Factory / Bass" gives "Bass", and a label without the separator gives an
    // empty string.
    return separator < 0 ? juce::String() : collection.substring (separator + 3);
}
} // namespace

// Order matters here: the folders are made before the list is read, collectionNames exists before
// the combo box is filled from it, and applyFilters runs last because it touches the list, the
// labels and the combo box.
PatchBrowser::PatchBrowser (const juce::String& currentSourceId, const juce::String& initialCollection,
                            const juce::String& initialName, bool loadLook, LoadCallback load, SaveCallback save,
                            LookCallback lookChanged, FavoriteCallback toggleFavorite) :
    currentId (currentSourceId),
    onLoad (std::move (load)), onSave (std::move (save)), onLookChanged (std::move (lookChanged)),
    onToggleFavorite (std::move (toggleFavorite))
{
    setName ("Patch library");
    ensureLibraryFolders();
    // buildPatchList fills favoritesCache through the pointer, so the cache always matches the
    // entries it was read with.
    entries = buildPatchList (patchesFolder(), &favoritesCache);
    collectionNames = collectionLabels (entries);
    buildCollectionBox (initialCollection);
    collectionBox.onChange = [this] { applyFilters(); };
    addAndMakeVisible (collectionBox);

    searchField.setTextToShowWhenEmpty ("Search patches...", placeholderGrey);
    searchField.onTextChange = [this] { applyFilters(); };
    addAndMakeVisible (searchField);

    listBox.setModel (this);
    listBox.setRowHeight (rowHeight);
    listBox.setColour (juce::ListBox::backgroundColourId, background);
    addAndMakeVisible (listBox);

    nameField.setTextToShowWhenEmpty ("Name this patch", placeholderGrey);
    nameField.setText (initialName, true);
    addChildComponent (nameField);

    // Folder ids start at 1 because a JUCE ComboBox does not use id 0 for items.
    folderBox.addItemList (collectionFolderNames(), 1);
    folderBox.setText (defaultCollectionName, juce::dontSendNotification);
    folderBox.setEditableText (false);
    addChildComponent (folderBox);

    // One button both opens and closes the save panel.
    saveCopyButton.onClick = [this] { showSavePanel (! savePanelShown); };
    saveButton.onClick = [this] { saveCopy(); };
    cancelButton.onClick = [this] { showSavePanel (false); };
    loadLookToggle.setToggleState (loadLook, juce::dontSendNotification);
    loadLookToggle.onClick = [this] {
        if (onLookChanged != nullptr)
            onLookChanged (loadLookToggle.getToggleState());
    };
    // The browser closes itself only when it is shown in a CallOutBox; otherwise this click does
    // nothing.
    doneButton.onClick = [this] {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
    addAndMakeVisible (saveCopyButton);
    addAndMakeVisible (doneButton);
    addAndMakeVisible (loadLookToggle);
    addChildComponent (saveButton);
    addChildComponent (cancelButton);

    titleLabel.setText ("Patch library", juce::dontSendNotification);
    titleLabel.setFont (juce::Font (19.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    countLabel.setFont (juce::Font (12.0f));
    countLabel.setJustificationType (juce::Justification::centredRight);
    countLabel.setColour (juce::Label::textColourId, dimText);
    statusLabel.setFont (juce::Font (12.0f));
    statusLabel.setColour (juce::Label::textColourId, statusText);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (countLabel);
    addAndMakeVisible (statusLabel);

    setSize (600, 480);
    applyFilters();
}

PatchBrowser::~PatchBrowser()
{
    // Clears the model so the list box cannot call back into this object while the members are
    // being destroyed.
    listBox.setModel (nullptr);
}

void PatchBrowser::buildCollectionBox (const juce::String& initialCollection)
{
    collectionBox.addItem ("All patches", collectionIds::allPatches);
    collectionBox.addItem ("All factory patches", collectionIds::allFactory);
    collectionBox.addItem ("All my patches", collectionIds::allMine);
    collectionBox.addItem ("Favorites", collectionIds::favorites);
    collectionBox.addItem ("Factory candidates", collectionIds::factoryCandidates);
    collectionBox.addItem ("AI Versions", collectionIds::aiVersions);
    collectionBox.addSectionHeading ("FACTORY SOUNDS");
    // The loops start at 3 to skip the fixed labels and use id i + 1, the same mapping
    // selectCollection and saveCopy rely on. Factory collections go under one heading and saved
    // ones under the other.
    for (int i = 3; i < collectionNames.size(); ++i)
        if (collectionNames[i].startsWith (factoryPrefix))
            collectionBox.addItem (collectionNames[i], i + 1);
    collectionBox.addSectionHeading ("MY PATCHES");
    for (int i = 3; i < collectionNames.size(); ++i)
        if (collectionNames[i].startsWith (savedPrefix))
            collectionBox.addItem (collectionNames[i], i + 1);
    selectCollection (initialCollection);
}

void PatchBrowser::selectCollection (const juce::String& label)
{
    const auto index = collectionNames.indexOf (label);
    // An unknown label has index -1 and "All patches" has index 0, so both select allPatches. The
    // three special views are not in collectionNames, so they are matched by their text.
    auto id = index <= 0 ? collectionIds::allPatches : index + 1;
    if (label == "Favorites")
        id = collectionIds::favorites;
    else if (label == "Factory candidates")
        id = collectionIds::factoryCandidates;
    else if (label == "AI Versions")
        id = collectionIds::aiVersions;
    collectionBox.setSelectedId (id, juce::dontSendNotification);
}

void PatchBrowser::paint (juce::Graphics& g)
{
    g.fillAll (background);
}

void PatchBrowser::resized()
{
    // Space is taken top-down with an 18 px margin. When the save panel is shown, it takes 80 px
    // from the bottom before the status line, so the list shrinks.
    auto area = getLocalBounds().reduced (18);

    auto header = area.removeFromTop (28);
    countLabel.setBounds (header.removeFromRight (100));
    titleLabel.setBounds (header);

    area.removeFromTop (12);
    auto filters = area.removeFromTop (32);
    // The collection box gets half the filter row, at most 250 px. At the default 600 px width the
    // row is 564 px, so the box is 250 px wide and the search field gets the other 304 px.
    collectionBox.setBounds (filters.removeFromLeft (juce::jmin (filters.getWidth() / 2, 250)));
    filters.removeFromLeft (10);
    searchField.setBounds (filters);

    area.removeFromTop (12);
    auto buttons = area.removeFromTop (32);
    doneButton.setBounds (buttons.removeFromRight (70));
    buttons.removeFromRight (8);
    saveCopyButton.setBounds (buttons.removeFromRight (110));
    loadLookToggle.setBounds (buttons);

    area.removeFromTop (10);
    if (savePanelShown)
    {
        auto panel = area.removeFromBottom (80);
        panel.removeFromTop (8);
        nameField.setBounds (panel.removeFromTop (32));
        panel.removeFromTop (8);
        auto row = panel.removeFromTop (32);
        cancelButton.setBounds (row.removeFromRight (70));
        row.removeFromRight (8);
        saveButton.setBounds (row.removeFromRight (70));
        row.removeFromRight (12);
        folderBox.setBounds (row);
    }

    statusLabel.setBounds (area.removeFromBottom (22));
    area.removeFromBottom (4);
    listBox.setBounds (area);
}

// The pointer goes into `entries` and is valid only until the next rebuild (reloadEntries or
// saveCopy). Out-of-range rows give nullptr.
const vorn::PatchEntry* PatchBrowser::filteredEntry (int row) const
{
    if (! juce::isPositiveAndBelow (row, (int) filteredRows.size()))
        return nullptr;
    return &entries[(size_t) filteredRows[(size_t) row]];
}

// A row counts as a favorite if it is a favorite row itself, or if the cache holds an entry with
// the same source id or the same file path, compared without regard to case.
bool PatchBrowser::isFavoriteRow (const vorn::PatchEntry& row) const
{
    if (row.favorite)
        return true;
    const auto id = row.sourceId();
    return std::any_of (favoritesCache.begin(), favoritesCache.end(), [&] (const FavoriteEntry& favorite) {
        return favorite.source == id || favorite.file.equalsIgnoreCase (row.file);
    });
}

int PatchBrowser::getNumRows()
{
    return (int) filteredRows.size();
}

juce::String PatchBrowser::getNameForRow (int row)
{
    const auto* entry = filteredEntry (row);
    return entry != nullptr ? entry->name : juce::String();
}

void PatchBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    const auto* entry = filteredEntry (row);
    if (entry == nullptr)
        return;

    const auto w = (float) width, h = (float) height;
    // The loaded patch gets its own background colour and a dot, even when it is not selected.
    const bool current = entry->sourceId() == currentId;
    if (current || selected)
    {
        g.setColour (juce::Colour (current ? 0xff263c49 : 0xff252a32));
        g.fillRoundedRectangle (1.0f, 2.0f, w - 2.0f, h - 4.0f, 5.0f);
        if (current)
        {
            g.setColour (juce::Colour (0xff86ddd0));
            g.fillEllipse (11.0f, h / 2.0f - 3.0f, 6.0f, 6.0f);
        }
    }

    // A selected id no greater than allMine counts as a whole-library view. There the collection
    // name is drawn on the right, so 150 px is held back from the name. Otherwise 65 px is held
    // back for the "KEYS" tag, but only on rows that need a player.
    const bool wholeLibrary = collectionBox.getSelectedId() <= collectionIds::allMine;
    const int reserved = wholeLibrary ? 150 : needsPlayer (*entry) ? 65 : 0;
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (14.0f));
    // Example: in a 560 px row of a whole-library view, the name is drawn from x 26 over 560 - 74
    // - 150 = 336 px.
    g.drawText (entry->name, 26, 0, width - 74 - reserved, height, juce::Justification::centredLeft, true);

    g.setFont (juce::Font (11.0f));
    g.setColour (dimText);
    if (wholeLibrary)
        g.drawText (afterFirstSeparator (entry->collection), width - 189, 0, 139, height,
                    juce::Justification::centredRight, true);
    else if (needsPlayer (*entry))
        g.drawText ("KEYS", width - 99, 0, 49, height, juce::Justification::centredRight, true);

    const bool favorite = isFavoriteRow (*entry);
    g.setFont (juce::Font (22.0f));
    g.setColour (juce::Colour (favorite ? 0xffffd16c : 0xff8895a2));
    // The star glyph is drawn in the rightmost 40 px, inside the 48 px zone that
    // listBoxItemClicked treats as a star click.
    g.drawText (juce::String::charToString ((juce::juce_wchar) (favorite ? 0x2605 : 0x2606)), width - 40, 0, 32, height,
                juce::Justification::centred, false);
}

void PatchBrowser::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    const auto* entry = filteredEntry (row);
    if (entry == nullptr)
        return;
    // A right-click opens the row menu. A click within starZone of the right edge toggles the
    // favorite and reports any failure. Any other click loads the row.
    if (event.mods.isPopupMenu())
    {
        buildRowMenu (row).showMenuAsync (juce::PopupMenu::Options());
        return;
    }
    if (event.x >= listBox.getWidth() - starZone)
    {
        starRow (*entry, true);
        return;
    }
    loadEntry (row);
}

void PatchBrowser::returnKeyPressed (int row)
{
    loadEntry (row);
}

juce::String PatchBrowser::getTooltipForRow (int row)
{
    const auto* entry = filteredEntry (row);
    if (entry == nullptr)
        return {};
    auto text = entry->description;
    if (entry->playHint.isNotEmpty())
        text << "\n" << entry->playHint;
    // The instruction line is always appended, even when the description is empty.
    return text + "\nClick the star to favorite. Right-click a favorite for notes and factory candidates.";
}

void PatchBrowser::applyFilters()
{
    // The favorites cache is read with the list (construction and every reload): snapshots are
    // whole patches, and parsing them all again on every keystroke would stall typing.
    const auto result = filterPatchList (entries, collectionBox.getSelectedId(), collectionBox.getText(),
                                         searchField.getText(), currentId);
    // filterPatchList returns indices into `entries`, plus the current patch's position among
    // them, or -1.
    filteredRows = result.rows;

    // Clearing the status first removes any earlier load or save message whenever the filter
    // changes.
    statusLabel.setText ({}, juce::dontSendNotification);
    listBox.updateContent();
    if (result.currentPosition >= 0)
    {
        // The current patch is selected and scrolled into view, with all other selections cleared.
        // When it is not among the filtered rows, nothing stays selected.
        listBox.selectRow (result.currentPosition, false, true);
        listBox.scrollToEnsureRowIsOnscreen (result.currentPosition);
    }
    else
    {
        listBox.deselectAllRows();
    }
    listBox.repaint();
    countLabel.setText (patchCountText ((int) filteredRows.size()), juce::dontSendNotification);
    if (filteredRows.empty())
        statusLabel.setText (noPatchesFoundText, juce::dontSendNotification);
}

void PatchBrowser::reloadEntries()
{
    // Rebuilds the entries and the favorites cache together, then refilters, so filteredRows never
    // points into an old list.
    entries = buildPatchList (patchesFolder(), &favoritesCache);
    applyFilters();
}

void PatchBrowser::loadEntry (int row)
{
    const auto* entry = filteredEntry (row);
    if (entry == nullptr)
        return;
    // The row is copied before the callback, so the values used afterwards do not depend on
    // `entries` staying unchanged during the load.
    const auto copy = *entry;
    if (onLoad != nullptr && onLoad (copy))
    {
        // After a successful load, the highlight moves to this row, its name is prefilled for
        // "save copy", and rows that need a player show their play hint.
        currentId = copy.sourceId();
        nameField.setText (copy.name, false);
        statusLabel.setText (needsPlayer (copy) ? copy.playHint : juce::String(), juce::dontSendNotification);
    }
    else
    {
        // A refused or missing callback leaves the current patch as it was, and only the status
        // line reports it.
        statusLabel.setText (patchLoadFailedStatus, juce::dontSendNotification);
    }
    listBox.repaint();
}

void PatchBrowser::showSavePanel (bool show)
{
    savePanelShown = show;
    for (auto* part : std::initializer_list<juce::Component*> { &nameField, &folderBox, &saveButton, &cancelButton })
        part->setVisible (show);
    statusLabel.setText ({}, juce::dontSendNotification);
    // Relayout is needed because the panel takes space from the list.
    resized();
    if (show)
    {
        // Focus is requested only while the browser is on screen; the name text is selected either
        // way, so typing replaces it.
        if (isShowing())
            nameField.grabKeyboardFocus();
        nameField.selectAll();
    }
}

void PatchBrowser::saveCopy()
{
    const auto file = onSave != nullptr ? onSave (folderBox.getText(), nameField.getText()) : juce::File();
    // The callback signals failure, or a missing callback, by returning a default File.
    if (file == juce::File())
    {
        statusLabel.setText ("Enter a name, or check that your library is writable.", juce::dontSendNotification);
        return;
    }

    entries = buildPatchList (patchesFolder(), &favoritesCache);
    // The new file becomes the current patch, so applyFilters can select it.
    currentId = file.getFullPathName();
    const auto label = savedPrefix + file.getParentDirectory().getFileName();
    // A save into a folder not yet listed adds a "Saved / <folder>" label. Its id is the new size
    // of collectionNames, which equals its index + 1, so it follows the same mapping as
    // buildCollectionBox.
    if (! collectionNames.contains (label))
    {
        collectionNames.add (label);
        collectionBox.addItem (label, collectionNames.size());
    }
    collectionBox.setSelectedId (collectionNames.indexOf (label) + 1, juce::dontSendNotification);
    // The search is cleared so that it cannot hide the new row.
    searchField.setText ({}, false);
    showSavePanel (false);
    applyFilters();
}

void PatchBrowser::starRow (const vorn::PatchEntry& row, bool reportFailure)
{
    // A favorite change reloads everything on success. From the row menu, reportFailure is false,
    // so a failure there changes nothing visible.
    if (onToggleFavorite != nullptr && onToggleFavorite (row))
        reloadEntries();
    else if (reportFailure)
        statusLabel.setText (favoriteRowFailedStatus, juce::dontSendNotification);
}

void PatchBrowser::restoreVersionBefore (vorn::PatchEntry row)
{
    // The row is taken by value and retargeted to the "Before.q480q" file next to it. Its name
    // comes from that file's patchName attribute, with "Before AI edit" when the attribute is
    // absent. If the file cannot be read, the row keeps its original name and is still passed to
    // onLoad, whose result is not checked here.
    const auto before = juce::File (row.file).getSiblingFile ("Before.q480q");
    row.file = before.getFullPathName();
    if (auto xml = readPatchFile (before))
        row.name = xml->getStringAttribute ("patchName", "Before AI edit");
    if (onLoad != nullptr)
        onLoad (row);
}

juce::PopupMenu PatchBrowser::buildRowMenu (int rowIndex)
{
    juce::PopupMenu menu;
    const auto* entry = filteredEntry (rowIndex);
    if (entry == nullptr)
        return menu;

    // Actions run after the menu closes: they hold the row by value and check the browser is alive.
    const auto row = *entry;
    juce::Component::SafePointer<PatchBrowser> safeThis (this);
    const bool favorite = isFavoriteRow (row);
    menu.addItem (favorite ? "Remove from Favorites" : "Favorite this patch", [safeThis, row] {
        if (safeThis != nullptr)
            safeThis->starRow (row, false);
    });
    // Factory rows only get the favorite item.
    if (row.factoryIndex >= 0)
        return menu;

    if (row.favorite)
    {
        // The candidate item is ticked from the row's current flag, and choosing it flips that
        // flag in the archive folder.
        menu.addItem ("Factory candidate", true, row.factoryCandidate, [safeThis, row] {
            if (safeThis != nullptr && toggleFactoryCandidate (patchArchiveFolder(), row.file))
                safeThis->reloadEntries();
        });
        menu.addItem ("Edit favorite note...", [safeThis, row] {
            if (safeThis == nullptr)
                return;
            // The window is released to the modal manager, which deletes it when dismissed (the
            // final true). The callback saves the note only for result 1, the Save button, and
            // only while the browser still exists.
            auto* window = makeFavoriteNoteWindow (row, row.description).release();
            window->enterModalState (true, juce::ModalCallbackFunction::create ([safeThis, row, window] (int result) {
                                         if (result == 1 && safeThis != nullptr
                                             && saveFavoriteNote (row, window->getTextEditorContents ("note")))
                                             safeThis->reloadEntries();
                                     }),
                                     true);
        });
        // Revealing the file does not touch the browser, so this action needs no SafePointer.
        menu.addItem ("Show saved snapshot in Finder", [row] { juce::File (row.file).revealToUser(); });
    }
    else if (row.aiVersion)
    {
        menu.addItem ("Restore version before this edit", [safeThis, row] {
            if (safeThis != nullptr)
                safeThis->restoreVersionBefore (row);
        });
        menu.addItem ("Show saved versions in Finder", [row] { juce::File (row.file).revealToUser(); });
    }
    else
    {
        menu.addItem ("Move " + row.name + " to Trash", [safeThis, row] {
            const juce::File file (row.file);
            // The row is moved to the Trash only if the file still exists, and the list reloads
            // only when the move succeeds.
            if (safeThis != nullptr && file.existsAsFile() && file.moveToTrash())
                safeThis->reloadEntries();
        });
    }
    return menu;
}

std::unique_ptr<juce::AlertWindow> makeFavoriteNoteWindow (const vorn::PatchEntry& row, const juce::String& note)
{
    // Buttons return 1 for Save and 0 for Cancel, the codes the note callback checks.
    auto window = std::make_unique<juce::AlertWindow> ("Favorite note", row.name, juce::MessageBoxIconType::NoIcon);
    window->addTextEditor ("note", note, "What works / what to improve");
    window->addButton ("Save", 1);
    window->addButton ("Cancel", 0);
    return window;
}

bool saveFavoriteNote (const vorn::PatchEntry& row, const juce::String& note)
{
    // The row stays a favorite and keeps its factory candidate flag; only the note is replaced.
    return setFavoriteState (patchArchiveFolder(), row.file, true, note, row.factoryCandidate);
}

} // namespace tulvex
