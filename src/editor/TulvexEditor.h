#pragma once

#include "ai/AiPatchWindow.h"
#include "editor/CableOverlay.h"
#include "editor/PresetNameDialog.h"
#include "editor/RackGeometry.h"
#include "editor/RackLayerCache.h"
#include "editor/ShelfTile.h"
#include "editor/TulvexLookAndFeel.h"
#include "engine/CableMeterReader.h"
#include "engine/TulvexProcessor.h"
#include "library/PatchBrowser.h"
#include "panels/AuroraDrift.h"
#include "panels/BlankPanel.h"
#include "panels/PanelBase.h"
#include "panels/widgets/CableHost.h"
#include "panels/widgets/Jack.h"

#include <map>
#include <memory>
#include <vector>

// The plug-in window: the zoomable rack of the current patch with its toolbar and drawers laid
// over the visible part. It keeps a plain reference to its processor, installs the processor's
// two notification callbacks and clears them before any of its own parts are destroyed.
// Message thread only.
class TulvexEditor : public juce::AudioProcessorEditor, public juce::Timer, public tulvex::CableHost
{
public:
    explicit TulvexEditor (TulvexProcessor& processor);
    ~TulvexEditor() override;

    void resized() override;
    // Sees the presses of every nested child: one off the cable overlay clears its selection.
    void mouseDown (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void timerCallback() override;

    // One module instance of the processor's pool; its panel is made the first time the rack
    // shows it and kept from then on.
    struct ModuleRecord
    {
        juce::String key;
        juce::String type;
        juce::String title;
        juce::String subtitle;
        int instance = 0;
        int width = 1;
        int moduleIndex = -1;
        std::unique_ptr<tulvex::PanelBase> panel;
    };

    // The rack surface, scaled by the zoom.
    struct Content : juce::Component
    {
        void paint (juce::Graphics& g) override;
        int rows = 4;
        int rackHeight = 0;
    };

    // A layer over the visible rack: the toolbar band and the drawer strips take presses, the
    // rest lets them through to the rack below.
    struct Chrome : juce::Component
    {
        Chrome();
        void paint (juce::Graphics& g) override;
        // Told each area (its own coordinates) that it or a child asks to repaint: for a copy of
        // its picture kept elsewhere.
        std::function<void (juce::Rectangle<int>)> onRepaint;
        bool hitTest (int x, int y) override;
        // What paint covers and the visible children, in the parent's coordinates.
        juce::RectangleList<int> paintedArea() const;
        // What paint fills with opaque colour (the band and the strips), in the parent's coordinates.
        juce::RectangleList<int> coveredArea() const;
        int leftInset = 0;
        int rightInset = 0;
    };

    struct Header : juce::Component
    {
        void paint (juce::Graphics& g) override;
    };

    // A toolbar button that also answers a right click.
    struct DiceButton : juce::TextButton
    {
        void mouseDown (const juce::MouseEvent& event) override;
        std::function<void()> onRightClick;
    };

    struct RackViewport : juce::Viewport
    {
        RackViewport() : juce::Viewport (juce::String()) {}
        ~RackViewport() override { onVisibleAreaChanged = nullptr; }
        void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
        std::function<void()> onVisibleAreaChanged;
    };

    //==========================================================================================
    // Module catalogue and panels.
    void buildModuleCatalogue();
    tulvex::PanelBase* createPanel (ModuleRecord& record);
    ModuleRecord* findRecord (const juce::String& key);

    // Rack layout, zoom and full screen.
    void rebuildRack();
    void layoutChrome();
    void applyZoom();
    void setZoom (double newZoom);
    double fitZoom();
    void setFullScreen (bool on);
    bool isResizableWindowHost();
    bool isHostFullScreen();
    void toggleShelf();
    void toggleComputerDrawer();

    // Module drawer: its tiles (free types, then modules that do not fit the rack) and the one
    // drag handler of tiles and panel headers. A drop on a space places the module there, a
    // racked module dropped on the drawer or off the rack leaves it; each one undo step.
    void rebuildDrawer (const juce::StringArray& unrackedKeys);
    void dropShelfTile (juce::String description, juce::String title, int phase, juce::Point<int> screenPosition);

    // Menus. The build functions return the menu the show functions open, so its items can be
    // read and triggered directly.
    juce::PopupMenu buildSystemMenu();
    void showSystemMenu();
    juce::PopupMenu buildLookMenu();
    void showLookMenu();
    juce::PopupMenu buildAddModuleMenu (int space);
    void showAddModuleMenu (int space, juce::Component* target);
    void showContextMenu (const juce::String& key, tulvex::PanelBase& panel);

    // Module presets: the caption's menu (its paste item offered for the clipboard text read when
    // it opens), the naming dialog, and copy and paste of settings as clipboard text.
    juce::PopupMenu buildModuleMenu (const juce::String& key, const juce::String& type,
                                     const juce::String& clipboardText);
    void showModuleMenu (const juce::String& key, const juce::String& type, tulvex::PanelBase& panel);
    void askPresetName (const juce::String& key, const juce::String& type);
    void copyModuleSettings (const juce::String& key, const juce::String& type);
    void pasteModuleSettings (const juce::String& key, const juce::String& clipboardText);

    // The first Flight Computer's panel in the COMPUTER drawer, and what each of its slots
    // loads (ProgramSlotMenu.cpp), opened by a click on the slot.
    void buildComputerPanel();
    void showProgramSlotMenu (int slot);

    // The MIDI and OSC connection panel in a call-out box at the SYSTEM button.
    void showConnectionPanel();

    // Signal flow: the FLOW menu (ids 1 simple, 2 detailed, 3 off), the mode kept in the state
    // ("flowMode", "flow") and, once per tick, the meter copies of the first metered cables.
    juce::PopupMenu buildFlowMenu();
    void showFlowMenu();
    void setFlowMode (int menuResult);
    int flowModeFromState();
    void refreshFlow();

    // Look: a finish or cable style chosen from the THEME menu (one undo step each), the look
    // half of RANDOM, and the look of the state applied again after a whole-state change.
    void chooseFinish (int finish);
    void chooseCableStyle (int style);
    void randomizeLook();
    void applyLookFromState();

    // Generation: the option pop-ups of the dice buttons (each returns the panel its call-out
    // box now owns), ANIMATE's undoable start and stop, the ANIM badges and the first open's
    // Random patch.
    void connectGenerationButtons();
    juce::Component* launchOptions (std::unique_ptr<juce::Component> panel, juce::Component& target);
    juce::Component* openRandomOptions();
    juce::Component* openRepatchOptions();
    juce::Component* openReknobOptions();
    juce::Component* openAnimateOptions();
    void toggleAnimation();
    void showAnimationState (bool on);
    void syncAnimateButton();
    void refreshAnimBadges();
    void generateFirstPatch();

    void refreshCables();

    // Patching (CableHost): new cables from jacks, moved and removed plugs from the overlay.
    bool shouldShowHints() override;
    void jackPressed (tulvex::Jack& jack) override;
    void jackDragged (juce::Point<int> screenPosition) override;
    void jackDragEnded (juce::Point<int> screenPosition) override;
    void jackRightClicked (tulvex::Jack& jack) override;
    void collectJacks();
    tulvex::Jack* findJack (int moduleIndex, int port, bool output);
    tulvex::Jack* findJackAt (juce::Point<int> screenPosition, bool wantOutput);
    juce::Point<float> plugPointOf (tulvex::Jack& jack);
    juce::String jackLabel (tulvex::Jack& jack);
    void startCableDrag (tulvex::Jack* origin, tulvex::Jack* fixed, const tulvex::Cable& cable);
    // A jack counts only while it and every ancestor up to the editor are visible.
    bool isJackShown (const juce::Component& jack) const;
    // Drop targets for the dragged end and, with HINTS on, up to three suggested destinations.
    void buildDropTargets();
    void finishCableDrag (juce::Point<int> screenPosition);
    void cancelCableDrag();
    void connectCableOverlay();
    // Knobs under the cables: whether a showing panel has one at an overlay point (the overlay then
    // lets the mouse through), and the faint halo the overlay draws around a held knob.
    bool knobAt (juce::Point<float> overlayPoint);
    void connectKnobHalos (juce::Component& panel);
    void releaseKnobHalo();
    void refreshHistoryButtons();
    void refreshToolbar();
    // RANDOM's click (also SYSTEM's "Randomize system"): the assistant's roll when the AI choice
    // is on, else a new look and patch as one undo step.
    void rollRandom();
    // One step through the patch history (-1 back, +1 forward); nothing when the processor refuses.
    void stepHistory (int direction);
    // After the whole patch changed (a history step, a library load): look, captions, animation
    // and history buttons follow the new state.
    void refreshAfterPatchChange();
    // Runs a toolbar edit as one undo step, then refreshes the history buttons and the rack.
    void runUndoable (const std::function<void()>& action);
    bool keyPressed (const juce::KeyPress& key) override;

    // Duties of the 30 Hz timer, each writing only what changed since the last tick.
    void refreshPatchName();
    void refreshFavoriteStar();
    void refreshPresetCaptions();

    // Library: the browser, loading and stepping through rows, saving, quick save and the stars.
    void openLibrary();
    bool loadLibraryEntry (const vorn::PatchEntry& row);
    void stepLibrary (int direction);
    juce::File savePatchToCollection (const juce::String& collection, const juce::String& name);
    bool toggleFavoriteSnapshot (const vorn::PatchEntry& row);
    void toggleFavorite();
    void quickSave();
    void connectLibraryButtons();

    //==========================================================================================
    // Members, public so the panels' owners and the tests can read the editor's state.
    std::vector<ModuleRecord> modules;
    std::map<juce::String, int> moduleIndexByKey;
    TulvexProcessor& processorRef; // JUCE's own `processor` member is the plain AudioProcessor
    // The cable inspector, flow display, readouts, gate pulses and hints read the meters while
    // the editor is open.
    tulvex::CableMeterReader meterReader { processorRef.graph };
    tulvex::TulvexLookAndFeel lookAndFeel;
    Content content;
    // The module panels and empty-space panels, below the cables and chrome, drawn through a
    // cache: a tick that changes only cables, flow marks or lamps draws no other panel again.
    juce::Component rackLayer;
    tulvex::RackLayerCache* rackLayerCache = nullptr; // owned by rackLayer
    // Marks the whole rack out of date (colours changed) and repaints it.
    void repaintRack();
    Chrome rackChrome;
    Chrome toolbarChrome;
    Header header;
    std::vector<std::unique_ptr<tulvex::BlankPanel>> blankPanels;
    std::vector<std::unique_ptr<tulvex::ShelfTile>> shelfTiles; // in drawer order
    juce::Viewport moduleDrawer;
    juce::Component moduleDrawerContent;
    juce::TextButton modulesButton;
    bool shelfOpen = true;
    juce::Component computerDrawerContent;
    std::unique_ptr<tulvex::PanelBase> computerPanel; // not in the rack: lives as long as the editor
    RackViewport computerDrawer;
    juce::TextButton computerButton;
    bool sysOpen = false;
    juce::TextButton patchNameBox, systemButton, previousButton, nextButton, libraryButton, quickSaveButton,
        favoriteButton, aiButton;
    bool aiRandom = false;
    bool aiRepatch = false;
    // The assistant's window: made on the first open, kept (hidden when closed) until the editor goes.
    std::unique_ptr<tulvex::AiPatchWindow> aiWindow;
    void openAiPatchWindow();
    bool aiWindowShows = true; // off in GUI tests: a native title bar needs a window manager
    // After an AI apply or a change of the AI toolbar choices: re-read them and follow the new state.
    void refreshAfterAiApply();
    // True when the AI choice for this die is on and the roll went to the assistant.
    bool startAiRollIfChosen (bool repatch);
    int seenHistoryCursor = -2;
    int seenHistorySize = -2;
    juce::int64 seenHistoryChanges = 0;
    juce::String seenPatchKey;
    juce::TextButton historyBackButton, historyForwardButton;
    double quickSaveResetTime = 0.0;
    juce::Component::SafePointer<tulvex::PatchBrowser> libraryBrowser; // the open browser, if any
    juce::TextButton flowButton, hintsButton, themeButton;
    DiceButton randomButton, repatchButton, reknobButton, animateButton;
    juce::Component::SafePointer<juce::Component> optionsPanel; // the last option pop-up opened
    std::unique_ptr<juce::Component> unshownOptions;            // one opened while the editor is hidden
    juce::TextButton zoomOutButton, zoomInButton, fitButton, fullScreenButton;
    double zoomBeforeFullScreen = 0.0;
    int presetRefreshCounter = 0;         // ticks 0..14; the preset captions are read again at the wrap
    tulvex::AuroraColours auroraDrawn {}; // the drifting colours the rack was last drawn with
    int ticksSinceDriftMeasure = 1 << 20; // since a measure of the rack's drifting pixels began
    void repaintAuroraDrift();            // what a drift step shows anew
    juce::String activeDragDescription;
    int baseWidth = 1824;
    int baseHeight = 936;
    int rackHeight = 0;
    double zoom = 1.0;
    tulvex::CableOverlay cableOverlay;
    std::vector<tulvex::Jack*> jacks;   // every jack of the panels and drawers, depth first
    tulvex::Jack* dragOrigin = nullptr; // the jack whose plug follows the mouse
    tulvex::Jack* dragFixed = nullptr;  // the other end while an existing cable moves
    tulvex::Cable movedCable;
    bool movingExisting = false;
    std::unique_ptr<tulvex::PresetNameDialog> presetNameDialog; // the open naming dialog
    RackViewport rackViewport;
    juce::Component rackHolder;
    // Shows the controls' tooltips inside the editor (a host's window as well as the Standalone's)
    // after the mouse rests 700 ms.
    juce::TooltipWindow tooltipWindow { this, 700 };

private:
    void buildToolbar();
    void refreshFullScreenButton();
    juce::Rectangle<int> availableScreenArea();
    juce::BorderSize<int> windowFrame();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TulvexEditor)
};
