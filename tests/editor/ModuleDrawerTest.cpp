#include "editor/GuiTestSupport.h"
#include "editor/ModuleCatalogue.h"
#include "panels/LookColours.h"

#include <gtest/gtest.h>

using tulvex::test::EditorRig;
using tulvex::test::leftButton;
using tulvex::test::mouseEventAt;

namespace
{
// A 12-space rack (two rows of six) at half zoom with the module drawer open.
EditorRig twoRowRig (const juce::String& modules)
{
    return EditorRig ([modules] (TulvexProcessor& p) {
        tulvex::test::storeRack (p, 12, modules);
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
    });
}

// The centre of rack space s on the unscaled rack surface (drawer open: spaces start at x 198).
juce::Point<float> spaceCentre (int s)
{
    return { 198.0f + (float) (s % 6) * 300.0f + 150.0f, 40.0f + (float) (s / 6) * 444.0f + 216.0f };
}

int slotOf (TulvexProcessor& p, const juce::String& key)
{
    for (const auto& entry : p.getRackEntries())
        if (entry.key == key)
            return entry.slot;
    return -1;
}

tulvex::ShelfTile* findTile (TulvexEditor& editor, const juce::String& description)
{
    for (auto& tile : editor.shelfTiles)
        if (tile->description == description)
            return tile.get();
    return nullptr;
}

// Press, one drag and a release of a component at a point of the rack surface.
void dragOnto (TulvexEditor& editor, juce::Component& grip, juce::Point<int> pressAt, juce::Point<float> rackPoint)
{
    const auto target = grip.getLocalPoint (&editor.content, rackPoint).roundToInt();
    grip.mouseDown (mouseEventAt (grip, pressAt, leftButton));
    grip.mouseDrag (mouseEventAt (grip, target, leftButton, true));
    grip.mouseUp (mouseEventAt (grip, target, leftButton, true));
}

// Entries a new history step adds: the first edit stores the state before it too.
int entriesAfterOneStep (int entriesBefore)
{
    return entriesBefore == 0 ? 2 : entriesBefore + 1;
}
} // namespace

TEST (ModuleDrawer, TilesOfferEachFreeTypeOnceInCatalogueOrder)
{
    juce::StringArray allOscillators;
    for (int i = 1; i <= 24; ++i)
        allOscillators.add ("osc" + juce::String (i) + "@" + juce::String (i - 1));
    auto rig = EditorRig ([&] (TulvexProcessor& p) {
        tulvex::test::storeRack (p, 24, allOscillators.joinIntoString (","));
        p.parameters.state.setProperty ("zoom", 0.5, nullptr);
    });
    auto& editor = *rig.editor;

    // Every catalogue type but the oscillator, whose 24 instances are all racked.
    juce::StringArray expected;
    for (const auto& row : tulvex::moduleCatalogue)
        if (juce::String (row.type) != "osc")
            expected.add ("type:" + juce::String (row.type));

    ASSERT_EQ (editor.shelfTiles.size(), (size_t) expected.size());
    for (size_t i = 0; i < editor.shelfTiles.size(); ++i)
    {
        const auto& tile = *editor.shelfTiles[i];
        EXPECT_EQ (tile.description, expected[(int) i]);
        EXPECT_EQ (tile.getBounds(), juce::Rectangle<int> (6, 98 * (int) i, 150, 104));
        EXPECT_EQ (tile.getParentComponent(), &editor.moduleDrawerContent);
    }
    EXPECT_EQ (editor.shelfTiles[0]->title, "TRANSLATOR");
    EXPECT_EQ (editor.shelfTiles[0]->caption, "MIDI + OSC / CONTROL VOLTAGE");
    EXPECT_EQ (editor.moduleDrawerContent.getWidth(), 170);
    EXPECT_EQ (editor.moduleDrawerContent.getHeight(), 98 * expected.size());

    // Closed, the drawer hides and its button shows the small triangle.
    editor.modulesButton.onClick();
    EXPECT_FALSE (editor.moduleDrawer.isVisible());
    EXPECT_EQ (editor.moduleDrawerContent.getWidth(), 10);
    EXPECT_EQ (editor.modulesButton.getButtonText(), juce::String::charToString ((juce::juce_wchar) 0x25b8));
    EXPECT_FALSE ((bool) rig.state()["shelfOpen"]);
}

TEST (ModuleDrawer, DragGestures)
{
    struct Case
    {
        const char* name;
        const char* grip;          // a tile's description, or the key of a racked panel
        juce::Point<float> target; // rack surface point of the release
        const char* key;           // module whose place is checked
        int expectedSlot;          // its slot after the drop (-1 = not in the rack list)
        bool changes;
    };
    const juce::Point<float> toolbarBand { 700.0f, 20.0f }, overDrawer { 100.0f, 300.0f }, belowRack { 900.0f, 935.0f };
    const Case cases[] = {
        { "tile onto an empty space", "type:env", spaceCentre (3), "envA", 3, true },
        { "two-space tile over a row's last space", "type:seq", spaceCentre (5), "seq", 4, true },
        { "two-space tile at the second row's end", "type:rtr", spaceCentre (11), "rtrA", 10, true },
        { "two-space tile onto a taken space", "type:seq", spaceCentre (1), "seq", 2, true },
        { "tile onto the toolbar band", "type:env", toolbarBand, "envA", -1, false },
        { "tile back onto the drawer", "type:env", overDrawer, "envA", -1, false },
        { "tile below the last row", "type:env", belowRack, "envA", -1, false },
        { "panel onto an empty space", "osc1", spaceCentre (8), "osc1", 8, true },
        { "panel back onto the drawer", "osc1", overDrawer, "osc1", -1, true },
        { "panel dropped off the rack", "osc1", belowRack, "osc1", -1, true },
        { "panel onto its own place", "osc1", spaceCentre (1), "osc1", 1, false },
        { "panel dropped on the toolbar band", "osc1", toolbarBand, "osc1", -1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto rig = twoRowRig ("midi@0,osc1@1,out@6");
        auto& editor = *rig.editor;
        auto& p = *rig.processor;
        const auto modulesBefore = rig.cabinet()["modules"].toString();
        const auto entries = p.getUndoEntryCount();

        if (auto* tile = findTile (editor, c.grip))
            dragOnto (editor, *tile, { 75, 50 }, c.target);
        else if (auto* record = editor.findRecord (c.grip); record != nullptr && record->panel != nullptr)
            dragOnto (editor, *record->panel, { 60, 20 }, c.target);
        else
            FAIL() << "no tile or panel " << c.grip;

        EXPECT_EQ (slotOf (p, c.key), c.expectedSlot);
        EXPECT_FALSE (editor.cableOverlay.moduleDragActive);
        EXPECT_TRUE (editor.activeDragDescription.isEmpty());
        if (! c.changes)
        {
            EXPECT_EQ (rig.cabinet()["modules"].toString(), modulesBefore);
            EXPECT_EQ (p.getUndoEntryCount(), entries);
            continue;
        }

        // Two-space modules stay inside one row and inside the rack.
        for (const auto& entry : p.getRackEntries())
        {
            const auto width = TulvexProcessor::moduleWidth (entry.key);
            EXPECT_LE (entry.slot % 6 + width, 6) << entry.key;
            EXPECT_LE (entry.slot + width, 12) << entry.key;
        }
        EXPECT_EQ (p.getUndoEntryCount(), entriesAfterOneStep (entries));

        // The rack shows the result: a panel at the new place, or none once removed.
        if (auto* record = editor.findRecord (c.key); c.expectedSlot >= 0)
        {
            ASSERT_NE (record->panel, nullptr);
            EXPECT_TRUE (record->panel->isVisible());
            EXPECT_EQ (record->panel->getPosition(),
                       juce::Point<int> (198 + (c.expectedSlot % 6) * 300, 40 + (c.expectedSlot / 6) * 444));
        }
        else if (record->panel != nullptr)
        {
            EXPECT_FALSE (record->panel->isVisible());
        }

        editor.stepHistory (-1);
        EXPECT_EQ (rig.cabinet()["modules"].toString(), modulesBefore);
    }
}

TEST (ModuleDrawer, UnrackedModuleHasItsOwnTileAndCanBeRacked)
{
    // A two-space module listed at the last space does not fit the rack.
    auto rig = twoRowRig ("midi@0,seq@11,out@10");
    auto& editor = *rig.editor;
    auto& p = *rig.processor;

    auto* unracked = findTile (editor, "seq");
    ASSERT_NE (unracked, nullptr);
    EXPECT_EQ (unracked->caption, "16-STAGE SEQUENCER  (unracked)");
    EXPECT_NE (findTile (editor, "type:seq"), nullptr); // the next free sequencer

    dragOnto (editor, *unracked, { 75, 50 }, spaceCentre (2));
    EXPECT_EQ (slotOf (p, "seq"), 2);
    EXPECT_EQ (findTile (editor, "seq"), nullptr);
    ASSERT_NE (editor.findRecord ("seq")->panel, nullptr);
    EXPECT_TRUE (editor.findRecord ("seq")->panel->isVisible());
}

TEST (ModuleDrawer, DragShowsBadgeAndTargetUntilRelease)
{
    auto rig = twoRowRig ("midi@0,osc1@1,out@11");
    auto& editor = *rig.editor;
    auto& overlay = editor.cableOverlay;
    auto* seqTile = findTile (editor, "type:seq");
    auto* envTile = findTile (editor, "type:env");
    ASSERT_NE (seqTile, nullptr);
    ASSERT_NE (envTile, nullptr);

    const auto over = [&] (juce::Component& grip, juce::Point<float> rackPoint) {
        return mouseEventAt (grip, grip.getLocalPoint (&editor.content, rackPoint).roundToInt(), leftButton, true);
    };

    seqTile->mouseDown (mouseEventAt (*seqTile, { 75, 50 }, leftButton));
    EXPECT_TRUE (overlay.moduleDragActive);
    EXPECT_EQ (overlay.moduleDragTitle, "FLIGHT PATH");

    // Over the last space of the first row: a two-space target drawn from column 4.
    seqTile->mouseDrag (over (*seqTile, spaceCentre (5)));
    const auto p = editor.content.getLocalPoint (seqTile, over (*seqTile, spaceCentre (5)).position);
    EXPECT_EQ (overlay.moduleDropTarget, juce::Rectangle<float> (198.0f + 4 * 300.0f, 40.0f, 600.0f, 432.0f));
    EXPECT_NEAR (overlay.moduleDragBadge.getX(), p.x - 75.0f, 0.01f);
    EXPECT_NEAR (overlay.moduleDragBadge.getY(), p.y - 40.0f, 0.01f);
    EXPECT_EQ (overlay.moduleDragBadge.getWidth(), 300.0f);
    EXPECT_EQ (overlay.moduleDragBadge.getHeight(), 80.0f);
    EXPECT_FALSE (overlay.moduleDragRemoves);

    // The target is drawn in the accent over the rack: inside it the overlay's picture (the rack
    // under the cables) takes 15 % of the accent; elsewhere it is as without the drag.
    {
        const auto paintOverlay = [&overlay] {
            juce::Image image (juce::Image::ARGB, overlay.getWidth(), overlay.getHeight(), true);
            juce::Graphics g (image);
            overlay.paintEntireComponent (g, false);
            return image;
        };
        const auto image = paintOverlay();
        overlay.moduleDragActive = false;
        const auto plain = paintOverlay();
        overlay.moduleDragActive = true;
        const juce::Point<int> inside (198 + 4 * 300 + 100, 40 + 400), outside (198 + 2 * 300 + 150, 40 + 300);
        const auto under = plain.getPixelAt (inside.x, inside.y), accent = tulvex::lookColours.accent;
        const auto expected =
            juce::Colour::fromFloatRGBA (under.getFloatRed() * 0.85f + accent.getFloatRed() * 0.15f,
                                         under.getFloatGreen() * 0.85f + accent.getFloatGreen() * 0.15f,
                                         under.getFloatBlue() * 0.85f + accent.getFloatBlue() * 0.15f, 1.0f);
        EXPECT_TRUE (tulvex::test::coloursClose (image.getPixelAt (inside.x, inside.y), expected, 3))
            << image.getPixelAt (inside.x, inside.y).toString() << " vs " << expected.toString();
        EXPECT_EQ (image.getPixelAt (outside.x, outside.y), plain.getPixelAt (outside.x, outside.y));
    }

    // Moves of another drag in between are ignored; over the drawer a tile has no target.
    envTile->mouseDrag (over (*envTile, spaceCentre (3)));
    EXPECT_EQ (overlay.moduleDropTarget, juce::Rectangle<float> (198.0f + 4 * 300.0f, 40.0f, 600.0f, 432.0f));
    seqTile->mouseDrag (over (*seqTile, { 100.0f, 300.0f }));
    EXPECT_TRUE (overlay.moduleDropTarget.isEmpty());
    EXPECT_FALSE (overlay.moduleDragRemoves);

    seqTile->mouseUp (over (*seqTile, { 100.0f, 300.0f }));
    EXPECT_FALSE (overlay.moduleDragActive);
    EXPECT_TRUE (overlay.moduleDragBadge.isEmpty());
    EXPECT_TRUE (overlay.moduleDropTarget.isEmpty());

    // A racked panel over the drawer is marked for removal.
    auto& panel = *editor.findRecord ("osc1")->panel;
    panel.mouseDown (mouseEventAt (panel, { 60, 20 }, leftButton));
    panel.mouseDrag (over (panel, { 100.0f, 300.0f }));
    EXPECT_TRUE (overlay.moduleDragRemoves);
    EXPECT_TRUE (overlay.moduleDropTarget.isEmpty());
    EXPECT_EQ (overlay.moduleDragBadge.getWidth(), 150.0f);
    panel.mouseDrag (over (panel, spaceCentre (4)));
    EXPECT_FALSE (overlay.moduleDragRemoves);
    EXPECT_EQ (overlay.moduleDropTarget, juce::Rectangle<float> (198.0f + 4 * 300.0f, 40.0f, 300.0f, 432.0f));
    panel.mouseUp (over (panel, spaceCentre (4)));
    EXPECT_EQ (slotOf (*rig.processor, "osc1"), 4);
}

TEST (ModuleDrawer, TilePaintsFrameAndFaceInTheFinishColours)
{
    tulvex::ShelfTile tile;
    tile.title = "Prism";
    tile.caption = "Triple morphing filter";
    juce::Image image (juce::Image::ARGB, tile.getWidth(), tile.getHeight(), true);
    {
        juce::Graphics g (image);
        tile.paintEntireComponent (g, false);
    }
    const auto& c = tulvex::lookColours;
    // The frame between the outline and the face; the face's left edge halfway down, past its
    // outline, is the gradient's middle.
    EXPECT_TRUE (tulvex::test::coloursClose (image.getPixelAt (4, 52), c.rackBackground.brighter (0.18f), 3));
    EXPECT_TRUE (
        tulvex::test::coloursClose (image.getPixelAt (9, 52), c.faceTop.interpolatedWith (c.faceBottom, 0.5f), 4));
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // the rounded corner stays clear
    EXPECT_EQ (tile.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::DraggingHandCursor));
}
