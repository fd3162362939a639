#include "editor/TulvexEditor.h"

#include "generation/GenerationSettings.h"
#include "generation/KnobLocks.h"
#include "panels/LookColours.h"

TulvexEditor::TulvexEditor (TulvexProcessor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    lookAndFeel.applyColours();

    modulesButton.setButtonText ("MODULES");
    computerButton.setButtonText ("COMPUTER");

    buildModuleCatalogue();

    auto& state = processorRef.parameters.state;
    // A state saved before the Random defaults changed gets the new ones once.
    tulvex::settings::migrateRandomDefaults (state);
    tulvex::applyCableStyle (state.getProperty ("cableway", tulvex::defaultCableStyle));
    tulvex::applyPanelFinish (state.getProperty ("theme", tulvex::defaultFinish));
    lookAndFeel.applyColours();
    content.setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (rackViewport);
    rackViewport.setViewedComponent (&rackHolder, false);
    rackViewport.setScrollBarThickness (12);
    rackHolder.addAndMakeVisible (content);
    content.addAndMakeVisible (rackLayer);
    rackLayer.setInterceptsMouseClicks (false, true);
    auto layerCache = std::make_unique<tulvex::RackLayerCache> (rackLayer);
    rackLayerCache = layerCache.get();
    // The rack surface's own paint goes into the layer too: the layer is opaque, one plain copy
    // to the screen, and the surface under it is not painted as well.
    layerCache->paintUnder = [this] (juce::Graphics& g) { content.paint (g); };
    rackLayer.setOpaque (true);
    rackLayer.setCachedComponentImage (layerCache.release());
    rackViewport.setName ("Rack scroll");
    rackChrome.setName ("Fixed rack controls");
    toolbarChrome.setName ("Fixed toolbar and drawer");
    header.setName ("Fixed toolbar");
    content.addAndMakeVisible (cableOverlay);
    connectCableOverlay();
    // Presses anywhere else in the editor drop the cable selection and list.
    addMouseListener (this, true);
    content.addAndMakeVisible (rackChrome);
    content.addAndMakeVisible (toolbarChrome);
    toolbarChrome.addAndMakeVisible (header);

    rackViewport.onVisibleAreaChanged = [this] {
        layoutChrome();
        refreshCables();
    };

    for (int i = 0; i < tulvex::largestRackSize; ++i)
    {
        blankPanels.push_back (std::make_unique<tulvex::BlankPanel>());
        rackLayer.addChildComponent (*blankPanels.back());
    }

    moduleDrawer.setName ("Module drawer");
    moduleDrawer.setViewedComponent (&moduleDrawerContent, false);
    moduleDrawer.setScrollBarsShown (true, false);
    moduleDrawer.setScrollBarThickness (9);
    toolbarChrome.addAndMakeVisible (moduleDrawer);
    modulesButton.onClick = [this] { toggleShelf(); };
    toolbarChrome.addAndMakeVisible (modulesButton);
    computerButton.onClick = [this] { toggleComputerDrawer(); };
    toolbarChrome.addAndMakeVisible (computerButton);
    rackChrome.addAndMakeVisible (computerDrawer);
    computerDrawer.setName ("Computer drawer");
    computerDrawer.setViewedComponent (&computerDrawerContent, false);
    computerDrawer.setScrollBarsShown (true, false);
    computerDrawer.setScrollBarThickness (9);
    computerDrawer.onVisibleAreaChanged = [this] { refreshCables(); };
    buildComputerPanel();

    buildToolbar();

    if (state.hasProperty ("theme"))
    {
        tulvex::applyPanelFinish (state["theme"]);
        lookAndFeel.applyColours (&content);
    }
    if (state.hasProperty ("cableway"))
        tulvex::applyCableStyle (state["cableway"]);

    shelfOpen = state.getProperty ("shelfOpen", true);
    sysOpen = state.getProperty ("sysOpen", false);

    // A host may make the editor on a thread of its own (JUCE's VST3 wrapper on Linux does until a
    // view is attached): the first patch is then made on the message thread, from where the host
    // hears of every knob it sets.
    if (juce::MessageManager::existsAndIsCurrentThread())
        generateFirstPatch();
    else
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<TulvexEditor> (this)] {
            if (editor != nullptr)
                editor->generateFirstPatch();
        });

    processorRef.onStateChanged = [this] {
        refreshCables();
        syncAnimateButton();
    };
    processorRef.onRackChanged = [this] {
        rebuildRack();
        processorRef.retargetAnimation();
        refreshAnimBadges();
    };
    // A knob's right click changes the process-wide lock set; this instance records it as one
    // step of the history and retargets its Animator, which may leave a module without motion.
    tulvex::onKnobLocksChanged = [this] {
        tulvex::storeKnobLocks (processorRef);
        refreshAnimBadges();
        refreshHistoryButtons();
    };

    rebuildRack();
    refreshAnimBadges(); // the panels exist only now

    if (! state.hasProperty ("zoom"))
        setZoom (juce::jmin (fitZoom(), 1.0));

    setResizable (true, true);
    startTimerHz (30);
}

TulvexEditor::~TulvexEditor()
{
    stopTimer();
    // The rack layer and the rack chrome outlive the overlay among the members: the layer drops its
    // image on the way out, the chrome's children repaint it as they go.
    rackLayerCache->onChange = nullptr;
    rackChrome.onRepaint = nullptr;
    processorRef.stopPreview();
    rackViewport.onVisibleAreaChanged = nullptr;
    computerDrawer.onVisibleAreaChanged = nullptr;
    removeMouseListener (this);
    processorRef.onStateChanged = nullptr;
    processorRef.onRackChanged = nullptr;
    tulvex::onKnobLocksChanged = nullptr;
    content.setLookAndFeel (nullptr);
}

void TulvexEditor::repaintRack()
{
    rackLayer.repaint();
    content.repaint();
}

void TulvexEditor::resized()
{
    // Full screen starts and ends with a resize of the window, so FULL's caption follows here.
    refreshFullScreenButton();
    rackViewport.setBounds (getLocalBounds());
    layoutChrome();
    refreshCables();
}

void TulvexEditor::visibilityChanged()
{
    refreshCables();
}

void TulvexEditor::parentHierarchyChanged()
{
    // The Standalone window adopts the editor after it is built, so full screen becomes
    // available only then.
    refreshFullScreenButton();
}

void TulvexEditor::refreshHistoryButtons()
{
    const auto size = processorRef.getUndoEntryCount();
    const auto historyCursor = processorRef.getUndoCursor();
    historyBackButton.setEnabled (historyCursor > 0);
    historyForwardButton.setEnabled (historyCursor >= 0 && historyCursor < size - 1);
    const auto position =
        size == 0 ? juce::String ("No edits yet") : juce::String (historyCursor + 1) + " / " + juce::String (size);
    historyBackButton.setTooltip (juce::String::fromUTF8 ("Undo edit \xe2\x80\x94 Cmd/Ctrl+Z (") + position
                                  + "). Keeps up to 100 patches this session.");
    historyForwardButton.setTooltip (juce::String::fromUTF8 ("Redo edit \xe2\x80\x94 Cmd/Ctrl+Shift+Z (") + position
                                     + "). A new edit replaces the redo history.");
}
