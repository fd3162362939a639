// The rack's layer skips copying what lies under the rack where panel faces set every pixel
// themselves. Whatever the layer's image held before, a redraw with the skip must give the very
// pixels a redraw that copies everything first gives, at any zoom and after the layout changed.

#include "editor/GuiTestSupport.h"
#include "editor/RackLayerCache.h"
#include "engine/ModuleTypes.h"
#include "engine/RackEntry.h"
#include "panels/AuroraDrift.h"
#include "panels/PanelBase.h"

#include <gtest/gtest.h>

namespace tulvex::test
{
namespace
{
// Draws the rack layer as the window does at `scale` and returns a copy of the layer's image.
// Before the draw, the image (when there is one) is filled with a colour no rack shows, so any
// pixel the redraw leaves alone shows up.
juce::Image drawLayer (TulvexEditor& editor, float scale, bool scribbleFirst)
{
    auto& cache = *editor.rackLayerCache;
    const auto& layer = editor.rackLayer;
    juce::Image window (juce::Image::RGB, (int) std::ceil ((float) layer.getWidth() * scale),
                        (int) std::ceil ((float) layer.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (window);
    g.addTransform (juce::AffineTransform::scale (scale));
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (scribbleFirst)
    {
        auto kept = cache.upToDateImage ({}, pixelScale);
        EXPECT_TRUE (kept.isValid());
        if (kept.isValid())
            kept.clear (kept.getBounds(), juce::Colour (0xffff00ff));
    }
    cache.paint (g);
    const auto kept = cache.upToDateImage (window.getBounds(), pixelScale);
    EXPECT_TRUE (kept.isValid());
    return kept.isValid() ? kept.createCopy() : juce::Image();
}

// The key of the widest racked module: the one a layout change moves or removes.
juce::String widestModule (TulvexEditor& editor)
{
    const TulvexEditor::ModuleRecord* widest = nullptr;
    for (const auto& record : editor.modules)
        if (record.panel != nullptr && record.panel->isVisible() && (widest == nullptr || record.width > widest->width))
            widest = &record;
    return widest != nullptr ? widest->key : juce::String();
}

// Swaps a module with a narrower one beside it in its row (the racks here have no free space):
// the gap between the two panels moves.
void swapWithANarrowerNeighbour (TulvexProcessor& processor, const juce::String& key)
{
    auto entries = processor.getRackEntries();
    for (auto& moved : entries)
    {
        if (moved.key != key)
            continue;
        for (auto& other : entries)
        {
            const auto wide = moduleWidth (moved.key), narrow = moduleWidth (other.key);
            if (narrow >= wide)
                continue;
            if (other.slot / rackRowSpaces != moved.slot / rackRowSpaces)
                continue;
            if (other.slot == moved.slot + wide)
            {
                other.slot = moved.slot;
                moved.slot += narrow;
            }
            else if (other.slot + narrow == moved.slot)
            {
                moved.slot = other.slot;
                other.slot += wide;
            }
            else
                continue;
            processor.setRackModules (entries);
            return;
        }
    }
    ADD_FAILURE() << "no narrower neighbour beside " << key;
}
} // namespace

// Drawn at an Aurora drift step (everything out of date, what lies under the rack kept), the
// layer equals the layer drawn with the whole of what lies under it copied first, pixel for pixel,
// and most of that copy is left out. Racks: the default patch's, a full one, and one with part of
// a row empty; at a zoom off whole pixels and at 1; before and after a module moved or went.
TEST (RackLayerCache, SkippingWhatFacesCoverChangesNoPixel)
{
    struct Case
    {
        const char* what;
        int spaces; // the rack's size: the default patch's, a full 24, or 8 with a row part empty
        float scale;
        bool moves; // the widest module is moved or removed
        std::function<void (TulvexProcessor&, const juce::String& widest)> change;
    };
    const auto noChange = [] (TulvexProcessor&, const juce::String&) {};
    const auto removeWidest = [] (TulvexProcessor& p, const juce::String& key) { p.removeModule (key); };
    const auto moveWidest = [] (TulvexProcessor& p, const juce::String& key) { swapWithANarrowerNeighbour (p, key); };
    constexpr int defaultRack = 0;
    const Case cases[] = {
        { "default rack, 0.9", defaultRack, 0.9f, false, noChange },
        { "default rack, 1", defaultRack, 1.0f, false, noChange },
        { "8 spaces, 0.9", 8, 0.9f, false, noChange },
        { "full rack, 1", 24, 1.0f, false, noChange },
        { "default rack, module removed, 0.9", defaultRack, 0.9f, true, removeWidest },
        { "8 spaces, module removed, 1", 8, 1.0f, true, removeWidest },
        { "full rack, module moved, 0.9", 24, 0.9f, true, moveWidest },
        { "full rack, module moved, 1", 24, 1.0f, true, moveWidest },
    };
    for (const auto& c : cases)
    {
        juce::Random::getSystemRandom().setSeed (29);
        EditorRig rig ([&c] (TulvexProcessor& p) {
            auto state = p.parameters.state;
            state.setProperty ("theme", auroraFinish, nullptr);
            if (c.spaces != defaultRack)
            {
                state.setProperty ("randSizeMin", c.spaces, nullptr);
                state.setProperty ("randSizeMax", c.spaces, nullptr);
            }
            p.repatch (c.spaces == defaultRack ? 4242 : 977, false);
        });
        auto& editor = *rig.editor;
        auto& cache = *editor.rackLayerCache;
        drawLayer (editor, c.scale, false);
        const auto widest = widestModule (editor);
        ASSERT_TRUE (widest.isNotEmpty()) << c.what;
        const auto placeOf = [&editor, &widest] {
            for (const auto& record : editor.modules)
                if (record.key == widest && record.panel != nullptr && record.panel->isVisible())
                    return record.panel->getBounds();
            return juce::Rectangle<int>();
        };
        const auto placeBefore = placeOf();
        c.change (*rig.processor, widest);
        EXPECT_EQ (placeOf() != placeBefore, c.moves) << c.what;

        // Ticks to the next drift step, which marks the whole layer out of date.
        const auto drawnBefore = editor.auroraDrawn;
        for (int tick = 0; tick < 100 && editor.auroraDrawn == drawnBefore; ++tick)
            editor.timerCallback();
        ASSERT_NE (editor.auroraDrawn, drawnBefore) << c.what;
        const auto skipping = drawLayer (editor, c.scale, true);
        const auto imageArea = (int64_t) skipping.getWidth() * skipping.getHeight();
        const auto copiedWhenSkipping = cache.lastUnderCopied;

        cache.releaseResources();
        const auto copyingAll = drawLayer (editor, c.scale, false);
        EXPECT_EQ (cache.lastUnderCopied, imageArea) << c.what;

        juce::String first;
        EXPECT_EQ (differingPixels (skipping, copyingAll, 0, first), 0) << c.what << ", first at " << first;
        // Nothing needs copying inside a panel farther than its rounded corners (3 units) and the
        // antialiased edge from its bounds.
        int64_t inside = 0;
        for (auto* child : editor.rackLayer.getChildren())
            if (dynamic_cast<PanelBase*> (child) != nullptr && child->isVisible())
            {
                const auto r = (child->getBounds().toFloat() * c.scale).getSmallestIntegerContainer().reduced (8);
                inside += (int64_t) r.getWidth() * r.getHeight();
            }
        EXPECT_GT (inside, imageArea / 3) << c.what;
        EXPECT_LE (copiedWhenSkipping, imageArea - inside) << c.what;
    }
}

// Drift steps after the first leave unchanged faces as the layer's base holds them. A face that
// changes between two steps (its title, its place) is drawn as it now is: the layer equals one
// drawn afresh.
TEST (RackLayerCache, FaceChangedBetweenDriftStepsShowsAsDrawnAfresh)
{
    struct Case
    {
        const char* what;
        float scale;
        std::function<void (TulvexEditor&, TulvexProcessor&, const juce::String& widest)> change;
    };
    const auto retitle = [] (TulvexEditor& e, TulvexProcessor&, const juce::String& key) {
        for (const auto& record : e.modules)
            if (record.key == key && record.panel != nullptr)
            {
                record.panel->title = "Renamed";
                record.panel->repaint();
            }
    };
    const auto moveWidest = [] (TulvexEditor&, TulvexProcessor& p, const juce::String& key) {
        swapWithANarrowerNeighbour (p, key);
    };
    const Case cases[] = {
        { "title changed, 1", 1.0f, retitle },
        { "title changed, 0.9", 0.9f, retitle },
        { "module moved, 1", 1.0f, moveWidest },
    };
    for (const auto& c : cases)
    {
        juce::Random::getSystemRandom().setSeed (29);
        EditorRig rig ([] (TulvexProcessor& p) {
            auto state = p.parameters.state;
            state.setProperty ("theme", auroraFinish, nullptr);
            state.setProperty ("randSizeMin", 24, nullptr);
            state.setProperty ("randSizeMax", 24, nullptr);
            p.repatch (977, false);
        });
        auto& editor = *rig.editor;
        const auto nextDriftStep = [&editor, &c] {
            const auto drawnBefore = editor.auroraDrawn;
            for (int tick = 0; tick < 100 && editor.auroraDrawn == drawnBefore; ++tick)
                editor.timerCallback();
            EXPECT_NE (editor.auroraDrawn, drawnBefore) << c.what;
        };
        drawLayer (editor, c.scale, false);
        for (int step = 0; step < 2; ++step)
        {
            nextDriftStep();
            drawLayer (editor, c.scale, false);
        }
        const auto widest = widestModule (editor);
        ASSERT_TRUE (widest.isNotEmpty()) << c.what;
        c.change (editor, *rig.processor, widest);
        nextDriftStep();
        const auto kept = drawLayer (editor, c.scale, false);

        editor.rackLayerCache->releaseResources();
        const auto fresh = drawLayer (editor, c.scale, false);
        juce::String first;
        EXPECT_EQ (differingPixels (kept, fresh, 0, first), 0) << c.what << ", first at " << first;
    }
}
} // namespace tulvex::test
