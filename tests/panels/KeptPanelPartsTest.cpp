// While the Aurora finish drifts, what a panel draws over its face in the drifting colours is
// composed from kept parts: at every drift state it must look as drawn directly with the live
// colours, and only a change of shape draws the parts again.

#include "editor/TulvexLookAndFeel.h"
#include "panels/AuroraDrift.h"
#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/PanelTableSupport.h"
#include "panels/VectorFieldPanel.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/Led.h"

#include <gtest/gtest.h>

using tulvex::test::differenceOf;
using tulvex::test::paintLayer;
using tulvex::test::PanelRig;

namespace
{
// The live colours at a point of the drift cycle.
void driftTo (float phase)
{
    tulvex::auroraPhase = phase - 1.0f / 720.0f;
    tulvex::advanceAuroraColours();
}

// A panel alone in a layer, at a position that does not land on whole pixels at the scales used.
struct PanelInLayer
{
    explicit PanelInLayer (const juce::String& type, int finish = tulvex::auroraFinish) : rig (type, 0)
    {
        savedFinish = tulvex::currentFinish;
        tulvex::applyPanelFinish (finish);
        layer.setSize (rig.panel->getWidth() + 40, rig.panel->getHeight() + 30);
        rig.panel->setTopLeftPosition (23, 11);
        layer.addAndMakeVisible (*rig.panel);
    }
    ~PanelInLayer() { tulvex::applyPanelFinish (savedFinish); }

    PanelRig rig;
    juce::Component layer;
    int savedFinish = 0;
};

const float driftStates[] = { 0.0f, 0.13f, 0.37f, 0.52f, 0.61f, 0.88f };
} // namespace

TEST (KeptPanelParts, SectionFramesCaptionsAndPresetBoxFollowTheDriftAsDrawnDirectly)
{
    PanelInLayer scene ("atl");
    auto& panel = *scene.rig.table();
    // The frames, captions and preset box are what differs: the widgets over them keep pictures
    // of their own.
    for (auto* child : panel.getChildren())
        child->setVisible (false);
    panel.onPresetMenu = [] (tulvex::PanelBase&) {};

    for (const auto scale : { 0.63f, 0.9f })
    {
        const auto drawsBefore = panel.sections.partDraws;
        for (size_t n = 0; n < std::size (driftStates); ++n)
        {
            const auto phase = driftStates[n];
            driftTo (phase);
            // The box lights under the mouse and names the preset.
            panel.presetHover = n % 2 == 1;
            panel.presetCaption = n < 3 ? "Custom" : "Glass Bells";
            const auto kept = paintLayer (scene.layer, scale, true, true);
            const auto direct = paintLayer (scene.layer, scale, false);
            const auto d = differenceOf (kept, direct);
            // The face's own picture rounds a few edge pixels by up to 10 levels; the renderer
            // covers a pixel or two of a frame's rounded corner differently at another position
            // (13 levels at most here).
            EXPECT_LE (d.largest, 16) << "scale " << scale << " phase " << phase;
            EXPECT_LT (d.shareAbove2, 0.002) << "scale " << scale << " phase " << phase;
        }
        EXPECT_EQ (panel.sections.partDraws, drawsBefore + 1) << "scale " << scale;
        EXPECT_GE (panel.sections.directDraws, 1);
        EXPECT_GE (panel.presetBox.directDraws, 1);
    }
}

// The vector field's frame, axes and corner names take the drifting line colour while its dots
// move with the audio: the grid follows the drift as drawn directly, and moving dots never draw
// its parts again.
TEST (KeptPanelParts, TheFieldGridFollowsTheDriftAndOutlivesItsMovingDots)
{
    PanelInLayer scene ("rtr");
    auto& panel = dynamic_cast<tulvex::VectorFieldPanel&> (*scene.rig.panel);
    for (auto* child : panel.getChildren())
        child->setVisible (false);

    int moves = 0;
    for (const auto scale : { 0.63f, 0.9f })
    {
        paintLayer (scene.layer, scale, true, true);
        const auto drawsBefore = panel.fieldGrid.partDraws, labelDraws = panel.fieldLabels.partDraws;
        for (size_t n = 0; n < std::size (driftStates); ++n)
        {
            const auto phase = driftStates[n];
            driftTo (phase);
            const auto step = (float) (moves++ % 7);
            EXPECT_TRUE (
                panel.updateField (moves % 4, { 0.2f + 0.1f * step, -0.8f + 0.25f * step, 0.5f - 0.15f * step }));
            const auto kept = paintLayer (scene.layer, scale, true, true);
            const auto direct = paintLayer (scene.layer, scale, false);
            // The face's own picture rounds a few edge pixels apart, as above.
            const auto d = differenceOf (kept, direct);
            EXPECT_LE (d.largest, 16) << "scale " << scale << " phase " << phase;
            EXPECT_LT (d.shareAbove2, 0.002) << "scale " << scale << " phase " << phase;
        }
        EXPECT_EQ (panel.fieldGrid.partDraws, drawsBefore) << "scale " << scale;
        EXPECT_EQ (panel.fieldLabels.partDraws, labelDraws) << "scale " << scale;
        EXPECT_GE (panel.fieldGrid.directDraws, 1);
    }
}

// In every finish a panel's frames and captions, the field's grid and its jacks do not change from tick to tick
// while lamps and dots redraw the rack around them: in the rack's layer they are kept as pictures
// and written from them, looking as drawn directly.
TEST (KeptPanelParts, StillPartsAreKeptInEveryFinish)
{
    for (const auto finish : { tulvex::defaultFinish, 0, 11 })
    {
        PanelInLayer scene ("rtr", finish);
        auto& panel = dynamic_cast<tulvex::VectorFieldPanel&> (*scene.rig.panel);
        std::vector<tulvex::Jack*> jacks;
        for (auto* child : panel.getChildren())
            if (auto* jack = dynamic_cast<tulvex::Jack*> (child))
                jacks.push_back (jack);
            else
                child->setVisible (false);
        ASSERT_FALSE (jacks.empty());
        for (const auto scale : { 0.63f, 0.9f })
        {
            paintLayer (scene.layer, scale, true, true);
            const auto sectionDraws = panel.sections.partDraws, jackDraws = jacks.front()->picture.partDraws,
                       gridDraws = panel.fieldGrid.partDraws;
            for (int n = 0; n < 3; ++n)
            {
                const auto step = (float) n;
                panel.updateField (n, { 0.3f + 0.2f * step, -0.7f + 0.6f * step, 0.4f - 0.3f * step });
                const auto kept = paintLayer (scene.layer, scale, true, true);
                const auto direct = paintLayer (scene.layer, scale, false);
                // As for the drifting finish: the face's picture and the parts round a few edge
                // pixels apart.
                const auto d = differenceOf (kept, direct);
                EXPECT_LE (d.largest, 16) << "finish " << finish << " scale " << scale;
                EXPECT_LT (d.shareAbove2, 0.002) << "finish " << finish << " scale " << scale;
            }
            EXPECT_EQ (panel.sections.partDraws, sectionDraws) << "finish " << finish << " scale " << scale;
            EXPECT_EQ (jacks.front()->picture.partDraws, jackDraws) << "finish " << finish << " scale " << scale;
            EXPECT_EQ (panel.fieldGrid.partDraws, gridDraws) << "finish " << finish << " scale " << scale;
        }
        EXPECT_GE (panel.sections.directDraws, 1) << "finish " << finish;
        EXPECT_GE (panel.fieldGrid.directDraws, 1) << "finish " << finish;
        EXPECT_GE (jacks.front()->picture.directDraws, 1) << "finish " << finish;
    }
}

// Buttons, selectors and lamps take no drifting colour: while the drift runs they are kept as
// pictures, which must show every change of their own (state, text, level) at once, as drawn
// directly, at every drift state.
TEST (KeptPanelParts, ButtonsSelectorsAndLampsFollowTheirChangesAsDrawnDirectly)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    tulvex::TulvexLookAndFeel lookAndFeel;
    lookAndFeel.applyColours();
    juce::Component layer;
    layer.setLookAndFeel (&lookAndFeel);
    layer.setSize (220, 90);
    juce::TextButton button ("SYNC");
    button.setClickingTogglesState (true);
    button.setBounds (11, 7, 57, 19);
    juce::ComboBox selector;
    selector.addItemList ({ "SAW", "SQUARE", "TRIANGLE" }, 1);
    selector.setSelectedId (1, juce::dontSendNotification);
    selector.setBounds (83, 9, 71, 21);
    tulvex::Led lamp;
    lamp.setBounds (167, 5, 22, 22);
    for (auto* c : std::initializer_list<juce::Component*> { &button, &selector, &lamp })
        layer.addAndMakeVisible (c);

    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        { "as built", [] {} },
        { "toggled on", [&] { button.setToggleState (true, juce::dontSendNotification); } },
        { "new caption", [&] { button.setButtonText ("RESET"); } },
        { "disabled", [&] { button.setEnabled (false); } },
        { "lamp lit", [&] { lamp.updateLevel (0.8f); } },
        { "lamp dimmed", [&] { lamp.updateLevel (0.3f); } },
        { "other item", [&] { selector.setSelectedId (3, juce::dontSendNotification); } },
        { "selector disabled", [&] { selector.setEnabled (false); } },
    };
    for (const auto scale : { 0.63f, 0.9f })
        for (size_t n = 0; n < std::size (changes); ++n)
        {
            changes[n].apply();
            driftTo (driftStates[n % std::size (driftStates)]);
            const auto kept = paintLayer (layer, scale, true, true);
            const auto direct = paintLayer (layer, scale, false);
            // Shapes drawn over each other in the picture round on their own: a few levels at
            // partly covered edges, as for knobs, and up to 9 where a lit lamp's translucent glow
            // lies under its rim.
            const auto d = differenceOf (kept, direct);
            EXPECT_LE (d.largest, 10) << changes[n].name << " at scale " << scale;
            EXPECT_LT (d.shareAbove2, 0.01) << changes[n].name << " at scale " << scale;
        }
    // Each was written from its kept picture.
    const auto keptDraws = [] (juce::Component& c, const char* name) {
        const auto* kept = dynamic_cast<tulvex::TintedPicture::Holder*> (c.getProperties()[name].getObject());
        return kept == nullptr ? 0 : kept->picture.directDraws;
    };
    EXPECT_GE (keptDraws (button, "keptBackground"), 1);
    EXPECT_GE (keptDraws (button, "keptText"), 1);
    EXPECT_GE (keptDraws (selector, "keptBox"), 1);
    EXPECT_GE (lamp.directDraws, 1);

    layer.setLookAndFeel (nullptr);
    tulvex::applyPanelFinish (savedFinish);
}

// In the rack's layer the widgets drawn as kept pictures only are left unclipped by the renderer
// where that changes no pixel: every panel written into the layer must come out level for level
// as with every widget clipped, whether the box being redrawn holds the widgets whole or cuts
// through them, under the instrument's look-and-feel and under another.
TEST (KeptPanelParts, WidgetsLeftUnclippedWriteOnlyWhatTheirClipLetsThrough)
{
    tulvex::TulvexLookAndFeel lookAndFeel;
    int unclipped = 0;
    for (const auto& info : tulvex::poolTypes())
        for (const auto instrumentsLook : { true, false })
        {
            PanelInLayer scene (info.typeKey);
            if (scene.rig.table() == nullptr)
                continue;
            lookAndFeel.applyColours();
            scene.layer.setLookAndFeel (instrumentsLook ? &lookAndFeel : nullptr);
            for (const auto scale : { 0.63f, 0.9f })
            {
                const juce::Rectangle<int> image ((int) std::ceil ((float) scene.layer.getWidth() * scale),
                                                  (int) std::ceil ((float) scene.layer.getHeight() * scale));
                const juce::RectangleList<int> areas[] { juce::RectangleList<int> (image),
                                                         juce::RectangleList<int> (
                                                             image.reduced (image.getWidth() / 3, image.getHeight() / 4)
                                                             + juce::Point<int> (7, 3)) };
                for (size_t a = 0; a < std::size (areas); ++a)
                {
                    const auto written = paintLayer (scene.layer, scale, true, true, &areas[a]);
                    std::function<void (juce::Component&)> count = [&] (juce::Component& c) {
                        unclipped += c.isPaintingUnclipped() ? 1 : 0;
                        for (auto* child : c.getChildren())
                            count (*child);
                    };
                    count (*scene.rig.panel);
                    tulvex::TablePanel::unclippedChildren = false;
                    const auto clipped = paintLayer (scene.layer, scale, true, true, &areas[a]);
                    tulvex::TablePanel::unclippedChildren = true;
                    EXPECT_EQ (differenceOf (written, clipped).largest, 0)
                        << info.typeKey << " scale " << scale << " area " << a << " own look " << instrumentsLook;
                }
            }
            scene.layer.setLookAndFeel (nullptr);
        }
    // The widgets did go unclipped.
    EXPECT_GT (unclipped, 100);
}
