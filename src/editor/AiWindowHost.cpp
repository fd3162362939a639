// The AI patch assistant's window, owned by the editor.

#include "editor/TulvexEditor.h"

#include "library/LibraryFolders.h"

void TulvexEditor::openAiPatchWindow()
{
    if (aiWindow == nullptr)
    {
        juce::Component::SafePointer<TulvexEditor> safeThis (this);
        auto panel = tulvex::createAiPatchPanel (processorRef, [safeThis] {
            if (safeThis != nullptr)
                safeThis->refreshAfterAiApply();
        });
        aiWindow = std::make_unique<tulvex::AiPatchWindow> (std::move (panel));
    }
    if (! aiWindowShows)
        return;
    // Put on the desktop only when shown, so a window that tests never show needs no window manager.
    if (! aiWindow->isOnDesktop())
        aiWindow->addToDesktop (aiWindow->getDesktopWindowStyleFlags());
    aiWindow->setVisible (true);
    aiWindow->toFront (true);
}

void TulvexEditor::refreshAfterAiApply()
{
    const auto prefs = tulvex::ai::readAiToolbarPrefs (tulvex::patchArchiveFolder().getChildFile ("AI Prompts"));
    aiRandom = prefs.random;
    aiRepatch = prefs.repatch;
    refreshToolbar();
    refreshHistoryButtons();
    repaintRack();
}

bool TulvexEditor::startAiRollIfChosen (bool repatch)
{
    if (! (repatch ? aiRepatch : aiRandom))
        return false;
    openAiPatchWindow();
    aiWindow->panel->startAiRoll (repatch);
    return true;
}
