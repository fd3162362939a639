// Every panel the editor can show, built by the editor and wearing its look: no two controls
// share space, every label is readable (inside its panel, under no control, crossed by no
// section frame) and every selector item fits its box in the font the box really uses.

#include "editor/GuiTestSupport.h"
#include "editor/ModuleCatalogue.h"
#include "panels/TablePanel.h"
#include "panels/widgets/FormatKnobValue.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/LabeledKnob.h"
#include "panels/widgets/Led.h"
#include "panels/widgets/ModeBox.h"

#include <gtest/gtest.h>
#include <optional>

using tulvex::PanelChild;

namespace
{
// The ink of a text as juce::Graphics::drawText lays it out in `box`, clipped to `clip`.
juce::Rectangle<float> inkOfLine (const juce::String& text, const juce::Font& font, juce::Rectangle<float> box,
                                  juce::Justification justification, bool useEllipses, juce::Rectangle<float> clip)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, box.getWidth(), useEllipses);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), box.getX(), box.getY(), box.getWidth(), box.getHeight(),
                          justification);
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getIntersection (clip);
}

// The ink of a juce::Label's text, in its parent's coordinates.
juce::Rectangle<float> inkOfLabel (const juce::Label& label)
{
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, label.getText(), (float) area.getX(), (float) area.getY(), (float) area.getWidth(),
                          (float) area.getHeight(), label.getJustificationType(),
                          juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())),
                          label.getMinimumHorizontalScale());
    juce::Path path;
    glyphs.createPath (path);
    return path.getBounds().getIntersection (label.getLocalBounds().toFloat()) + label.getPosition().toFloat();
}

// A text on the panel, in panel coordinates, and the control that draws it (null for texts the
// panel draws itself).
struct Label
{
    juce::String what;
    juce::Rectangle<float> area;
    const juce::Component* owner = nullptr;
};

// A control and the parts of it a person sees or presses, in panel coordinates; the first part
// is the one that takes presses.
struct Control
{
    juce::String what;
    std::vector<juce::Rectangle<float>> areas;
    const juce::Component* component = nullptr;
};

juce::String describe (const juce::Rectangle<float>& r)
{
    return "(" + juce::String (r.getX(), 2) + ", " + juce::String (r.getY(), 2) + ", " + juce::String (r.getWidth(), 2)
           + " x " + juce::String (r.getHeight(), 2) + ")";
}

// The scale numbers around a knob, placed as the knob's face is specified to place them: n = 5
// from 68 px wide, else 3, on a circle 6.5 px outside the dial, clockwise from 216 degrees.
std::vector<Label> scaleNumbersOf (const tulvex::LabeledKnob& knob)
{
    std::vector<Label> numbers;
    if (knob.parameter == nullptr)
        return numbers;
    const auto dial = knob.slider.getBounds().toFloat();
    const auto n = knob.getWidth() >= 68 ? 5 : 3;
    const auto r = dial.getWidth() / 2.0f + 6.5f;
    for (int i = 0; i < n; ++i)
    {
        const auto t = (float) i / (float) (n - 1);
        const auto a = juce::MathConstants<float>::pi * (1.2f + 1.6f * t);
        const auto left =
            juce::jlimit (0, juce::jmax (0, knob.getWidth() - 22), (int) (dial.getCentreX() + r * std::sin (a)) - 11);
        const auto top = (int) (dial.getCentreY() - r * std::cos (a)) - 4;
        const auto text = tulvex::formatKnobValue (knob.parameter->convertFrom0to1 (t));
        const auto ink = inkOfLine (text, juce::Font (6.5f), juce::Rectangle<int> (left, top, 22, 8).toFloat(),
                                    juce::Justification::centred, false, knob.getLocalBounds().toFloat());
        if (! ink.isEmpty())
            numbers.push_back (
                { "scale " + text + " of " + knob.getName(), ink + knob.getPosition().toFloat(), &knob });
    }
    return numbers;
}

juce::Rectangle<float> jackLabelInk (const tulvex::Jack& jack)
{
    return inkOfLine (jack.label, juce::Font (9.0f), jack.getLocalBounds().removeFromBottom (13).toFloat(),
                      juce::Justification::centred, true, jack.getLocalBounds().toFloat())
           + jack.getPosition().toFloat();
}

// The interactive children the panel shows now (lamps are not controls). A captioned knob is
// its dial, its caption and its scale numbers: the rest of its box is empty and ignores clicks.
// Every other control is its whole box, which takes the mouse.
std::vector<Control> controlsOf (const juce::Component& panel)
{
    std::vector<Control> controls;
    for (auto* child : panel.getChildren())
    {
        if (! child->isVisible() || dynamic_cast<tulvex::Led*> (child) != nullptr)
            continue;
        Control control { child->getName(), { child->getBounds().toFloat() }, child };
        if (auto* knob = dynamic_cast<tulvex::LabeledKnob*> (child))
        {
            control.areas = { knob->slider.getBounds().toFloat() + knob->getPosition().toFloat(),
                              inkOfLabel (knob->caption) + knob->getPosition().toFloat() };
            for (const auto& number : scaleNumbersOf (*knob))
                control.areas.push_back (number.area);
        }
        else if (auto* jack = dynamic_cast<tulvex::Jack*> (child))
            control.what = "jack " + jack->label;
        else if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && control.what.isEmpty())
            control.what = "button " + button->getButtonText();
        controls.push_back (control);
    }
    return controls;
}

// The texts of the panel: its captions and section tabs, and the captions and scale numbers of
// its knobs and the labels of its jacks.
std::vector<Label> labelsOf (const tulvex::TablePanel& panel)
{
    std::vector<Label> labels;
    const juce::Rectangle<float> everywhere (-1.0e4f, -1.0e4f, 2.0e4f, 2.0e4f); // captions are drawn unclipped
    for (const auto& row : panel.table.rows)
    {
        if (row.kind == PanelChild::caption)
            labels.push_back (
                { "caption " + row.text, inkOfLine (row.text, juce::Font (row.fontHeight), row.bounds.toFloat(),
                                                    row.justification, true, everywhere) });
        if (row.kind == PanelChild::section && row.text.isNotEmpty())
        {
            // The caption on the tab that cuts the frame's top edge.
            const juce::Rectangle<float> tab ((float) row.bounds.getX() + 10.0f, (float) row.bounds.getY() - 5.0f,
                                              5.0f * (float) row.text.length() + 12.0f, 10.0f);
            labels.push_back ({ "section tab " + row.text, inkOfLine (row.text, juce::Font (8.0f, juce::Font::bold),
                                                                      tab, juce::Justification::centred, true, tab) });
        }
    }
    for (auto* child : panel.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* knob = dynamic_cast<tulvex::LabeledKnob*> (child))
        {
            labels.push_back ({ "knob caption " + knob->caption.getText() + " of " + knob->getName(),
                                inkOfLabel (knob->caption) + knob->getPosition().toFloat(), knob });
            for (const auto& number : scaleNumbersOf (*knob))
                labels.push_back (number);
        }
        if (auto* jack = dynamic_cast<tulvex::Jack*> (child))
            labels.push_back ({ "jack label " + jack->label, jackLabelInk (*jack), jack });
    }
    return labels;
}

// The four edges of each section frame, as thin strips the width of their 1.2 px line (kept as
// labels: a name and an area).
std::vector<Label> frameEdgesOf (const tulvex::TablePanel& panel)
{
    std::vector<Label> edges;
    for (const auto& row : panel.table.rows)
    {
        if (row.kind != PanelChild::section)
            continue;
        const auto f = row.bounds.toFloat();
        const auto half = 0.6f;
        edges.push_back ({ "top of frame " + row.text, { f.getX(), f.getY() - half, f.getWidth(), 2 * half } });
        edges.push_back ({ "bottom of frame " + row.text, { f.getX(), f.getBottom() - half, f.getWidth(), 2 * half } });
        edges.push_back ({ "left of frame " + row.text, { f.getX() - half, f.getY(), 2 * half, f.getHeight() } });
        edges.push_back ({ "right of frame " + row.text, { f.getRight() - half, f.getY(), 2 * half, f.getHeight() } });
    }
    return edges;
}

// The width of a light's lamp body at level 0 (no glow): the opaque run through its centre row.
int lampWidth (tulvex::Led& light)
{
    const auto level = light.level;
    light.level = 0.0f;
    const auto image = light.createComponentSnapshot (light.getLocalBounds());
    light.level = level;
    int width = 0;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, image.getHeight() / 2).getAlpha() > 128)
            ++width;
    return width;
}

// Positive-area overlap, so controls that merely touch do not count.
bool overlap (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    const auto common = a.getIntersection (b);
    return common.getWidth() > 0.01f && common.getHeight() > 0.01f;
}

// Each type's first instance, shown by the editor at its rack size, and the Flight Computer.
std::vector<std::pair<juce::String, tulvex::TablePanel*>> everyPanel (TulvexEditor& editor)
{
    std::vector<std::pair<juce::String, tulvex::TablePanel*>> panels;
    for (const auto& row : tulvex::moduleCatalogue)
    {
        auto* record = editor.findRecord (tulvex::catalogueInstanceKey (row, 0));
        if (record == nullptr)
        {
            ADD_FAILURE() << "no record for " << row.type;
            continue;
        }
        auto* panel = dynamic_cast<tulvex::TablePanel*> (editor.createPanel (*record));
        if (panel == nullptr)
        {
            ADD_FAILURE() << "no panel for " << row.type;
            continue;
        }
        panel->setSize (300 * record->width, 432);
        panels.push_back ({ row.type, panel });
    }
    panels.push_back ({ "computer", dynamic_cast<tulvex::TablePanel*> (editor.computerPanel.get()) });
    return panels;
}

// The checks on what one panel shows now.
void expectReadableLayout (const tulvex::TablePanel& panel)
{
    const auto controls = controlsOf (panel);
    const auto labels = labelsOf (panel);
    const auto edges = frameEdgesOf (panel);
    const auto face = panel.getLocalBounds().toFloat();
    EXPECT_GT (controls.size(), 3u);

    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j)
            for (const auto& a : controls[i].areas)
                for (const auto& b : controls[j].areas)
                    EXPECT_FALSE (overlap (a, b)) << controls[i].what << " " << describe (a) << " overlaps "
                                                  << controls[j].what << " " << describe (b);

    // Clicks go to the topmost child whose box holds the point: no control's pressable part (a
    // knob's dial, any other control's whole box) may lie under the box of a control above it.
    for (const auto& lower : controls)
        for (const auto& upper : controls)
        {
            if (panel.getIndexOfChildComponent (upper.component) <= panel.getIndexOfChildComponent (lower.component))
                continue;
            const auto pressable = lower.areas.front();
            EXPECT_FALSE (overlap (pressable, upper.component->getBounds().toFloat()))
                << lower.what << " " << describe (pressable) << " lies under the box of " << upper.what << " "
                << describe (upper.component->getBounds().toFloat());
        }

    for (const auto& label : labels)
    {
        EXPECT_TRUE (face.contains (label.area)) << label.what << " " << describe (label.area) << " leaves the panel";
        // A control's own texts are among its areas, checked against the other controls above.
        if (label.owner == nullptr)
        {
            for (const auto& control : controls)
                for (const auto& area : control.areas)
                {
                    EXPECT_FALSE (overlap (label.area, area))
                        << label.what << " " << describe (label.area) << " is covered by " << control.what << " "
                        << describe (area);
                }
        }
        // A section's own tab cuts its frame on purpose.
        if (! label.what.startsWith ("section tab"))
        {
            for (const auto& edge : edges)
            {
                EXPECT_FALSE (overlap (label.area, edge.area))
                    << label.what << " " << describe (label.area) << " is crossed by the " << edge.what;
            }
        }
    }
}
} // namespace

TEST (PanelLayout, ControlsNeverShareSpaceAndEveryLabelStaysReadable)
{
    tulvex::test::EditorRig rig;
    const auto panels = everyPanel (*rig.editor);
    ASSERT_EQ (panels.size(), tulvex::moduleCatalogue.size() + 1);
    for (const auto& [type, panel] : panels)
    {
        SCOPED_TRACE (type);
        ASSERT_NE (panel, nullptr);
        expectReadableLayout (*panel);
    }

    // Time Rift swaps its time knobs for division knobs and a tempo knob while synced.
    auto* delay = rig.editor->findRecord ("dlyA");
    ASSERT_NE (delay, nullptr);
    auto* sync = rig.processor->parameters.getParameter ("dlyA.sync");
    ASSERT_NE (sync, nullptr);
    sync->setValueNotifyingHost (1.0f);
    auto* delayPanel = dynamic_cast<tulvex::TablePanel*> (delay->panel.get());
    ASSERT_NE (delayPanel, nullptr);
    ASSERT_TRUE (delayPanel->childFor (".tempo")->isVisible());
    SCOPED_TRACE ("dly synced");
    expectReadableLayout (*delayPanel);
}

// A light's lamp is as wide as its bounds allow: a light too small for the 5 px glow margin
// gives up the margin before the lamp shrinks (the rim keeps 1 px), so no light is drawn
// narrower than min(side - 2, 10) px.
TEST (PanelLayout, EveryLightShowsALampOfItsSize)
{
    tulvex::test::EditorRig rig;
    int lights = 0;
    for (const auto& [type, panel] : everyPanel (*rig.editor))
    {
        SCOPED_TRACE (type);
        ASSERT_NE (panel, nullptr);
        for (auto* child : panel->getChildren())
            if (auto* light = dynamic_cast<tulvex::Led*> (child))
            {
                ++lights;
                const auto side = juce::jmin (light->getWidth(), light->getHeight());
                EXPECT_GE (lampWidth (*light), juce::jmin (side - 2, 10) - 1) << "a " << side << " px light";
            }
    }
    EXPECT_GT (lights, 40);
}

TEST (PanelLayout, EverySelectorItemFitsItsBoxInOneFont)
{
    tulvex::test::EditorRig rig;
    std::optional<juce::Font> shared;
    int boxes = 0;
    for (const auto& [type, panel] : everyPanel (*rig.editor))
    {
        SCOPED_TRACE (type);
        ASSERT_NE (panel, nullptr);
        for (auto* child : panel->getChildren())
        {
            auto* modeBox = dynamic_cast<tulvex::ModeBox*> (child);
            if (modeBox == nullptr)
                continue;
            ++boxes;
            auto& combo = modeBox->box;
            juce::Label* text = nullptr;
            for (auto* part : combo.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (part))
                    text = label;
            ASSERT_NE (text, nullptr) << combo.getName();
            const auto font = text->getFont();
            if (! shared.has_value())
                shared = font;
            EXPECT_EQ (font, *shared) << combo.getName() << " uses a font of its own";
            const auto room = text->getBorderSize().subtractedFrom (text->getLocalBounds());
            EXPECT_LE (font.getHeight(), (float) room.getHeight()) << combo.getName();
            // Nothing of the box's own drawing (its arrow) lies where the text goes: with the text
            // hidden, the text's room shows only the box's background.
            const auto textColour = text->findColour (juce::Label::textColourId);
            text->setColour (juce::Label::textColourId, juce::Colours::transparentBlack);
            const auto image = combo.createComponentSnapshot (combo.getLocalBounds());
            text->setColour (juce::Label::textColourId, textColour);
            const auto background = combo.findColour (juce::ComboBox::backgroundColourId);
            const auto roomInBox = room + text->getPosition();
            int foreign = 0;
            for (int y = roomInBox.getY(); y < roomInBox.getBottom(); ++y)
                for (int x = roomInBox.getX(); x < roomInBox.getRight(); ++x)
                    if (! tulvex::test::coloursClose (image.getPixelAt (x, y), background, 12))
                        ++foreign;
            EXPECT_EQ (foreign, 0) << combo.getName() << ": the arrow reaches into the text";
            for (int i = 0; i < combo.getNumItems(); ++i)
                EXPECT_LE (font.getStringWidthFloat (combo.getItemText (i)), (float) room.getWidth())
                    << combo.getName() << ": \"" << combo.getItemText (i) << "\" in " << room.getWidth() << " px at "
                    << font.getHeight() << " px";
        }
    }
    EXPECT_GT (boxes, 20);
}
