// The toolbar's controls: captions, names, tooltips, bounds and the actions that exist so far.
// Controls whose actions arrive with later parts of the editor stay disabled until then.

#include "editor/TulvexEditor.h"
#include "generation/SoundDirection.h"

namespace
{
// Where a header control sits: its x and width in the header's coordinates; the loop below gives
// every slot the same y and height.
struct ToolbarSlot
{
    juce::Button* button;
    int x, width;
};
} // namespace

void TulvexEditor::buildToolbar()
{
    patchNameBox.setName ("Patch name");
    systemButton.setButtonText ("SYSTEM");
    previousButton.setButtonText ("<");
    nextButton.setButtonText (">");
    libraryButton.setButtonText ("LIBRARY");
    quickSaveButton.setButtonText ("QUICK SAVE");
    favoriteButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x2606));
    aiButton.setButtonText ("AI BETA");
    historyBackButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x2190));
    historyForwardButton.setButtonText (juce::String::charToString ((juce::juce_wchar) 0x2192));
    flowButton.setButtonText ("FLOW");
    hintsButton.setButtonText ("HINTS");
    themeButton.setButtonText ("THEME");
    randomButton.setButtonText ("RANDOM");
    randomButton.setName ("RANDOM");
    repatchButton.setButtonText ("REPATCH");
    reknobButton.setButtonText ("REKNOB");
    // The caption follows the stored animOn property, which counts as off when absent.
    animateButton.setButtonText (processorRef.parameters.state.getProperty ("animOn", false) ? "ANIM ON" : "ANIMATE");
    zoomOutButton.setButtonText ("-");
    zoomInButton.setButtonText ("+");
    fitButton.setButtonText ("FIT");

    aiButton.setName ("AI Patch Assistant Beta");
    aiButton.setTooltip ("Prompt a new patch or an edit with Codex.");
    favoriteButton.setName ("Favorite current patch");
    favoriteButton.setTooltip ("Save this exact patch to Favorites.");
    previousButton.setName ("Previous library patch");
    previousButton.setTooltip ("Previous patch in the current library collection (wraps at the start).");
    nextButton.setName ("Next library patch");
    nextButton.setTooltip ("Next patch in the current library collection (wraps at the end).");
    quickSaveButton.setName ("Quick save patch");
    quickSaveButton.setTooltip ("Generate a new name and save this patch to My Patches.");
    flowButton.setTooltip ("Signal flow: Simple, Detailed or Off. Detailed shows a readout when you select a cable.");
    hintsButton.setTooltip ("Show IN/OUT labels and suggested patch destinations while dragging a cable.");

    historyBackButton.setName ("Patch history back");
    historyForwardButton.setName ("Patch history forward");
    historyBackButton.onClick = [this] { stepHistory (-1); };
    historyForwardButton.onClick = [this] { stepHistory (+1); };
    // Enables back and forward from the processor's cursor and entry count before the first edit,
    // and writes their tooltips.
    refreshHistoryButtons();

    randomButton.onClick = [this] { rollRandom(); };
    repatchButton.onClick = [this] {
        // With the AI choice for REPATCH on, the roll has gone to the assistant and nothing else
        // runs here.
        if (startAiRollIfChosen (true))
            return;
        // The seed is drawn once, outside the action, so the undoable action captures one fixed
        // value.
        const auto seed = juce::Random::getSystemRandom().nextInt();
        runUndoable ([this, seed] { processorRef.repatch (seed, true); });
    };
    // REKNOB has no AI path: it always reknobs with a fresh seed as one undo step.
    reknobButton.onClick = [this] {
        const auto seed = juce::Random::getSystemRandom().nextInt();
        runUndoable ([this, seed] { processorRef.reknob (seed); });
    };
    connectGenerationButtons();
    refreshAfterAiApply(); // reads the AI toolbar choices, then the captions
    connectLibraryButtons();

    systemButton.onClick = [this] { showSystemMenu(); };
    aiButton.onClick = [this] { openAiPatchWindow(); };
    // The toggle shows the stored flow mode from the start, not only after the first tick.
    cableOverlay.flowMode = flowModeFromState();
    // The toggle is lit for any stored mode but 0, so both simple and detailed flow show as on.
    flowButton.setToggleState (cableOverlay.flowMode != 0, juce::dontSendNotification);
    flowButton.onClick = [this] { showFlowMenu(); };
    // The button flips its own state before onClick runs, so the handler below stores and applies
    // the new state.
    hintsButton.setClickingTogglesState (true);
    hintsButton.setToggleState (processorRef.parameters.state.getProperty ("patchHints", true),
                                juce::dontSendNotification);
    cableOverlay.showHints = hintsButton.getToggleState();
    // A plain setting of the patch, not an edit: no undo step.
    hintsButton.onClick = [this] {
        processorRef.parameters.state.setProperty ("patchHints", hintsButton.getToggleState(), nullptr);
        cableOverlay.showHints = hintsButton.getToggleState();
        // Drop targets are rebuilt because with HINTS on they include suggested destinations.
        buildDropTargets();
        repaintRack();
    };
    themeButton.onClick = [this] { showLookMenu(); };
    // Each click scales the current zoom by one zoomStep factor; FIT jumps straight to the fitted
    // zoom.
    zoomOutButton.onClick = [this] { setZoom (zoom / tulvex::zoomStep); };
    zoomInButton.onClick = [this] { setZoom (zoom * tulvex::zoomStep); };
    fitButton.onClick = [this] { setZoom (fitZoom()); };
    // In a resizable window host the click toggles full screen; otherwise it asks for full screen
    // on.
    fullScreenButton.onClick = [this] { setFullScreen (isResizableWindowHost() ? ! isHostFullScreen() : true); };


    // All slots share y 8 and height 22 in the header, listed out of left-to-right order; e.g.
    // SYSTEM spans 360 to 430 and the name box starts 10 px later at 440.
    const ToolbarSlot slots[] = {
        { &systemButton, 360, 70 },       { &patchNameBox, 440, 162 },
        { &previousButton, 638, 24 },     { &nextButton, 664, 24 },
        { &libraryButton, 694, 74 },      { &quickSaveButton, 774, 72 },
        { &favoriteButton, 608, 24 },     { &aiButton, 264, 82 },
        { &historyBackButton, 1028, 24 }, { &historyForwardButton, 1056, 24 },
        { &flowButton, 852, 50 },         { &hintsButton, 906, 54 },
        { &themeButton, 964, 58 },        { &randomButton, 1086, 176 },
        { &repatchButton, 1266, 72 },     { &reknobButton, 1342, 68 },
        { &animateButton, 1414, 74 },     { &zoomOutButton, 1566, 22 },
        { &zoomInButton, 1590, 22 },      { &fitButton, 1614, 34 },
        { &fullScreenButton, 1652, 46 },
    };
    // Each control becomes a child of the header, so these bounds are in header coordinates, not
    // the editor's.
    for (const auto& slot : slots)
    {
        header.addAndMakeVisible (*slot.button);
        slot.button->setBounds (slot.x, 8, slot.width, 22);
    }

    // The name box caption and the FULL/WINDOW caption are set once here; later ticks and resizes
    // keep them current.
    refreshPatchName();
    refreshFullScreenButton();
}

void TulvexEditor::refreshFullScreenButton()
{
    // The caption names the state a click leads to: WINDOW while full screen, FULL otherwise.
    fullScreenButton.setButtonText (isHostFullScreen() ? "WINDOW" : "FULL");
    // Enabled only in a host with a resizable window, where full screen can be toggled.
    fullScreenButton.setEnabled (isResizableWindowHost());
}

void TulvexEditor::refreshToolbar()
{
    // Without AI toolbar preferences both dice run the offline generator.
    randomButton.setButtonText ((aiRandom ? "AI RANDOM / " : "RANDOM / ")
                                + tulvex::soundDirectionCaption (processorRef.parameters.state));
    randomButton.setTooltip (aiRandom ? "Create a new patch with your selected AI model. Opens AI Beta with progress."
                                      : "Create a patch instantly with the offline generator.");
    repatchButton.setButtonText (aiRepatch ? "AI REPATCH" : "REPATCH");
    repatchButton.setTooltip (aiRepatch ? "Use your selected AI model to rewire this rack. Opens AI Beta with progress."
                                        : "Rewire this rack instantly with the offline generator.");
}

void TulvexEditor::rollRandom()
{
    if (startAiRollIfChosen (false))
        return;
    const auto seed = juce::Random::getSystemRandom().nextInt();
    // Look and patch change inside one undoable action, so a single back step undoes both.
    runUndoable ([this, seed] {
        randomizeLook();
        processorRef.repatch (seed, false);
    });
}

void TulvexEditor::runUndoable (const std::function<void()>& action)
{
    // The whole action is one history step; the buttons and the rack are refreshed after it.
    processorRef.performUndoable (action);
    refreshHistoryButtons();
    repaintRack();
}

void TulvexEditor::stepHistory (int direction)
{
    // A gesture on cables that may not exist after the step ends first.
    cableOverlay.cancelGesture();
    // Only a step the processor accepts refreshes the look, captions and buttons.
    if (processorRef.stepUndoHistory (direction))
        refreshAfterPatchChange();
}

void TulvexEditor::refreshAfterPatchChange()
{
    applyLookFromState();
    refreshToolbar();
    syncAnimateButton();
    refreshHistoryButtons();
    repaintRack();
}

bool TulvexEditor::keyPressed (const juce::KeyPress& key)
{
    // Escape is taken only during a cable drag; otherwise it falls through and is returned
    // unhandled.
    if (key == juce::KeyPress::escapeKey && cableOverlay.dragging)
    {
        cancelCableDrag();
        return true;
    }
    // Matched by key code: with Ctrl held, X11 gives the control character (Ctrl+Z is 26) as
    // the text, and the letter, capital with Shift, as the key code.
    const auto mods = key.getModifiers();
    const auto keyCode = key.getKeyCode();
    // Codes outside 0..127 become 0 and match no letter; lowercase folds up, e.g. Ctrl+Shift+Z
    // gives code 'Z' with Shift down, a forward step.
    const auto code = keyCode >= 0 && keyCode < 128 ? juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) keyCode)
                                                    : (juce::juce_wchar) 0;
    if (mods.isCommandDown() && code == 'Z')
    {
        stepHistory (mods.isShiftDown() ? +1 : -1);
        return true;
    }
    if (mods.isCommandDown() && code == 'Y')
    {
        stepHistory (+1);
        return true;
    }
    // F11 and Cmd/Ctrl+F are always consumed, even when the host cannot go full screen and nothing
    // changes.
    if (key.getKeyCode() == juce::KeyPress::F11Key || (mods.isCommandDown() && code == 'F'))
    {
        if (isResizableWindowHost())
            setFullScreen (! isHostFullScreen());
        return true;
    }
    // Every other key goes back unhandled to the components above.
    return false;
}
