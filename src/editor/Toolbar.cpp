// The toolbar's controls: captions, names, tooltips, bounds and the actions that exist so far.
// Controls whose actions arrive with later parts of the editor stay disabled until then.

#include "editor/TulvexEditor.h"

namespace
{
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
    animateButton.setButtonText (processor.parameters.state.getProperty ("animOn", false) ? "ANIM ON" : "ANIMATE");
    zoomOutButton.setButtonText ("-");
    zoomInButton.setButtonText ("+");
    fitButton.setButtonText ("FIT");

    historyBackButton.setName ("Patch history back");
    historyForwardButton.setName ("Patch history forward");
    historyBackButton.onClick = [this] {
        if (processor.stepUndoHistory (-1))
            applyLookFromState();
        refreshHistoryButtons();
    };
    historyForwardButton.onClick = [this] {
        if (processor.stepUndoHistory (+1))
            applyLookFromState();
        refreshHistoryButtons();
    };
    refreshHistoryButtons();

    systemButton.onClick = [this] { showSystemMenu(); };
    themeButton.onClick = [this] { showLookMenu(); };
    zoomOutButton.onClick = [this] { setZoom (zoom / tulvex::zoomStep); };
    zoomInButton.onClick = [this] { setZoom (zoom * tulvex::zoomStep); };
    fitButton.onClick = [this] { setZoom (fitZoom()); };
    fullScreenButton.onClick = [this] { setFullScreen (isResizableWindowHost() ? ! isHostFullScreen() : true); };

    for (auto* waiting : std::initializer_list<juce::Button*> {
             &patchNameBox, &previousButton, &nextButton, &libraryButton, &quickSaveButton, &favoriteButton, &aiButton,
             &flowButton, &hintsButton, &randomButton, &repatchButton, &reknobButton, &animateButton })
        waiting->setEnabled (false);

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
    for (const auto& slot : slots)
    {
        header.addAndMakeVisible (*slot.button);
        slot.button->setBounds (slot.x, 8, slot.width, 22);
    }

    refreshPatchName();
    refreshFullScreenButton();
}

void TulvexEditor::refreshFullScreenButton()
{
    fullScreenButton.setButtonText (isHostFullScreen() ? "WINDOW" : "FULL");
    fullScreenButton.setEnabled (isResizableWindowHost());
}
