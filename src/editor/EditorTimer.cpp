// The editor's 30 Hz tick: it polls the processor and the modules and writes into the toolbar,
// the panels and the overlay only what changed since the last tick.

#include "editor/TulvexEditor.h"

#include "generation/SoundDirection.h"
#include "library/FactoryPatch.h"
#include "library/Favorites.h"
#include "library/LibraryFolders.h"
#include "library/PresetMatching.h"
#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/widgets/LampRepaintBatch.h"

#include <algorithm>

namespace
{
// Measuring the drift's pixels draws the rack about nine times, once in each tick without a drift
// step. While the rack keeps changing (a module dragged, panels repainted again and again) drift
// steps draw it whole instead, and a measure begins at most every 5 s.
constexpr int ticksBetweenDriftMeasures = 150;
} // namespace

void TulvexEditor::timerCallback()
{
    // A knob's release can be missed (the press ended outside the editor): no button, no halo.
    if (cableOverlay.haloRadius > 0.0f && ! juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown())
        releaseKnobHalo();

    refreshHistoryButtons();

    if (quickSaveResetTime > 0.0 && juce::Time::getMillisecondCounterHiRes() >= quickSaveResetTime)
    {
        quickSaveButton.setButtonText ("QUICK SAVE");
        quickSaveResetTime = 0.0;
    }

    refreshFavoriteStar();

    {
        // The lamps of a panel that change in this tick are repainted together.
        const tulvex::LampRepaintBatch lamps;
        for (auto& record : modules)
            if (record.panel != nullptr && record.panel->isShowing())
                record.panel->refreshDisplays();
        if (computerPanel != nullptr && computerPanel->isShowing())
            computerPanel->refreshDisplays();
    }

    randomButton.setButtonText ((aiRandom ? "AI RANDOM / " : "RANDOM / ")
                                + tulvex::soundDirectionCaption (processorRef.parameters.state));

    refreshPatchName();

    if (cableOverlay.views.empty() && isShowing() && ! processorRef.copyCables().empty())
        refreshCables();
    refreshFlow();

    if (++presetRefreshCounter > 14)
    {
        presetRefreshCounter = 0;
        refreshPresetCaptions();
    }

    if (tulvex::currentFinish == tulvex::auroraFinish)
    {
        tulvex::advanceAuroraColours();
        // The drift moves a colour channel by at most about two levels a tick, too little to
        // see: the rack is drawn again once a drifting colour has moved by a visible step.
        const auto now = tulvex::auroraColours();
        if (tulvex::auroraStepVisible (auroraDrawn, now))
        {
            auroraDrawn = now;
            // Only the panels' own drawing changes: the rack background under them is kept, and
            // so are the drift's own pixels once measured.
            if (! rackLayerCache->recolourForDrift (now))
                rackLayerCache->invalidateComponent();
            repaintAuroraDrift();
        }
        else if (rackLayerCache->measuringDrift())
            rackLayerCache->measureDriftPart (auroraDrawn);
        else if (rackLayerCache->wantsDriftMeasure() && rackLayer.isShowing()
                 && ticksSinceDriftMeasure >= ticksBetweenDriftMeasures)
        {
            rackLayerCache->measureDriftPart (auroraDrawn);
            ticksSinceDriftMeasure = 0;
        }
        ticksSinceDriftMeasure = std::min (ticksSinceDriftMeasure + 1, 1 << 20);
    }
}

void TulvexEditor::repaintAuroraDrift()
{
    // The chrome's opaque band and strips, the module drawer's tiles and the toolbar use no
    // drifting colour: the drift repaints the rack they leave visible and the computer drawer,
    // whose panel drifts. A selected cable, a drag or a hint card over the chrome takes the accent.
    const auto& overlay = cableOverlay;
    if (overlay.hasSelection() || overlay.dragging || overlay.moduleDragActive || ! overlay.suggestions.empty()
        || ! rackChrome.isVisible() || ! toolbarChrome.isVisible())
    {
        content.repaint();
        return;
    }
    juce::RectangleList<int> area (rackChrome.getBounds());
    area.subtract (toolbarChrome.coveredArea());
    area.subtract (rackChrome.coveredArea());
    if (computerDrawer.isVisible())
        area.add (computerDrawer.getBounds() + rackChrome.getPosition());
    for (const auto& r : area)
        content.repaint (r);
}

void TulvexEditor::refreshFavoriteStar()
{
    const auto& state = processorRef.parameters.state;
    const auto key = state["patchName"].toString() + ":" + juce::String (processorRef.getCurrentProgram());
    const auto revision = processorRef.getUndoRevision();
    const auto undoCursor = processorRef.getUndoCursor(), size = processorRef.getUndoEntryCount();
    if (revision == seenHistoryChanges && undoCursor == seenHistoryCursor && size == seenHistorySize
        && key == seenPatchKey)
        return;

    seenHistoryChanges = revision;
    seenHistoryCursor = undoCursor;
    seenHistorySize = size;
    seenPatchKey = key;

    // Reading the favorite file only on a history or name change keeps the tick cheap.
    const auto xml = processorRef.createStateXml();
    const auto favorite = xml != nullptr && tulvex::isFavoritePatch (tulvex::patchArchiveFolder(), *xml);
    favoriteButton.setButtonText (juce::String::charToString ((juce::juce_wchar) (favorite ? 0x2605 : 0x2606)));
}

void TulvexEditor::refreshPatchName()
{
    const auto& state = processorRef.parameters.state;
    const auto name = state.getProperty ("patchName", "").toString();
    const auto program = processorRef.getCurrentProgram();
    const auto& factory = tulvex::factoryPatches();

    juce::String text;
    if (name.isNotEmpty())
    {
        auto note = state["generationNotice"].toString();
        if (note.isEmpty())
            note = state.getProperty ("patchIdea", "").toString();
        text = note.isEmpty() ? name : name + "   -   " + note;
    }
    else if (juce::isPositiveAndBelow (program, (int) factory.size()))
    {
        const auto& row = factory[(size_t) program];
        text = row.name + "   -   " + row.category;
    }

    // An empty text leaves the box showing what it had.
    if (text.isEmpty() || text == patchNameBox.getButtonText())
        return;
    patchNameBox.setButtonText (text);
    patchNameBox.setTooltip (text + "\n" + state["smartIdea"].toString()
                             + "\nClick to browse factory and saved patches.");
}

void TulvexEditor::refreshPresetCaptions()
{
    for (auto& record : modules)
    {
        auto* panel = record.panel.get();
        if (panel == nullptr || ! panel->isVisible() || panel->onPresetMenu == nullptr)
            continue;
        const auto caption = tulvex::presetNameForModule (processorRef.parameters, record.key, record.type);
        if (caption == panel->presetCaption)
            continue;
        panel->presetCaption = caption;
        panel->repaint();
    }
}
