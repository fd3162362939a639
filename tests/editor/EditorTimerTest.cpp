#include "editor/GuiTestSupport.h"
#include "library/Favorites.h"
#include "library/FactoryPatch.h"
#include "library/LibraryTestSupport.h"
#include "library/ModulePreset.h"
#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;

namespace
{
class EditorTimer : public tulvex::test::TemporaryHome
{
};

EditorRig halfZoomRig()
{
    return EditorRig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
}

const juce::String moreInfo = "\nClick to browse factory and saved patches.";
} // namespace

TEST_F (EditorTimer, PatchNameBoxFollowsTheState)
{
    auto rig = halfZoomRig();
    auto& e = *rig.editor;
    auto state = rig.state();

    state.setProperty ("patchName", "Night Drive", nullptr);
    state.setProperty ("patchIdea", "slow pads", nullptr);
    state.setProperty ("smartIdea", "Pads drift over a pulse.", nullptr);
    e.timerCallback();
    EXPECT_EQ (e.patchNameBox.getButtonText(), "Night Drive   -   slow pads");
    EXPECT_EQ (e.patchNameBox.getTooltip(), "Night Drive   -   slow pads\nPads drift over a pulse." + moreInfo);

    // A generation notice goes before the idea; without either the name stands alone.
    state.setProperty ("generationNotice", "kept 2 locked knobs", nullptr);
    e.timerCallback();
    EXPECT_EQ (e.patchNameBox.getButtonText(), "Night Drive   -   kept 2 locked knobs");
    state.removeProperty ("generationNotice", nullptr);
    state.removeProperty ("patchIdea", nullptr);
    e.timerCallback();
    EXPECT_EQ (e.patchNameBox.getButtonText(), "Night Drive");

    // A factory program without a name shows that row's name and category.
    rig.processor->setCurrentProgram (7);
    ASSERT_TRUE (state["patchName"].toString().isEmpty());
    e.timerCallback();
    const auto& row = tulvex::factoryPatches()[7];
    EXPECT_EQ (e.patchNameBox.getButtonText(), row.name + "   -   " + row.category);

    // REKNOB names its idea, and the next tick shows it.
    state.setProperty ("patchName", "Glass Bells", nullptr);
    e.reknobButton.triggerClick();
    ASSERT_TRUE (tulvex::test::runPostedMessages());
    e.timerCallback();
    EXPECT_EQ (e.patchNameBox.getButtonText(), "Glass Bells   -   reknobbed");
}

TEST_F (EditorTimer, StarTurnsBlackOnTheNextHistoryOrNameChange)
{
    auto rig = halfZoomRig();
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    const auto white = juce::String::charToString ((juce::juce_wchar) 0x2606);
    const auto black = juce::String::charToString ((juce::juce_wchar) 0x2605);

    e.timerCallback();
    EXPECT_EQ (e.favoriteButton.getButtonText(), white);

    const auto xml = p.createStateXml();
    ASSERT_NE (tulvex::writeFavorite (archive(), *xml, "Night Drive", "factory:0"), "");
    e.timerCallback();
    EXPECT_EQ (e.favoriteButton.getButtonText(), white); // the file is read only after a change

    rig.state().setProperty ("patchName", "Night Drive", nullptr); // the name is not part of the digest
    e.timerCallback();
    EXPECT_EQ (e.favoriteButton.getButtonText(), black);

    // An edit makes another patch, which is no favorite.
    auto* parameter = p.parameters.getParameter ("out.master");
    ASSERT_NE (parameter, nullptr);
    p.performUndoable ([&] { parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.1f : 0.9f); });
    e.timerCallback();
    EXPECT_EQ (e.favoriteButton.getButtonText(), white);

    // Undo brings the favorite back.
    e.stepHistory (-1);
    e.timerCallback();
    EXPECT_EQ (e.favoriteButton.getButtonText(), black);
}

TEST_F (EditorTimer, PresetCaptionsFollowTheKnobsEveryFifteenthTick)
{
    auto rig = halfZoomRig();
    auto& e = *rig.editor;
    auto& p = *rig.processor;

    // A racked module whose type has built-in presets, and one it does not match now.
    TulvexEditor::ModuleRecord* record = nullptr;
    for (auto& r : e.modules)
        if (record == nullptr && r.panel != nullptr && r.panel->isVisible() && r.panel->onPresetMenu != nullptr)
            record = &r;
    ASSERT_NE (record, nullptr);
    const auto& presets = tulvex::modulePresetsFor (record->type);
    const auto target = std::find_if (presets.begin(), presets.end(), [&] (const tulvex::ModulePreset& preset) {
        return record->panel->presetCaption != preset.name && ! preset.values.empty();
    });
    ASSERT_NE (target, presets.end());

    for (const auto& [suffix, value] : target->values)
        if (auto* parameter = p.parameters.getParameter (record->key + suffix))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));

    const auto before = record->panel->presetCaption;
    e.presetRefreshCounter = 0;
    for (int tick = 1; tick < 15; ++tick)
        e.timerCallback();
    EXPECT_EQ (record->panel->presetCaption, before);
    e.timerCallback();
    EXPECT_EQ (record->panel->presetCaption, juce::String (target->name));
    EXPECT_EQ (e.presetRefreshCounter, 0);
}

TEST_F (EditorTimer, AuroraDriftsOnlyItsOwnFinish)
{
    const auto savedFinish = tulvex::currentFinish;
    auto rig = halfZoomRig();
    auto& e = *rig.editor;

    tulvex::applyPanelFinish (0);
    const auto accent = tulvex::lookColours.accent;
    e.timerCallback();
    EXPECT_EQ (tulvex::lookColours.accent, accent);

    // One tick from phase 0: P = (sin (2 pi / 720) * 0.22 + 0.36), R = P + 0.14.
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    tulvex::auroraPhase = 0.0f;
    e.timerCallback();
    const auto pHue = std::sin (2.0 * juce::MathConstants<double>::pi / 720.0) * 0.22 + 0.36;
    EXPECT_NEAR (tulvex::auroraPhase, 1.0 / 720.0, 1e-6);
    EXPECT_NEAR (tulvex::lookColours.accent.getHue(), pHue + 0.14, 0.01);
    EXPECT_NEAR (tulvex::lookColours.accent.getSaturation(), 0.7, 0.01);
    EXPECT_NEAR (tulvex::lookColours.accent.getBrightness(), 0.9, 0.01);
    EXPECT_NEAR (tulvex::lookColours.knobCap.getHue(), pHue, 0.01);
    EXPECT_NEAR (tulvex::lookColours.gateColour.getHue(), pHue + 0.5, 0.01);

    // A full cycle comes back to the start.
    for (int tick = 1; tick < 720; ++tick)
        tulvex::advanceAuroraColours();
    EXPECT_NEAR (std::fmod (tulvex::auroraPhase + 0.5f, 1.0f), 0.5f, 1e-3);

    tulvex::applyPanelFinish (savedFinish);
}

TEST_F (EditorTimer, AuroraRedrawsTheRackOnceItsDriftIsAVisibleStep)
{
    const auto savedFinish = tulvex::currentFinish;
    auto rig = halfZoomRig();
    auto& e = *rig.editor;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    tulvex::auroraPhase = 0.0f; // the steepest part of the drift: under 2 levels a tick

    // The rack is drawn again when a drifting colour has moved 3 levels since it was last drawn,
    // so the drawn colours never lag the live ones by a visible step, with fewer redraws than ticks.
    int redraws = 0;
    int largestLag = 0;
    for (int tick = 0; tick < 60; ++tick)
    {
        const auto drawnBefore = e.auroraDrawn;
        e.timerCallback();
        if (e.auroraDrawn != drawnBefore)
            ++redraws;
        const auto live = tulvex::auroraColours();
        for (size_t i = 0; i < live.size(); ++i)
            largestLag = std::max ({ largestLag, std::abs (live[i].getRed() - e.auroraDrawn[i].getRed()),
                                     std::abs (live[i].getGreen() - e.auroraDrawn[i].getGreen()),
                                     std::abs (live[i].getBlue() - e.auroraDrawn[i].getBlue()) });
    }
    EXPECT_LE (largestLag, 2);
    EXPECT_GE (redraws, 10);
    EXPECT_LT (redraws, 50);

    tulvex::applyPanelFinish (savedFinish);
}

TEST_F (EditorTimer, RandomAndQuickSaveCaptionsFollowTheTick)
{
    auto rig = halfZoomRig();
    auto& e = *rig.editor;

    rig.state().setProperty ("soundDirection", 2, nullptr);
    e.timerCallback();
    EXPECT_EQ (e.randomButton.getButtonText(), "RANDOM / RHYTHMIC");
    rig.state().setProperty ("soundDirection", 3, nullptr);
    e.timerCallback();
    EXPECT_EQ (e.randomButton.getButtonText(), "RANDOM / MELODY + RHYTHM");

    // "SAVED" stays until its time has come, then QUICK SAVE comes back once.
    e.quickSaveButton.setButtonText ("SAVED");
    e.quickSaveResetTime = juce::Time::getMillisecondCounterHiRes() + 60000.0;
    e.timerCallback();
    EXPECT_EQ (e.quickSaveButton.getButtonText(), "SAVED");
    e.quickSaveResetTime = juce::Time::getMillisecondCounterHiRes() - 1.0;
    e.timerCallback();
    EXPECT_EQ (e.quickSaveButton.getButtonText(), "QUICK SAVE");
    EXPECT_EQ (e.quickSaveResetTime, 0.0);
}

TEST_F (EditorTimer, OverlayTakesHintsFlowModeAndMetersEachTick)
{
    auto rig = halfZoomRig();
    auto& e = *rig.editor;
    auto& overlay = e.cableOverlay;
    e.timerCallback();
    ASSERT_FALSE (overlay.views.empty());

    // Hints follow the toggle; the pulse wraps after 36 ticks.
    e.hintsButton.setToggleState (false, juce::dontSendNotification);
    overlay.hintPhase = 0.99f;
    e.timerCallback();
    EXPECT_FALSE (overlay.showHints);
    EXPECT_NEAR (overlay.hintPhase, 0.99 + 1.0 / 36.0 - 1.0, 1e-5);
    e.hintsButton.setToggleState (true, juce::dontSendNotification);
    e.timerCallback();
    EXPECT_TRUE (overlay.showHints);

    // Flow off in the state: the overlay and FLOW follow, and views keep their values.
    rig.state().setProperty ("flowMode", 0, nullptr);
    rig.state().setProperty ("flow", false, nullptr);
    overlay.flowPhase = 0.5f;
    overlay.views.front().sourceValue = 7.0f;
    overlay.views.front().sourceTrend.back() = 7.0f;
    e.timerCallback();
    EXPECT_EQ (overlay.flowMode, 0);
    EXPECT_FALSE (e.flowButton.getToggleState());
    EXPECT_FLOAT_EQ (overlay.flowPhase, 0.5f);
    EXPECT_FLOAT_EQ (overlay.views.front().sourceValue, 7.0f);
    EXPECT_FLOAT_EQ (overlay.views.front().sourceTrend.back(), 7.0f);

    // Detailed: the phase moves 1/60 a tick and the meters are copied (the trend steps once).
    rig.state().setProperty ("flowMode", 2, nullptr);
    rig.state().setProperty ("flow", true, nullptr);
    e.timerCallback();
    EXPECT_EQ (overlay.flowMode, 2);
    EXPECT_TRUE (e.flowButton.getToggleState());
    EXPECT_NEAR (overlay.flowPhase, 0.5 + 1.0 / 60.0, 1e-6);
    const auto& trend = overlay.views.front().sourceTrend;
    EXPECT_FLOAT_EQ (trend[trend.size() - 2], 7.0f);
    EXPECT_FLOAT_EQ (trend.back(), overlay.views.front().sourceValue);
}
