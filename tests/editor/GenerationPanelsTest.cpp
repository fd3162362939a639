/*
 * Tests for the generation option panels and the toolbar buttons that open them, all built over an
 * EditorRig whose state tree is the single place settings are read from and written to. Panel
 * tests seed properties, build a panel, render a snapshot and compare fixed boxes against
 * reference text drawn on the panel fill, then check which controls are enabled. Control tests
 * move sliders and click buttons and read the properties back at once; clicks need
 * runPostedMessages before their effect shows. Toolbar tests open panels by right click, generate
 * with undoable steps and check that a first open generates outside the history.
 */
#include "editor/GuiTestSupport.h"
#include "generation/AnimateOptions.h"
#include "generation/Animator.h"
#include "generation/GenerationControls.h"
#include "generation/RepatchOptions.h"
#include "generation/ReknobOptions.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using tulvex::test::EditorRig;

namespace
{
// The left edge of every panel must show exactly this fill, and reference text is drawn over it.
const juce::Colour panelFill (0xff1a1a1f);
const juce::Colour valueGrey (0xff8f8d96);
const juce::Colour captionLight (0xffd8d6d0);
// Range labels join their two ends with this character, given as UTF-8 bytes so the source
// encoding does not matter.
const juce::String enDash = juce::String::fromUTF8 ("\xe2\x80\x93");

// Text expected in a box of a panel, compared with the same text drawn on the panel colour.
struct PaintedText
{
    juce::Rectangle<int> box;
    juce::String text; // empty: the box shows nothing but the fill
    // The defaults fit the value readouts at the right of a row; a caption case overrides all
    // three, for example captionLight, 10 px and left-aligned for the last-repatch line.
    juce::Colour colour = valueGrey;
    float height = 11.0f;
    bool rightAligned = true;
};

juce::Image render (juce::Component& panel)
{
    // Setting the same bounds again need not trigger a layout, so resized() is called directly
    // before the snapshot.
    panel.setBounds (panel.getBounds()); // lays the children out at the panel's own size
    panel.resized();
    // The snapshot is taken at scale 1 with children included, so box coordinates in the cases are
    // panel pixels.
    return panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
}

// The box of `image` matches `expected.text` drawn alone on the fill, and the text is visible.
::testing::AssertionResult showsText (const juce::Image& image, const PaintedText& expected)
{
    // The reference has exactly the box's size, so reference pixel (x, y) pairs with image pixel
    // (box.x + x, box.y + y).
    juce::Image reference (juce::Image::ARGB, expected.box.getWidth(), expected.box.getHeight(), true);
    {
        juce::Graphics g (reference);
        g.fillAll (panelFill);
        g.setColour (expected.colour);
        g.setFont (juce::Font (expected.height));
        // Text that overflows the box is cut with an ellipsis in the reference too, so both images
        // are cut the same way.
        g.drawText (expected.text, reference.getBounds(),
                    expected.rightAligned ? juce::Justification::centredRight : juce::Justification::centredLeft, true);
    }
    auto inked = 0;
    for (int y = 0; y < reference.getHeight(); ++y)
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto want = reference.getPixelAt (x, y);
            const auto got = image.getPixelAt (expected.box.getX() + x, expected.box.getY() + y);
            // The first pixel beyond a tolerance of 6 fails the whole box and reports its offset
            // inside the box.
            if (! tulvex::test::coloursClose (want, got, 6))
                return ::testing::AssertionFailure() << "\"" << expected.text << "\" differs at " << x << "," << y;
            // Counts pixels of the reference that differ from the fill, meaning pixels the text
            // actually drew.
            inked += tulvex::test::coloursClose (want, panelFill, 6) ? 0 : 1;
        }
    // A box where neither image drew anything would pass the pixel comparison, so non-empty text
    // must leave at least 10 inked pixels; empty text only requires the plain fill.
    if (expected.text.isNotEmpty() && inked < 10)
        return ::testing::AssertionFailure() << "\"" << expected.text << "\" left no ink";
    return ::testing::AssertionSuccess();
}

// Chooses which panel makePanel builds for a case.
enum class Kind
{
    animate,
    repatch,
    reknob
};

// One table row: state pairs are written to the root before the panel is built, texts are checked
// on the rendering, and checkControls runs last on the same panel.
struct PanelCase
{
    const char* name;
    Kind kind;
    std::vector<std::pair<const char*, juce::var>> state;
    std::vector<PaintedText> texts;
    std::function<void (juce::Component&)> checkControls;
};

std::unique_ptr<juce::Component> makePanel (Kind kind, TulvexProcessor& processor)
{
    switch (kind)
    {
        // Only the animate panel needs the whole processor; it gets empty callbacks here. The
        // other two are built from the parameters alone.
        case Kind::animate:
            return std::make_unique<tulvex::AnimateOptions> (processor, tulvex::AnimateOptions::Callbacks {});
        case Kind::repatch: return std::make_unique<tulvex::RepatchOptions> (processor.parameters);
        case Kind::reknob: return std::make_unique<tulvex::ReknobOptions> (processor.parameters);
    }
    // Reached only for a Kind value outside the three listed.
    return nullptr;
}

// A click as the mouse gives it, delivered before returning.
void click (juce::Button& button)
{
    // The click is posted rather than delivered at once, so the posted messages are run here
    // before any state is read.
    button.triggerClick();
    EXPECT_TRUE (tulvex::test::runPostedMessages()) << "the click was never delivered";
}

// 2^((1.0 - 0.5) x 5) = 2^2.5 = 5.6569
const juce::String fastest = "5.66x";
} // namespace

TEST (GenerationPanels, OptionPanelsPaintTheirValuesAndEnableRules)
{
    const PanelCase cases[] = {
        { "animate defaults",
          Kind::animate,
          {},
          { { { 276, 112, 100, 16 }, "1.00x" }, { { 276, 164, 100, 16 }, "35%" }, { { 276, 238, 100, 16 }, "50%" } },
          [] (juce::Component& c) {
              auto& p = dynamic_cast<tulvex::AnimateOptions&> (c);
              EXPECT_TRUE (p.amountSlider.isEnabled());
              EXPECT_TRUE (p.varianceSlider.isEnabled());
              EXPECT_TRUE (p.melodicToggle.getToggleState());
              EXPECT_TRUE (p.knobSelection.customButton.getToggleState());
          } },
        { "animate rolled amount",
          Kind::animate,
          { { "animAmountRandom", true }, { "animAmount", 0.8 }, { "animSpeed", 1.0 }, { "animKnobMode", "none" } },
          { { { 276, 112, 100, 16 }, fastest }, { { 276, 164, 100, 16 }, "80%" } },
          [] (juce::Component& c) {
              auto& p = dynamic_cast<tulvex::AnimateOptions&> (c);
              EXPECT_FALSE (p.amountSlider.isEnabled());
              EXPECT_TRUE (p.varianceSlider.isEnabled());
              EXPECT_TRUE (p.knobSelection.noneButton.getToggleState());
          } },
        { "repatch defaults, no last repatch",
          Kind::repatch,
          {},
          { { { 276, 36, 100, 16 }, "60%" },
            { { 276, 108, 100, 16 }, "70%" },
            { { 276, 180, 100, 16 }, "25%" },
            { { 276, 232, 100, 16 }, "45%" },
            { { 16, 526, 360, 16 }, "" } },
          [] (juce::Component& c) {
              auto& p = dynamic_cast<tulvex::RepatchOptions&> (c);
              EXPECT_TRUE (p.densitySlider.isEnabled());
              EXPECT_FALSE (p.flowOrderToggle.isEnabled());
              EXPECT_TRUE (p.reverbToggle.getToggleState());
              EXPECT_EQ (p.densitySlider.getMinimum(), 0.0);
          } },
        { "repatch after a run, density rolled",
          Kind::repatch,
          { { "rpLastDensity", 0.37 }, { "rpLastCableCount", 41 }, { "rpDensityRandom", true }, { "rpReorder", true } },
          { { { 276, 36, 100, 16 }, "rolled" },
            { { 16, 526, 360, 16 }, "Last repatch: 37% / 41 cables", captionLight, 10.0f, false } },
          [] (juce::Component& c) {
              auto& p = dynamic_cast<tulvex::RepatchOptions&> (c);
              EXPECT_FALSE (p.densitySlider.isEnabled());
              EXPECT_TRUE (p.melodicSlider.isEnabled());
              // Flow order is enabled here only because rpReorder is set; by default it is
              // disabled.
              EXPECT_TRUE (p.flowOrderToggle.isEnabled());
          } },
        { "reknob defaults",
          Kind::reknob,
          {},
          { { { 276, 36, 100, 16 }, "45%" } },
          [] (juce::Component& c) {
              auto& p = dynamic_cast<tulvex::ReknobOptions&> (c);
              EXPECT_EQ (p.amountSlider.getMinimum(), 0.05);
              p.amountSlider.setValue (
                  0.0, juce::sendNotificationSync); // cannot go below its minimum, and writes what it shows
              // Asking for 0.0 clamps to 0.05, and the stored value is that clamped 0.05.
              EXPECT_DOUBLE_EQ ((double) p.state.state["rkAmount"], 0.05);
          } },
    };

    for (const auto& panelCase : cases)
    {
        SCOPED_TRACE (panelCase.name);
        // A new rig for each case keeps one case's properties from reaching the next.
        EditorRig rig;
        for (const auto& [key, value] : panelCase.state)
            rig.state().setProperty (key, value, nullptr);
        auto panel = makePanel (panelCase.kind, *rig.processor);
        const auto image = render (*panel);
        // Tolerance 0: at x 4, mid-height, nothing but the fill may show.
        EXPECT_TRUE (tulvex::test::coloursClose (image.getPixelAt (4, image.getHeight() / 2), panelFill, 0));
        for (const auto& text : panelCase.texts)
            EXPECT_TRUE (showsText (image, text));
        panelCase.checkControls (*panel);
    }
}

TEST (GenerationPanels, ControlsWriteAtOnceAndResetRemovesOnlyTheirKeys)
{
    EditorRig rig;
    auto root = rig.state();
    // Kept to show that none of the setting changes below adds a history step.
    const auto revision = rig.processor->getUndoRevision();

    tulvex::RepatchOptions repatch (rig.processor->parameters);
    repatch.densitySlider.setValue (0.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) root["rpDensity"], 0.0);
    // Reorder goes on first because flow order is disabled while reorder is off.
    click (repatch.reorderToggle);
    click (repatch.flowOrderToggle);
    EXPECT_TRUE ((bool) root["rpFlowOrder"]);
    click (repatch.reorderToggle); // off again: the child is disabled but keeps its value
    EXPECT_FALSE ((bool) root["rpReorder"]);
    EXPECT_FALSE (repatch.flowOrderToggle.isEnabled());
    EXPECT_TRUE ((bool) root["rpFlowOrder"]);

    // A result of an earlier run, which reset must leave in place.
    root.setProperty ("rpLastDensity", 0.5, nullptr);
    click (repatch.resetButton);
    for (const auto* key : { "rpDensity", "rpReorder", "rpFlowOrder" })
        EXPECT_FALSE (root.hasProperty (key)) << key;
    EXPECT_TRUE (root.hasProperty ("rpLastDensity"));
    // With its key removed, the slider falls back to its default 0.6, the 60% that the defaults
    // case paints.
    EXPECT_DOUBLE_EQ (repatch.densitySlider.getValue(), 0.6);

    auto* direction = repatch.openSoundDirection();
    ASSERT_NE (direction, nullptr);
    // The sound direction opened from Repatch is the compact layout, which hides density.
    EXPECT_TRUE (direction->compact);
    EXPECT_FALSE (direction->densitySlider.isVisible());
    direction->keyBox.setSelectedId (8, juce::sendNotificationSync); // G
    // Combo ids start at 1, so id 8 stores root 7.
    EXPECT_EQ ((int) root["soundRoot"], 7);

    // Set before the panel is built, so the panel starts from the "none" selection.
    root.setProperty ("animKnobMode", "none", nullptr);
    tulvex::AnimateOptions animate (*rig.processor, {});
    click (animate.amountRollToggle);
    EXPECT_TRUE ((bool) root["animAmountRandom"]);
    // Rolling the amount disables its slider at once, the same rule the rolled-amount case paints.
    EXPECT_FALSE (animate.amountSlider.isEnabled());
    animate.varianceSlider.setValue (0.9, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ ((double) root["animVariance"], 0.9);
    click (animate.resetButton);
    EXPECT_FALSE (root.hasProperty ("animAmountRandom"));
    EXPECT_FALSE (root.hasProperty ("animVariance"));
    // After reset removes the roll key, the slider is enabled again.
    EXPECT_TRUE (animate.amountSlider.isEnabled());
    EXPECT_EQ (root["animKnobMode"].toString(), "none"); // the selection is not a setting to reset

    // Settings are plain properties, never steps of the patch history.
    EXPECT_EQ (rig.processor->getUndoRevision(), revision);
}

TEST (GenerationPanels, RandomSettingsRangesStylesAndDirectionRules)
{
    EditorRig rig;
    auto root = rig.state();

    {
        tulvex::GenerationControls defaults (root, false);
        EXPECT_EQ (defaults.rackRangeLabel.getText(), "Rack range: 4" + enDash + "24 spaces");
        EXPECT_EQ (defaults.densityLabel.getText(), "Cable density: 12" + enDash + "100%");
        EXPECT_EQ (defaults.tempoLabel.getText(), "Tempo: 60" + enDash + "160 BPM / follows MIDI clock");
        EXPECT_EQ (defaults.getHeight(), 686);
        // The toggle is off while Random may resize the rack, so the size slider stays enabled.
        EXPECT_FALSE (defaults.lockRackToggle.getToggleState()); // Random may size the rack by default
        EXPECT_TRUE (defaults.rackSizeSlider.isEnabled());

        defaults.tempoSlider.setMinAndMaxValues (72.0, 140.0, juce::sendNotificationSync);
        EXPECT_EQ ((int) root["soundTempoMin"], 72);
        EXPECT_EQ ((int) root["soundTempoMax"], 140);
        EXPECT_EQ (defaults.tempoLabel.getText(), "Tempo: 72" + enDash + "140 BPM / follows MIDI clock");
        defaults.rackSizeSlider.setMinAndMaxValues (8.0, 16.0, juce::sendNotificationSync);
        // The slider gives doubles, but the range ends must be stored as integers.
        EXPECT_TRUE (root["randSizeMin"].isInt());
        EXPECT_EQ ((int) root["randSizeMin"], 8);
        EXPECT_EQ ((int) root["randSizeMax"], 16);
        EXPECT_EQ (defaults.rackRangeLabel.getText(), "Rack range: 8" + enDash + "16 spaces");
        click (defaults.lockRackToggle);
        // Locking writes randCaseSize false and disables the size slider.
        EXPECT_FALSE ((bool) root["randCaseSize"]); // locked: Random keeps the rack size
        EXPECT_FALSE (defaults.rackSizeSlider.isEnabled());
    }

    root.setProperty ("randSizeMin", 6, nullptr);
    root.setProperty ("randSizeMax", 18, nullptr);
    root.setProperty ("randPatchMin", 0.25, nullptr);
    root.setProperty ("randPatchMax", 0.8, nullptr);
    {
        // Stored ranges are read when the panel is built; density 0.25..0.8 shows as 25-80%.
        tulvex::GenerationControls stored (root, false);
        EXPECT_EQ (stored.rackRangeLabel.getText(), "Rack range: 6" + enDash + "18 spaces");
        EXPECT_EQ (stored.densityLabel.getText(), "Cable density: 25" + enDash + "80%");
    }

    struct Style
    {
        int stored;
        const char* shown;
    };
    // Stored values near the integer limits (a damaged setting) still clamp to the nearest end.
    for (const auto& style : { Style { 5, "Techno" }, Style { 99, "Berlin school" }, Style { -7, "Shuffle styles" },
                               Style { std::numeric_limits<int>::max(), "Berlin school" },
                               Style { std::numeric_limits<int>::max() - 1, "Berlin school" },
                               Style { std::numeric_limits<int>::min(), "Shuffle styles" } })
    {
        root.setProperty ("soundPalette", style.stored, nullptr);
        tulvex::GenerationControls panel (root, false);
        EXPECT_EQ (panel.styleBox.getText(), style.shown) << style.stored;
    }

    // Explore has no style, tempo or key; Rhythmic has style and tempo but no key; the melodic
    // directions offer the key and scale only while "Vary key & scale" is off.
    struct Rule
    {
        int direction;
        bool vary;
        bool style, tempo, varyToggle, keyAndScale;
    };
    const Rule rules[] = {
        { 0, false, false, false, false, false }, { 1, true, true, true, true, false },
        { 1, false, true, true, true, true },     { 2, false, true, true, false, false },
        { 3, false, true, true, true, true },     { 4, true, true, true, true, false },
    };
    for (const auto& rule : rules)
    {
        SCOPED_TRACE (juce::String (rule.direction) + (rule.vary ? " vary" : " fixed"));
        root.setProperty ("soundDirection", rule.direction, nullptr);
        root.setProperty ("soundVaryKeyScale", rule.vary, nullptr);
        // Both layouts follow the same rules; they differ only in whether the rack size slider is
        // visible.
        for (const auto compact : { false, true })
        {
            tulvex::GenerationControls panel (root, compact);
            EXPECT_EQ (panel.styleBox.isEnabled(), rule.style);
            EXPECT_EQ (panel.tempoSlider.isEnabled(), rule.tempo);
            EXPECT_EQ (panel.varyKeyScaleToggle.isEnabled(), rule.varyToggle);
            EXPECT_EQ (panel.keyBox.isEnabled(), rule.keyAndScale);
            EXPECT_EQ (panel.scaleBox.isEnabled(), rule.keyAndScale);
            EXPECT_EQ (panel.rackSizeSlider.isVisible(), ! compact);
        }
    }

    // Choosing a direction in the panel writes it and applies the rules at once.
    root.setProperty ("soundVaryKeyScale", false, nullptr);
    tulvex::GenerationControls panel (root, true);
    // Direction ids are the stored value plus one: id 1 stores 0.
    panel.directionBox.setSelectedId (1, juce::sendNotificationSync); // Explore
    EXPECT_EQ ((int) root["soundDirection"], 0);
    EXPECT_FALSE (panel.keyBox.isEnabled());
    panel.directionBox.setSelectedId (2, juce::sendNotificationSync); // Melodic
    EXPECT_TRUE (panel.keyBox.isEnabled());
    // The compact layout is 320 px high, against 686 for the full one.
    EXPECT_EQ (panel.getHeight(), 320);
}

//==============================================================================================
namespace
{
// Closes the call-out box the editor opened last, if any.
void closeOptions (TulvexEditor& editor)
{
    // Gives the call-out box time to open before it is looked up, and the second wait lets its
    // dismissal finish.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    // getComponent gives null once the panel is gone, so a box the user already closed is skipped.
    if (auto* panel = editor.optionsPanel.getComponent())
        if (auto* box = panel->findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

EditorRig smallRig()
{
    // The zoom is set before the editor is built, so the editor starts at half scale.
    return EditorRig ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
}
} // namespace

TEST (GenerationToolbar, ARightClickOpensTheMatchingOptionsAndGeneratesNothing)
{
    auto rig = smallRig();
    auto& e = *rig.editor;
    // A right click must leave the saved state exactly as this.
    const auto before = rig.processor->createStateXml()->toString();

    struct Opening
    {
        TulvexEditor::DiceButton* button;
        std::function<bool (juce::Component*)> isMatching;
    };
    const Opening openings[] = {
        { &e.randomButton,
          [] (juce::Component* c) {
              auto* panel = dynamic_cast<tulvex::GenerationControls*> (c);
              return panel != nullptr && ! panel->compact;
          } },
        { &e.repatchButton, [] (juce::Component* c) { return dynamic_cast<tulvex::RepatchOptions*> (c) != nullptr; } },
        { &e.reknobButton, [] (juce::Component* c) { return dynamic_cast<tulvex::ReknobOptions*> (c) != nullptr; } },
        { &e.animateButton, [] (juce::Component* c) { return dynamic_cast<tulvex::AnimateOptions*> (c) != nullptr; } },
    };
    for (const auto& opening : openings)
    {
        // Cleared each time so a panel left from the previous button cannot satisfy the matcher.
        e.optionsPanel = nullptr;
        // A right-button press at (5, 5) is delivered straight to mouseDown rather than through a
        // click.
        opening.button->mouseDown (tulvex::test::mouseEventAt (*opening.button, { 5, 5 }, tulvex::test::rightButton));
        // The full Random panel is the non-compact GenerationControls, unlike the compact one
        // reached from Repatch.
        EXPECT_TRUE (opening.isMatching (e.optionsPanel.getComponent())) << opening.button->getButtonText();
        closeOptions (e);
    }
    EXPECT_EQ (rig.processor->createStateXml()->toString(), before);

    // The SYSTEM menu offers the same Random settings.
    e.optionsPanel = nullptr;
    for (const auto& item : tulvex::test::menuItems (e.buildSystemMenu()))
        if (item.text == "Sound direction / Random settings...")
        {
            EXPECT_TRUE (item.isEnabled);
            // Runs the menu item's action as choosing it would.
            item.action();
        }
    EXPECT_NE (dynamic_cast<tulvex::GenerationControls*> (e.optionsPanel.getComponent()), nullptr);
    closeOptions (e);
}

TEST (GenerationToolbar, RandomAndRepatchUndoRestoresThePatchByteForByte)
{
    auto rig = smallRig();
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    // Random, then Repatch, then Random again, each starting from the patch the previous step
    // made.
    for (auto* dice : { &e.randomButton, &e.repatchButton, &e.randomButton })
    {
        const auto before = p.createStateXml()->toString();
        const auto entries = p.getUndoEntryCount();
        dice->triggerClick();
        ASSERT_TRUE (tulvex::test::runPostedMessages());
        // From an empty history a generation adds two entries; after that each adds one.
        EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);
        EXPECT_NE (p.createStateXml()->toString(), before);
        e.stepHistory (-1);
        // Undo must bring back the exact saved state, compared as text.
        EXPECT_EQ (p.createStateXml()->toString(), before) << dice->getButtonText();
        // Redo restores the generated patch so the next button builds on it and the history keeps
        // growing.
        e.stepHistory (+1);
    }
}

TEST (GenerationToolbar, AnimateStartsAndStopsTheAnimatorAsUndoableSteps)
{
    auto rig = smallRig();
    auto& e = *rig.editor;
    auto& p = *rig.processor;
    // Running needs both an animator and its on flag, so a missing animator counts as stopped.
    const auto running = [&p] { return p.animator != nullptr && p.animator->on; };
    ASSERT_TRUE (e.animateButton.isEnabled());
    ASSERT_FALSE (running());

    const auto entries = p.getUndoEntryCount();
    click (e.animateButton);
    EXPECT_TRUE (running());
    EXPECT_FALSE (p.animator->targets.empty());
    EXPECT_TRUE ((bool) rig.state()["animOn"]);
    EXPECT_EQ (e.animateButton.getButtonText(), "ANIM ON");
    // Starting is one history step, counted like a generation: two entries from an empty history,
    // else one more.
    EXPECT_EQ (p.getUndoEntryCount(), entries == 0 ? 2 : entries + 1);

    // While it runs, the speed slider sets each target's rate from its own base rate.
    auto* options = dynamic_cast<tulvex::AnimateOptions*> (e.openAnimateOptions());
    ASSERT_NE (options, nullptr);
    // Speed 1.0 gives a factor of 2^2.5 = 5.657, so a base rate of 0.2 becomes about 1.131.
    options->speedSlider.setValue (1.0, juce::sendNotificationSync);
    for (const auto& target : p.animator->targets)
        EXPECT_NEAR (target.rate, target.baseRate * std::pow (2.0f, 2.5f), 1e-4f * (1.0f + target.baseRate));
    closeOptions (e);

    click (e.animateButton);
    EXPECT_FALSE (running());
    EXPECT_FALSE ((bool) rig.state()["animOn"]);
    EXPECT_EQ (e.animateButton.getButtonText(), "ANIMATE");

    // Undoing the stop restores the running animator together with the button's text and toggle.
    e.stepHistory (-1); // before the stop: running again
    EXPECT_TRUE (running());
    EXPECT_EQ (e.animateButton.getButtonText(), "ANIM ON");
    EXPECT_TRUE (e.animateButton.getToggleState());
    // Undoing again returns to before the start and clears animOn.
    e.stepHistory (-1); // before the start
    EXPECT_FALSE (running());
    EXPECT_FALSE ((bool) rig.state()["animOn"]);
    EXPECT_EQ (e.animateButton.getButtonText(), "ANIMATE");
}

TEST (GenerationToolbar, AFirstOpenGeneratesOnceOutsideTheHistory)
{
    TulvexProcessor untouched;
    // A processor that never had an editor gives the modules a first open must change.
    const auto defaultModules = untouched.parameters.state.getChildWithName ("CABINET")["modules"].toString();

    EditorRig rig (nullptr, true);
    auto& p = *rig.processor;
    EXPECT_TRUE ((bool) rig.state()["opened"]);
    EXPECT_TRUE (rig.state()["patchName"].toString().isNotEmpty());
    // The first open generated a patch, names it and marks the state opened, yet adds no history
    // entry.
    EXPECT_NE (rig.cabinet()["modules"].toString(), defaultModules);
    EXPECT_FALSE (p.copyCables().empty());
    EXPECT_EQ (p.getUndoEntryCount(), 0);

    // With opened set, a second editor on the same processor must leave the state exactly as the
    // first open left it.
    rig.editor.reset();
    const auto afterFirst = p.createStateXml()->toString();
    rig.editor = std::make_unique<TulvexEditor> (p);
    EXPECT_EQ (p.createStateXml()->toString(), afterFirst);
    EXPECT_EQ (p.getUndoEntryCount(), 0);
}
