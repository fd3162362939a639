/*
 * Checks that the editor's look, held in the processor state as "theme" (panel finish) and
 * "cableway" (cable style), reaches the global tulvex::currentFinish and
 * tulvex::currentCableStyle, the painted pixels, the THEME menu and the undo history. Each test
 * builds an editor through lookRig, which sets zoom 1.0 so that snapshot pixels are editor base
 * units, and may edit the state before the editor reads it. A finish is an index into
 * tulvex::panelFinishes, whose row gives the colours the pixel checks recompute.
 */
#include "editor/GuiTestSupport.h"
#include "panels/LookColours.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;
using tulvex::test::EditorRig;
using tulvex::test::menuItems;

namespace
{
// setState, when given, runs after zoom is set, so a test can put theme, cableway or other look
// keys in place for the editor to pick up.
EditorRig lookRig (const std::function<void (juce::ValueTree&)>& setState = nullptr)
{
    return EditorRig ([&] (TulvexProcessor& p) {
        // At zoom 1.0 the coordinates used below (198, 40, 479...) are pixels of the snapshot as
        // they are.
        p.parameters.state.setProperty ("zoom", 1.0, nullptr);
        if (setState != nullptr)
            setState (p.parameters.state);
    });
}

juce::Image snapshotOf (TulvexEditor& editor)
{
    // Grabs the editor's whole area at scale 1.0, the image clipped to the editor's bounds.
    return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
}
} // namespace

TEST (EditorLook, DefaultsAreBlueprintAndSignalCore)
{
    // Moving both globals to 0 first means that 4 and 5 afterwards can only have come from the new
    // editor, not from an earlier test.
    tulvex::applyPanelFinish (0);
    tulvex::applyCableStyle (0);
    auto rig = lookRig();
    // With no theme or cableway in the state, the expected defaults are finish 4 and cable style
    // 5.
    EXPECT_EQ (tulvex::currentFinish, 4);
    EXPECT_EQ (tulvex::currentCableStyle, 5);

    auto withState = lookRig ([] (juce::ValueTree& s) {
        s.setProperty ("theme", 12, nullptr);
        s.setProperty ("cableway", 2, nullptr);
    });
    EXPECT_EQ (tulvex::currentFinish, 12);
    EXPECT_EQ (tulvex::currentCableStyle, 2);
    // The menu highlight colour follows the finish; it is compared as a raw ARGB value.
    EXPECT_EQ (withState.editor->lookAndFeel.findColour (juce::PopupMenu::highlightedBackgroundColourId).getARGB(),
               0xff36c8e0u);
}

TEST (EditorLook, ToolbarBandRailsAndPanelsPaintInTheFinish)
{
    for (const int finish : { 4, 9, 16 })
    {
        // A fresh rig for each finish, so each snapshot is painted in that finish alone.
        auto rig = lookRig ([&] (juce::ValueTree& s) { s.setProperty ("theme", finish, nullptr); });
        auto& editor = *rig.editor;
        const auto image = snapshotOf (editor);
        const auto& row = tulvex::panelFinishes[(size_t) finish];

        // The toolbar band above the buttons (y < 8) is the rack background.
        EXPECT_TRUE (coloursClose (image.getPixelAt (1000, 3), juce::Colour (row.rackBackground), 1)) << finish;

        // A racked panel's face: the Translator sits in space 0 at (198, 40); x = 198 + 145 lies
        // between the brushed lines and between its two section frames, y = 40 + 216 at the
        // face's middle.
        const auto face = juce::Colour (row.faceTop).interpolatedWith (juce::Colour (row.faceBottom), 216.5f / 432.0f);
        EXPECT_TRUE (coloursClose (image.getPixelAt (198 + 145, 40 + 216), face, 3))
            << finish << " " << image.getPixelAt (198 + 145, 40 + 216).toDisplayString (false);

        // The rail between rows 1 and 2 at y = 478..480 (outside the panels, 1 px left of the
        // right drawer strip): rack background darkened by 35 % black over the gradient.
        const auto railY = 479;
        // The check is skipped when the snapshot is not tall enough to reach the rail's row.
        if (railY < image.getHeight())
        {
            const auto background = juce::Colour (row.rackBackground);
            // The rack's gradient runs from 8 % brighter at the top to 25 % darker at baseHeight;
            // at y = 479 the mix weight is 479 / baseHeight.
            const auto gradient = background.brighter (0.08f).interpolatedWith (
                background.darker (0.25f), (float) railY / (float) editor.baseHeight);
            EXPECT_TRUE (coloursClose (image.getPixelAt (1000, railY),
                                       gradient.interpolatedWith (juce::Colours::black, 0.35f), 2))
                << finish;
        }
    }
}

TEST (EditorLook, ThemeMenuChoosesFinishAndCableStyleAsUndoSteps)
{
    auto rig = lookRig();
    auto& editor = *rig.editor;
    auto& processor = *rig.processor;

    const auto menu = editor.buildLookMenu();
    const auto items = menuItems (menu);
    // Item 0 is a header and items[i] for i from 1 is finish i - 1, so items[5] is finish 4 and
    // items[8] finish 7; the last item holds the cable styles submenu.
    ASSERT_GE (items.size(), 20u);
    EXPECT_EQ (items[0].text, "PANEL FINISH");
    EXPECT_EQ (items[1].text, "Spaceship Silver");
    EXPECT_EQ (items[17].text, "Abduction Beam");
    EXPECT_TRUE (items[5].isTicked); // Blueprint
    EXPECT_EQ (items.back().text, "Cable colours");
    ASSERT_NE (items.back().subMenu, nullptr);
    const auto styles = menuItems (*items.back().subMenu);
    ASSERT_EQ (styles.size(), 7u);
    EXPECT_EQ (styles[6].text, "Copper + ice");
    EXPECT_TRUE (styles[5].isTicked); // Signal Core

    // Each choice is expected to add exactly one undo revision, and finish and cable style are
    // separate steps.
    const auto revision = processor.getUndoRevision();
    items[8].action(); // "Chrome", finish 7... index 1 is finish 0
    EXPECT_EQ (tulvex::currentFinish, 7);
    EXPECT_EQ ((int) rig.state()["theme"], 7);
    EXPECT_EQ (processor.getUndoRevision(), revision + 1);
    EXPECT_EQ (tulvex::currentCableStyle, 5); // the cable style stays

    styles[3].action();
    EXPECT_EQ ((int) rig.state()["cableway"], 3);
    EXPECT_EQ (tulvex::lookColours.cableColours[0].getARGB(), 0xffff3ea5u);
    EXPECT_EQ (processor.getUndoRevision(), revision + 2);

    // Undo restores the state's look and the editor applies it again.
    editor.historyBackButton.onClick();
    EXPECT_EQ (tulvex::currentCableStyle, 5);
    editor.historyBackButton.onClick();
    EXPECT_EQ (tulvex::currentFinish, 4);
}

TEST (EditorLook, RandomLookNeverRepeatsTheCurrentOne)
{
    auto rig = lookRig();
    // 60 calls make it unlikely that a random pick matching the current look would go unnoticed.
    for (int i = 0; i < 60; ++i)
    {
        const auto finish = tulvex::currentFinish, style = tulvex::currentCableStyle;
        rig.editor->randomizeLook();
        EXPECT_NE (tulvex::currentFinish, finish);
        EXPECT_NE (tulvex::currentCableStyle, style);
        EXPECT_EQ ((int) rig.state()["theme"], tulvex::currentFinish);
        EXPECT_EQ ((int) rig.state()["cableway"], tulvex::currentCableStyle);
    }

    // With randTheme and randCableWay false, randomizeLook leaves both parts as they are.
    rig.state().setProperty ("randTheme", false, nullptr);
    rig.state().setProperty ("randCableWay", false, nullptr);
    const auto finish = tulvex::currentFinish, style = tulvex::currentCableStyle;
    rig.editor->randomizeLook();
    EXPECT_EQ (tulvex::currentFinish, finish);
    EXPECT_EQ (tulvex::currentCableStyle, style);
}
