// What the panels show beyond their controls: band labels, jack labels, the gate-length text,
// stage lights, the ring positions of Orbit, the router's field dots and the lights.

#include "modules/Bulkhead.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VectorField.h"
#include "editor/GuiTestSupport.h"
#include "editor/RackLayerCache.h"
#include "panels/FlightPathPanel.h"
#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/PanelTableSupport.h"
#include "panels/SpectraPanel.h"
#include "panels/VectorFieldPanel.h"
#include "panels/widgets/Led.h"
#include "panels/widgets/RClickSlider.h"

#include <gtest/gtest.h>

using tulvex::PanelChild;
using tulvex::test::PanelRig;

namespace
{
// Every light of a panel, in table order.
std::vector<tulvex::Led*> lightsOf (tulvex::TablePanel& panel)
{
    std::vector<tulvex::Led*> lights;
    for (const auto& p : panel.placedChildren())
        if (auto* led = dynamic_cast<tulvex::Led*> (p.component.get()))
            lights.push_back (led);
    return lights;
}

std::vector<int> litIndices (tulvex::TablePanel& panel)
{
    std::vector<int> lit;
    const auto lights = lightsOf (panel);
    for (int i = 0; i < (int) lights.size(); ++i)
        if (lights[(size_t) i]->level > 0.5f)
            lit.push_back (i);
    return lit;
}

const tulvex::TablePanel::Placed* placedRow (tulvex::TablePanel& panel, PanelChild kind, int index)
{
    for (const auto& p : panel.placedChildren())
        if (p.row->kind == kind && p.row->index == index)
            return &p;
    return nullptr;
}
} // namespace

TEST (SpectraPanel, BandLabelsReadAsOnTheFaceplateAndFadersAreNotLockable)
{
    const char* const expected[] = { "35",  "50",   "75",   "110",  "160",  "235",  "350",  "500",
                                     "750", "1.1k", "1.6k", "2.3k", "3.5k", "5.0k", "7.5k", "11.0k" };
    std::vector<juce::String> captions;
    for (const auto& row : tulvex::SpectraPanel::layout().rows)
        if (row.kind == PanelChild::caption)
            captions.push_back (row.text);
    ASSERT_EQ (captions.size(), 16u);
    for (size_t n = 0; n < 16; ++n)
        EXPECT_EQ (captions[n], expected[n]) << "band " << n + 1;
    EXPECT_EQ (tulvex::SpectraPanel::bandLabel (999.4f), "999");
    EXPECT_EQ (tulvex::SpectraPanel::bandLabel (1000.0f), "1.0k");

    PanelRig rig ("spc", 0);
    for (const auto& p : rig.table()->placedChildren())
        if (p.row->kind == PanelChild::fader)
        {
            EXPECT_EQ (dynamic_cast<tulvex::RClickSlider*> (p.component.get()), nullptr);
            EXPECT_EQ (static_cast<juce::Slider&> (*p.component).getSliderStyle(), juce::Slider::LinearVertical);
        }
}

TEST (TranslatorPanel, JackLabelsAndPlacesFollowEachColumnsPortOrder)
{
    PanelRig rig ("midi", 0);
    auto* panel = rig.table();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->showMakerName);
    EXPECT_TRUE (panel->instanceLetter.isEmpty());

    const char* const outputs[] = { "PITCH", "GATE", "VEL", "CC", "CLOCK", "RUN", "OSC 1", "OSC 2", "OSC 3", "OSC 4" };
    const char* const inputs[] = { "PITCH", "GATE", "VEL", "CC", "OSC 1", "OSC 2", "OSC 3", "OSC 4", "CLOCK", "RUN" };
    for (int port = 0; port < 10; ++port)
    {
        const auto row = port / 2;
        const auto right = port % 2 == 1;
        const auto* out = placedRow (*panel, PanelChild::jackOut, port);
        const auto* in = placedRow (*panel, PanelChild::jackIn, port);
        ASSERT_TRUE (out != nullptr && in != nullptr);
        EXPECT_EQ (static_cast<tulvex::Jack&> (*out->component).label, outputs[port]);
        EXPECT_EQ (static_cast<tulvex::Jack&> (*in->component).label, inputs[port]);
        EXPECT_EQ (out->component->getPosition(), juce::Point<int> (right ? 84 : 20, 75 + 60 * row));
        EXPECT_EQ (in->component->getPosition(), juce::Point<int> (right ? 224 : 160, 75 + 60 * row));
    }
    // Port 4: the clock gate on the device side, OSC 1 going back.
    EXPECT_EQ (placedRow (*panel, PanelChild::jackOut, 4)->component->getPosition(), juce::Point<int> (20, 195));
    EXPECT_EQ (static_cast<tulvex::Jack&> (*placedRow (*panel, PanelChild::jackIn, 4)->component).label, "OSC 1");
}

TEST (BulkheadPanel, AudioBaysTakeAudioJacksAndInputsInterleave)
{
    PanelRig rig ("mm", 2);
    ASSERT_EQ (rig.key, "mmC");
    auto* type = dynamic_cast<tulvex::ModeBox*> (rig.table()->childFor ("4.type"));
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->box.getItemText (2), "AR");
    // IN of bay n is input 2 (n - 1), MOD input 2 (n - 1) + 1; bays 3 and 4 carry audio.
    for (int bay = 1; bay <= 4; ++bay)
    {
        const auto* in = placedRow (*rig.table(), PanelChild::jackIn, 2 * (bay - 1));
        const auto* mod = placedRow (*rig.table(), PanelChild::jackIn, 2 * (bay - 1) + 1);
        ASSERT_TRUE (in != nullptr && mod != nullptr);
        EXPECT_EQ (static_cast<tulvex::Jack&> (*in->component).label, "IN");
        EXPECT_EQ (static_cast<tulvex::Jack&> (*mod->component).label, "MOD");
        EXPECT_EQ (static_cast<tulvex::Jack&> (*in->component).kind,
                   (int) (bay >= 3 ? tulvex::PortKind::audio : tulvex::PortKind::cv));
        EXPECT_EQ (in->component->getY(), 50 + 96 * (bay - 1));
    }
}

TEST (FlightPathPanel, GateSliderShowsWholePercentAndTakesTypedValues)
{
    PanelRig rig ("seq", 1);
    auto* gate = dynamic_cast<juce::Slider*> (rig.table()->childFor ("B.gate"));
    ASSERT_NE (gate, nullptr);
    EXPECT_EQ (gate->getName(), "Gate length");
    EXPECT_EQ (gate->getTextFromValue (37.6), "38%");
    EXPECT_EQ (gate->getTextBoxPosition(), juce::Slider::TextBoxRight);

    // What the text box does with typed text.
    gate->setValue (gate->getValueFromText ("50"), juce::sendNotificationSync);
    auto* parameter = rig.processor.parameters.getParameter ("seq2B.gate");
    ASSERT_NE (parameter, nullptr);
    EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), 50.0f, 1e-3f);

    auto* play = dynamic_cast<juce::Button*> (rig.table()->childFor ("B.play4"));
    ASSERT_NE (play, nullptr);
    EXPECT_EQ (play->getName(), "Step 4 play");
}

TEST (FlightPathPanel, OnlyTheCurrentStageOfEachRowIsLit)
{
    PanelRig rig ("seq", 0);
    auto* sequencer = dynamic_cast<tulvex::FlightPath*> (rig.module());
    ASSERT_NE (sequencer, nullptr);

    // Fifth stage of A, first of B; then B out of range lights nothing in row B.
    sequencer->stepDisplay[0].store (4);
    sequencer->stepDisplay[1].store (0);
    rig.table()->refreshDisplays();
    EXPECT_EQ (litIndices (*rig.table()), (std::vector<int> { 4, 16 }));

    // A play toggle switched off changes the parameter only; the light follows the step.
    static_cast<juce::Button*> (rig.table()->childFor ("A.play5"))->setToggleState (false, juce::sendNotificationSync);
    EXPECT_LT (rig.processor.parameters.getParameter ("seqA.play5")->getValue(), 0.5f);
    sequencer->stepDisplay[1].store (16);
    rig.table()->refreshDisplays();
    EXPECT_EQ (litIndices (*rig.table()), (std::vector<int> { 4 }));
}

TEST (OrbitPanel, StagesSitOnTheirRingsAndTheCurrentOneIsLit)
{
    PanelRig rig ("rot", 0);
    auto& panel = *rig.table();
    // Stage 1 straight above the centre (370, 226), stage 4 to its right.
    EXPECT_EQ (panel.childFor (".s1")->getPosition(), juce::Point<int> (353, 71));
    EXPECT_EQ (placedRow (panel, PanelChild::led, 0)->component->getPosition(), juce::Point<int> (360, 46));
    EXPECT_EQ (panel.childFor (".play1")->getPosition(), juce::Point<int> (357, 122));
    EXPECT_EQ (panel.childFor (".s4")->getPosition(), juce::Point<int> (491, 209));
    EXPECT_EQ (panel.childFor (".play1")->getName(), "Step 1 play");

    auto* sequencer = dynamic_cast<tulvex::Orbit*> (rig.module());
    sequencer->stepDisplay.store (9);
    panel.refreshDisplays();
    ASSERT_EQ (litIndices (panel).size(), 1u);
    EXPECT_EQ (lightsOf (panel)[(size_t) litIndices (panel)[0]],
               placedRow (panel, PanelChild::led, 9)->component.get());
}

TEST (VectorFieldPanel, DotsGrowAndBrightenWithTheLevel)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    // Front right corner: (461 + 111, 165 - 105).
    const auto quiet = tulvex::VectorFieldPanel::dotBounds (Point { 0.0f, 1.0f, 1.0f });
    EXPECT_EQ (quiet, juce::Rectangle<float> (568.0f, 56.0f, 8.0f, 8.0f));
    EXPECT_FLOAT_EQ (tulvex::VectorFieldPanel::dotAlpha (Point { 0.0f, 1.0f, 1.0f }), 0.25f);
    const auto loud = tulvex::VectorFieldPanel::dotBounds (Point { 1.0f, 1.0f, 1.0f });
    EXPECT_EQ (loud, juce::Rectangle<float> (563.0f, 51.0f, 18.0f, 18.0f));
    EXPECT_FLOAT_EQ (tulvex::VectorFieldPanel::dotAlpha (Point { 1.0f, 1.0f, 1.0f }), 0.95f);

    PanelRig rig ("rtr", 1);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->updateField (0, { 0.02f, 0.01f, -0.01f })); // within the thresholds
    EXPECT_TRUE (panel->updateField (0, { 0.0f, 0.011f, 0.0f }));
    EXPECT_TRUE (panel->updateField (3, { 0.5f, -1.0f, -1.0f }));
    EXPECT_FLOAT_EQ (panel->field[3].x, -1.0f);
}

// A dot at the field's edge reaches past the field's frame: a move repaints it where it was and
// where it is, or its old pixels stay in a kept picture of the rack.
TEST (VectorFieldPanel, AMovedDotRepaintsWhereItWasAndWhereItIs)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    PanelRig rig ("rtr", 1);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    auto cache = std::make_unique<tulvex::RackLayerCache> (*panel);
    juce::RectangleList<int> repainted;
    cache->onChange = [&repainted] (juce::Rectangle<int> area) { repainted.add (area); };
    panel->setCachedComponentImage (cache.release());
    panel->setVisible (true);

    struct Move
    {
        Point from, to;
    };
    // Loud dots in the corners and at the edges' middles, moved across the field and back.
    for (const auto move :
         { Move { { 1.0f, 1.0f, 1.0f }, { 1.0f, -1.0f, -1.0f } }, Move { { 1.0f, -1.0f, 1.0f }, { 0.0f, 0.0f, 0.0f } },
           Move { { 0.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, -1.0f } }, Move { { 1.0f, -1.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } } })
    {
        panel->updateField (2, move.from);
        repainted.clear();
        ASSERT_TRUE (panel->updateField (2, move.to));
        // The dot's outline (1.2 wide) and its number, with a pixel for the edges' shading.
        for (const auto& p : { move.from, move.to })
        {
            const auto reach = tulvex::VectorFieldPanel::dotBounds (p).expanded (3.0f).getSmallestIntegerContainer();
            EXPECT_TRUE (repainted.containsRectangle (reach))
                << reach.toString() << " not in " << repainted.getBounds().toString();
        }
    }
    panel->setCachedComponentImage (nullptr);
}

// A dot that moved a little is repainted as one box over both its places (two overlapping boxes
// reach the window as several pieces, each blitted on its own); one that jumped across the field
// as two boxes, not the span between them.
TEST (VectorFieldPanel, AShortMoveRepaintsOneBoxOverBothPlaces)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    PanelRig rig ("rtr", 1);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    auto cache = std::make_unique<tulvex::RackLayerCache> (*panel);
    std::vector<juce::Rectangle<int>> asked;
    cache->onChange = [&asked] (juce::Rectangle<int> area) { asked.push_back (area); };
    panel->setCachedComponentImage (cache.release());
    panel->setVisible (true);

    struct Move
    {
        Point from, to;
        size_t boxes;
    };
    const Move moves[] = {
        { { 0.5f, 0.0f, 0.0f }, { 0.5f, 0.02f, 0.0f }, 1 },   // 2.2 units right
        { { 0.5f, 0.3f, 0.3f }, { 0.55f, 0.28f, 0.33f }, 1 }, // a little, and a little louder
        { { 1.0f, -1.0f, 1.0f }, { 0.0f, -0.96f, 1.0f }, 1 }, // quieter, so smaller, in a corner
        { { 1.0f, -1.0f, 1.0f }, { 1.0f, 1.0f, -1.0f }, 2 },  // across the field
        { { 0.2f, 0.0f, 0.0f }, { 0.2f, 0.0f, 0.2f }, 2 },    // 21 units up, more than a dot apart
    };
    for (const auto& move : moves)
    {
        panel->updateField (1, move.from);
        asked.clear();
        ASSERT_TRUE (panel->updateField (1, move.to));
        const auto was = tulvex::VectorFieldPanel::dotReach (move.from);
        const auto is = tulvex::VectorFieldPanel::dotReach (move.to);
        ASSERT_EQ (asked.size(), move.boxes) << was.toString() << " to " << is.toString();
        juce::RectangleList<int> covered;
        int64_t area = 0;
        for (const auto& r : asked)
        {
            covered.add (r);
            area += (int64_t) r.getWidth() * r.getHeight();
        }
        EXPECT_TRUE (covered.containsRectangle (was) && covered.containsRectangle (is));
        // Never more than the two places' own boxes would cover.
        EXPECT_LE (area, (int64_t) was.getWidth() * was.getHeight() + (int64_t) is.getWidth() * is.getHeight());
    }
    panel->setCachedComponentImage (nullptr);
}

// The tick reads all four inputs and repaints the dots that moved together: places close to one
// another share one box (each box costs the rack a pass through its panels and the window a
// blit), places far apart keep their own.
TEST (VectorFieldPanel, DotsMovedInOneTickShareBoxesWhenClose)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    PanelRig rig ("rtr", 0);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    auto* router = dynamic_cast<tulvex::VectorField*> (rig.module());
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (router, nullptr);
    auto cache = std::make_unique<tulvex::RackLayerCache> (*panel);
    std::vector<juce::Rectangle<int>> asked;
    cache->onChange = [&asked] (juce::Rectangle<int> area) { asked.push_back (area); };
    panel->setCachedComponentImage (cache.release());
    panel->setVisible (true);

    struct Tick
    {
        const char* what;
        std::array<Point, 4> to; // from the centre, quiet
        size_t boxes;
    };
    // A quiet dot's box is 14 units square; the field is 222 x 210 units.
    const Tick ticks[] = {
        { "two dots a few units apart", { { { 0.0f, 0.03f, 0.0f }, { 0.0f, -0.03f, 0.02f }, {}, {} } }, 1 },
        // Their old place in the middle, and each corner.
        { "two dots to opposite corners", { { { 0.0f, -1.0f, -1.0f }, { 0.0f, 1.0f, 1.0f }, {}, {} } }, 3 },
        { "three dots near the middle, one in a corner",
          { { { 0.2f, 0.1f, 0.1f }, { 0.4f, -0.1f, 0.05f }, { 0.1f, 0.0f, -0.1f }, { 0.0f, 1.0f, 1.0f } } },
          2 },
    };
    for (const auto& tick : ticks)
    {
        for (size_t i = 0; i < 4; ++i)
        {
            panel->field[i] = {};
            router->lights[i].store (tick.to[i].level);
            router->pointX[i].store (tick.to[i].x);
            router->pointY[i].store (tick.to[i].y);
        }
        asked.clear();
        panel->refreshDisplays();
        juce::RectangleList<int> covered;
        for (const auto& r : asked)
            covered.add (r);
        int64_t places = 0;
        for (const auto& p : tick.to)
        {
            const auto moved = ! (p.level == 0.0f && p.x == 0.0f && p.y == 0.0f);
            if (! moved)
                continue;
            for (const auto& r : { tulvex::VectorFieldPanel::dotReach ({}), tulvex::VectorFieldPanel::dotReach (p) })
            {
                EXPECT_TRUE (covered.containsRectangle (r)) << tick.what << ": " << r.toString();
                places += (int64_t) r.getWidth() * r.getHeight();
            }
        }
        EXPECT_EQ (asked.size(), tick.boxes) << tick.what;
        // A join adds at most the slack over the places it covers.
        int64_t area = 0;
        for (const auto& r : asked)
            area += (int64_t) r.getWidth() * r.getHeight();
        EXPECT_LE (area, places + (int64_t) (asked.size()) * tulvex::VectorFieldPanel::joinSlack) << tick.what;
    }
    panel->setCachedComponentImage (nullptr);
}

namespace
{
// A small box of a panel, in its coordinates.
struct PanelBox
{
    const char* what;
    juce::Rectangle<float> area;
};

// Redraws each box of the panel over what lay under it, as the rack's layer redraws a box, and
// expects the picture drawn whole. (A shape or glyph the renderer builds through a smaller clip
// may round a level or two apart; anything left out shows far more.)
void expectBoxesRedrawnAsWhole (tulvex::PanelBase& panel, std::initializer_list<PanelBox> boxes)
{
    for (const auto scale : { 0.63f, 0.9f })
    {
        const auto whole = tulvex::test::paintLayer (panel, scale, true, true);
        for (const auto& box : boxes)
        {
            auto image = whole.createCopy();
            const auto pixels = (box.area * scale).getSmallestIntegerContainer();
            {
                juce::Graphics g (image);
                g.reduceClipRegion (pixels);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.fillAll (juce::Colour (0xff2b2018));
                const juce::RectangleList<int> area (pixels);
                const tulvex::ScopedPixelGrid grid (panel, scale, image, area, g);
                panel.paintEntireComponent (g, true);
            }
            EXPECT_LE (tulvex::test::differenceOf (image, whole).largest, 3) << box.what << " at scale " << scale;
        }
    }
}
} // namespace

// A tick redraws only what moved, and what a redraw's clip misses is not drawn at all: a small
// box on the field's frame, an axis, a corner name, a dot's rim or number, or a section's tab or
// frame must still show them.
TEST (VectorFieldPanel, RedrawingAPartShowsWhatDrawingItWholeShows)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    PanelRig rig ("rtr", 1);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    panel->updateField (0, Point { 1.0f, 0.5f, 0.5f });
    panel->updateField (1, Point { 0.3f, -0.98f, 0.98f });
    const auto dot = tulvex::VectorFieldPanel::dotBounds (panel->field[0]);
    expectBoxesRedrawnAsWhole (*panel,
                               {
                                   { "frame's left edge", { 349.0f, 120.0f, 1.5f, 4.0f } },
                                   { "frame's right edge", { 571.5f, 200.0f, 2.0f, 3.0f } },
                                   { "frame's foot", { 420.0f, 269.2f, 5.0f, 1.0f } },
                                   { "upright axis", { 460.5f, 100.0f, 1.0f, 3.0f } },
                                   { "level axis", { 400.0f, 164.5f, 3.0f, 1.0f } },
                                   { "corner name", { 566.0f, 64.0f, 2.0f, 3.0f } },
                                   { "dot's rim", { dot.getRight() - 0.5f, dot.getCentreY(), 1.0f, 1.0f } },
                                   { "dot's number", { dot.getCentreX() - 1.0f, dot.getCentreY() - 1.0f, 2.0f, 2.0f } },
                                   { "dot past the frame", { 349.0f, 62.0f, 4.0f, 4.0f } },
                                   { "section's tab", { 356.0f, 49.5f, 2.0f, 1.5f } },
                                   { "section's frame", { 337.5f, 350.0f, 1.5f, 3.0f } },
                               });
}

// The same for a panel's captions under its lamps (the output's L and R).
TEST (TablePanel, RedrawingAPartShowsItsCaptions)
{
    PanelRig rig ("out", 0);
    ASSERT_NE (rig.table(), nullptr);
    for (auto* led : lightsOf (*rig.table()))
        led->level = 0.7f;
    expectBoxesRedrawnAsWhole (*rig.panel, {
                                               { "caption's top", { 28.0f, 390.0f, 2.0f, 1.5f } },
                                               { "caption's foot", { 51.5f, 397.5f, 2.0f, 1.5f } },
                                               { "lamp and caption", { 20.0f, 385.0f, 30.0f, 8.0f } },
                                           });
}

TEST (PanelLights, FollowTheModulesPublishedValues)
{
    {
        PanelRig rig ("sou", 0);
        auto* source = dynamic_cast<tulvex::UncertaintyDrive*> (rig.module());
        for (const auto level : { 1.0f, 0.0f })
        {
            source->fluctLeds[0].store (level);
            source->fluctLeds[1].store (level);
            rig.table()->refreshDisplays();
            for (auto* led : lightsOf (*rig.table()))
                EXPECT_FLOAT_EQ (led->level, level);
        }
    }
    {
        // TICK, DIV A, DIV B, RATCHET in table order; TOCK has none.
        PanelRig rig ("pen", 1);
        auto* clock = dynamic_cast<tulvex::Pulsar*> (rig.module());
        clock->ledLevels[2].store (1.0f);
        rig.table()->refreshDisplays();
        EXPECT_EQ (litIndices (*rig.table()), (std::vector<int> { 2 }));
        EXPECT_EQ (lightsOf (*rig.table())[2]->getPosition(), juce::Point<int> (246, 254));
    }
    {
        PanelRig rig ("mm", 0);
        dynamic_cast<tulvex::Bulkhead*> (rig.module())->lights[3].store (0.6f);
        rig.table()->refreshDisplays();
        EXPECT_FLOAT_EQ (lightsOf (*rig.table())[3]->level, 0.6f);
    }
}

namespace
{
// A software renderer that notes every glyph it is asked to draw, with the font and the place.
struct GlyphRecorder : juce::LowLevelGraphicsSoftwareRenderer
{
    using LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    struct Glyph
    {
        int number;
        juce::AffineTransform place;
        juce::Font font;
    };
    std::vector<Glyph> glyphs;

    void drawGlyph (int glyphNumber, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ glyphNumber, t, getFont() });
        LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, t);
    }
};
} // namespace

// A dot's number is placed as the renderer's drawText places the number centred in a 12 x 8 box
// around the dot's centre (whole units, rounded towards zero), in 7-unit bold type: the same
// glyphs at the same places, so the same pixels, wherever the dot moves.
TEST (VectorFieldPanel, DotNumbersAreSetAsDrawnText)
{
    using Point = tulvex::VectorFieldPanel::FieldPoint;
    PanelRig rig ("rtr", 1);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    const Point points[][4] = {
        { { 1.0f, 1.0f, 1.0f }, { 0.0f, -1.0f, -1.0f }, { 0.5f, 0.0f, 0.0f }, { 0.3f, 0.37f, -0.61f } },
        { { 0.7f, -0.123f, 0.456f }, { 0.05f, 0.999f, -0.2f }, { 0.9f, 0.333f, 0.333f }, { 0.2f, -0.77f, 0.01f } },
    };
    const juce::Font numberType (7.0f, juce::Font::bold);
    for (const auto& set : points)
        for (const auto scale : { 0.63f, 0.9f, 1.0f })
        {
            for (int j = 0; j < 4; ++j)
                panel->field[(size_t) j] = set[j];
            juce::Image image (juce::Image::RGB, 700, 500, true, juce::SoftwareImageType());
            GlyphRecorder drawn (image);
            {
                juce::Graphics g (drawn);
                g.addTransform (juce::AffineTransform::scale (scale));
                panel->paintEntireComponent (g, true);
            }
            GlyphRecorder expected (image);
            {
                juce::Graphics g (expected);
                g.addTransform (juce::AffineTransform::scale (scale));
                g.setFont (numberType);
                for (int j = 0; j < 4; ++j)
                {
                    const auto& p = set[j];
                    const auto centre = juce::Point<float> (461.0f + 111.0f * p.x, 165.0f - 105.0f * p.y);
                    g.drawText (juce::String (j + 1),
                                juce::Rectangle<int> ((int) centre.x - 6, (int) centre.y - 4, 12, 8),
                                juce::Justification::centred);
                }
            }
            std::vector<GlyphRecorder::Glyph> numbers;
            for (const auto& glyph : drawn.glyphs)
                if (glyph.font == numberType)
                    numbers.push_back (glyph);
            ASSERT_EQ (numbers.size(), expected.glyphs.size()) << "scale " << scale;
            for (size_t i = 0; i < numbers.size(); ++i)
            {
                const auto& a = numbers[i].place;
                const auto& b = expected.glyphs[i].place;
                EXPECT_EQ (numbers[i].number, expected.glyphs[i].number);
                EXPECT_TRUE (a.mat00 == b.mat00 && a.mat01 == b.mat01 && a.mat02 == b.mat02 && a.mat10 == b.mat10
                             && a.mat11 == b.mat11 && a.mat12 == b.mat12)
                    << "number " << i + 1 << " at scale " << scale << ": " << a.mat02 << ", " << a.mat12 << " not "
                    << b.mat02 << ", " << b.mat12;
            }
        }
}

TEST (VectorFieldPanel, DotsKeepTheirFirstColoursAfterAFinishChange)
{
    tulvex::applyPanelFinish (4);
    PanelRig rig ("rtr", 0);
    auto* panel = dynamic_cast<tulvex::VectorFieldPanel*> (rig.panel.get());
    ASSERT_NE (panel, nullptr);
    // Input 2 loud at (461 + 55.5, 165 - 52.5); sampled inside its dot, below the number.
    panel->field[1] = { 1.0f, 0.5f, 0.5f };
    const juce::Point<int> inside { 516, 119 };
    const auto before =
        panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f).getPixelAt (inside.x, inside.y);

    // A finish whose accent is far from the dot's colour.
    int other = -1;
    for (int f = 0; f < tulvex::numPanelFinishes && other < 0; ++f)
        if (! tulvex::test::coloursClose (juce::Colour (tulvex::panelFinishes[(size_t) f].accent), before, 60))
            other = f;
    ASSERT_GE (other, 0);
    tulvex::applyPanelFinish (other);
    const auto after =
        panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f).getPixelAt (inside.x, inside.y);
    tulvex::applyPanelFinish (4);

    EXPECT_TRUE (tulvex::test::coloursClose (after, before, 16))
        << before.toDisplayString (false) << " then " << after.toDisplayString (false);
}
