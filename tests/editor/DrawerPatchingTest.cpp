#include "editor/PatchRig.h"
#include "modules/FlightComputer.h"

#include <gtest/gtest.h>

using tulvex::test::coloursClose;
using tulvex::test::PatchRig;
using tulvex::test::sameCables;

namespace
{
// The PatchRig's rack with the COMPUTER drawer open, and the ADV and CHG jacks of the Flight
// Computer panel in that drawer.
struct DrawerRig
{
    DrawerRig()
    {
        if (! editor().sysOpen)
            editor().toggleComputerDrawer();
        for (int i = 0; i < patch.rig.processor->graph.getNumModules(); ++i)
            if (patch.rig.processor->moduleKeyForIndex (i) == "prgA")
                computerIndex = i;
        for (auto* child : editor().computerPanel->getChildren())
            if (auto* jack = dynamic_cast<tulvex::Jack*> (child))
                (jack->isOutput != 0 ? chg : adv) = jack;
    }

    TulvexEditor& editor() { return *patch.rig.editor; }

    // Where a drawer jack's cable plugs, worked out from the layout: the rack chrome covers the
    // visible rack, the open drawer sits 314 px left of its right edge and 66 px down, scrolled by
    // its view position; the jack plugs at half its width, 13 px below its top.
    juce::Point<float> drawerPlugPoint (const tulvex::Jack& jack)
    {
        auto& e = editor();
        const auto chrome = e.rackChrome.getBounds();
        const auto drawerTopLeft =
            chrome.getTopLeft() + juce::Point<int> (chrome.getWidth() - 314, 66) - e.computerDrawer.getViewPosition();
        return (drawerTopLeft + jack.getPosition()).toFloat() + juce::Point<float> (jack.getWidth() * 0.5f, 13.0f);
    }

    const tulvex::CableView* viewOf (const tulvex::Cable& cable)
    {
        for (const auto& view : editor().cableOverlay.views)
            if (view.cable.sameEnds (cable))
                return &view;
        return nullptr;
    }

    tulvex::Cable intoAdv()
    {
        return { patch.midiIndex, patch.srcPorts[0], computerIndex, tulvex::FlightComputer::advIn, -1 };
    }
    tulvex::Cable fromChg()
    {
        return { computerIndex, tulvex::FlightComputer::chg, patch.outIndex, patch.dstPorts[0], -1 };
    }

    PatchRig patch;
    int computerIndex = -1;
    tulvex::Jack* adv = nullptr;
    tulvex::Jack* chg = nullptr;
};
} // namespace

TEST (DrawerPatching, JacksInTheComputerDrawerPatchToTheRackBothWays)
{
    struct Case
    {
        const char* name;
        bool fromDrawer; // the drag starts on the drawer's jack
        bool drawerOutput;
    };
    const Case cases[] = {
        { "rack output dropped on ADV", false, false },
        { "ADV dropped on a rack output", true, false },
        { "CHG dropped on a rack input", true, true },
        { "rack input dropped on CHG", false, true },
    };
    for (const auto& c : cases)
    {
        DrawerRig drawer;
        ASSERT_GE (drawer.computerIndex, 0);
        ASSERT_NE (drawer.adv, nullptr);
        ASSERT_NE (drawer.chg, nullptr);
        auto& patch = drawer.patch;
        auto& drawerJack = c.drawerOutput ? *drawer.chg : *drawer.adv;
        auto& rackJack = c.drawerOutput ? *patch.in0 : *patch.out0;
        const auto expected = c.drawerOutput ? drawer.fromChg() : drawer.intoAdv();
        // A press on the drawer's jack reaches it through the overlay and the rack chrome.
        auto& content = drawer.editor().content;
        const auto jackCentre = content.getLocalPoint (&drawerJack, drawerJack.getLocalBounds().getCentre());
        EXPECT_EQ (content.getComponentAt (jackCentre), &drawerJack) << c.name;

        if (c.fromDrawer)
            patch.dragJack (drawerJack, rackJack);
        else
            patch.dragJack (rackJack, drawerJack);

        EXPECT_TRUE (sameCables (patch.cables(), { expected })) << c.name;
        const auto* view = drawer.viewOf (expected);
        ASSERT_NE (view, nullptr) << c.name;
        const auto drawerEnd = c.drawerOutput ? view->start : view->end;
        const auto drawerPoint = drawer.drawerPlugPoint (drawerJack);
        EXPECT_NEAR (drawerEnd.x, drawerPoint.x, 0.01f) << c.name;
        EXPECT_NEAR (drawerEnd.y, drawerPoint.y, 0.01f) << c.name;

        // One undo step takes the cable away again.
        drawer.editor().stepHistory (-1);
        EXPECT_TRUE (patch.cables().empty()) << c.name;
    }
}

TEST (DrawerPatching, DrawerJacksTakeTheChecksOfAnyOtherJack)
{
    DrawerRig drawer;
    auto& patch = drawer.patch;
    auto& processor = *patch.rig.processor;
    const auto entries = processor.getUndoEntryCount();

    patch.dragJack (*drawer.chg, *patch.audioIn); // a gate output onto an audio input
    patch.dragJack (*drawer.chg, *patch.out0);    // output onto output
    patch.dragJack (*drawer.adv, *patch.in0);     // input onto input
    EXPECT_TRUE (patch.cables().empty());
    EXPECT_EQ (processor.getUndoEntryCount(), entries);

    // The same cable twice is refused the second time and adds no history entry.
    patch.dragJack (*patch.out0, *drawer.adv);
    const auto afterFirst = processor.getUndoEntryCount();
    patch.dragJack (*patch.out0, *drawer.adv);
    EXPECT_TRUE (sameCables (patch.cables(), { drawer.intoAdv() }));
    EXPECT_EQ (processor.getUndoEntryCount(), afterFirst);
}

TEST (DrawerPatching, AClosedDrawerKeepsItsCablesButDrawsNoneUntilReopened)
{
    DrawerRig drawer;
    auto& patch = drawer.patch;
    auto& editor = drawer.editor();
    patch.dragJack (*patch.out0, *drawer.adv);
    patch.dragJack (*drawer.chg, *patch.in1);
    patch.dragJack (*patch.out1, *patch.in0); // rack to rack, drawn throughout
    const std::vector<tulvex::Cable> all { drawer.intoAdv(),
                                           { drawer.computerIndex, tulvex::FlightComputer::chg, patch.outIndex,
                                             patch.dstPorts[1], -1 },
                                           patch.cable (1, 0) };
    ASSERT_TRUE (sameCables (patch.cables(), all));
    EXPECT_EQ (editor.cableOverlay.views.size(), 3u);

    editor.toggleComputerDrawer();
    ASSERT_FALSE (editor.sysOpen);
    EXPECT_TRUE (sameCables (patch.cables(), all));
    ASSERT_EQ (editor.cableOverlay.views.size(), 1u);
    EXPECT_TRUE (editor.cableOverlay.views[0].cable.sameEnds (patch.cable (1, 0)));
    // A hidden drawer jack is no drop target either.
    EXPECT_EQ (editor.findJackAt (drawer.adv->getScreenBounds().getCentre(), false), nullptr);

    editor.toggleComputerDrawer();
    ASSERT_EQ (editor.cableOverlay.views.size(), 3u);
    const auto* view = drawer.viewOf (drawer.intoAdv());
    ASSERT_NE (view, nullptr);
    const auto point = drawer.drawerPlugPoint (*drawer.adv);
    EXPECT_NEAR (view->end.x, point.x, 0.01f);
    EXPECT_NEAR (view->end.y, point.y, 0.01f);
    EXPECT_EQ (view->start, editor.plugPointOf (*patch.out0));
}

TEST (DrawerPatching, DrawerCablesFollowTheRackAndTheDrawerScrolling)
{
    DrawerRig drawer;
    auto& patch = drawer.patch;
    auto& editor = drawer.editor();
    // A small window at half zoom: the rack scrolls sideways, the 440 px panel in a drawer of
    // 440 - 74 px scrolls up and down.
    editor.setSize (700, 220);
    patch.dragJack (*drawer.chg, *patch.in0);
    const auto viewStart = [&] {
        const auto* view = drawer.viewOf (drawer.fromChg());
        return view != nullptr ? view->start : juce::Point<float> (-1.0f, -1.0f);
    };
    const auto before = viewStart();
    EXPECT_NEAR (before.x, drawer.drawerPlugPoint (*drawer.chg).x, 0.01f);

    editor.rackViewport.setViewPosition (200, 0); // 400 px of rack at zoom 0.5
    const auto scrolled = viewStart();
    EXPECT_NEAR (scrolled.x, before.x + 400.0f, 0.5f);
    EXPECT_NEAR (scrolled.y, before.y, 0.01f);
    EXPECT_NEAR (scrolled.x, drawer.drawerPlugPoint (*drawer.chg).x, 0.01f);

    editor.computerDrawer.setViewPosition (0, 50);
    ASSERT_EQ (editor.computerDrawer.getViewPositionY(), 50);
    const auto drawerScrolled = viewStart();
    EXPECT_NEAR (drawerScrolled.x, scrolled.x, 0.01f);
    EXPECT_NEAR (drawerScrolled.y, scrolled.y - 50.0f, 0.01f);
}

TEST (DrawerPatching, CablesToTheDrawerAreDrawnOverIt)
{
    DrawerRig drawer;
    auto& patch = drawer.patch;
    auto& editor = drawer.editor();
    // The rack is shown whole at zoom 0.5, so a snapshot at twice the scale has rack pixels.
    ASSERT_EQ (editor.rackViewport.getViewPosition(), juce::Point<int>());
    const auto point = drawer.drawerPlugPoint (*drawer.adv).roundToInt();
    // Inside the plug's disc, above the IN tag that the jack draws itself as well.
    const auto probe = point + juce::Point<int> (0, -6);
    const auto pixel = [&] {
        return editor.createComponentSnapshot (editor.getLocalBounds(), true, 2.0f).getPixelAt (probe.x, probe.y);
    };
    const auto unpatched = pixel();
    patch.dragJack (*patch.out0, *drawer.adv);
    ASSERT_NE (drawer.viewOf (drawer.intoAdv()), nullptr);
    const auto patched = pixel();
    EXPECT_FALSE (coloursClose (patched, unpatched, 24))
        << patched.toDisplayString (true) << " " << unpatched.toDisplayString (true);
}
