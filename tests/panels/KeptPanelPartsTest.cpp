// While the Aurora finish drifts, what a panel draws over its face in the drifting colours is
// composed from kept parts: at every drift state it must look as drawn directly with the live
// colours, and only a change of shape draws the parts again.

#include "panels/AuroraDrift.h"
#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/PanelTableSupport.h"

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
    explicit PanelInLayer (const juce::String& type) : rig (type, 0)
    {
        savedFinish = tulvex::currentFinish;
        tulvex::applyPanelFinish (tulvex::auroraFinish);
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

TEST (KeptPanelParts, SectionFramesAndCaptionsFollowTheDriftAsDrawnDirectly)
{
    PanelInLayer scene ("atl");
    auto& panel = *scene.rig.table();
    // The frames and captions are what differs: the widgets over them keep pictures of their own.
    for (auto* child : panel.getChildren())
        child->setVisible (false);

    for (const auto scale : { 0.63f, 0.9f })
    {
        const auto drawsBefore = panel.sections.partDraws;
        for (const auto phase : driftStates)
        {
            driftTo (phase);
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
    }
}
