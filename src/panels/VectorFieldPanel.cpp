#include "panels/VectorFieldPanel.h"

#include "modules/VectorField.h"
#include "panels/LookColours.h"
#include "panels/widgets/JoinedBoxes.h"
#include "panels/widgets/ShapeKey.h"

#include <optional>

namespace tulvex
{

namespace
{
PanelTable makeLayout()
{
    using M = VectorField;
    // clang-format off
    PanelTable table { "VECTOR FIELD", "QUAD SPATIAL ROUTER", false, portsOf<M>(), {
        section ("QUAD OUTPUTS",             { 338, 290, 246, 138 }),
        section ("SPATIAL FIELD",            { 344, 54, 234, 222 }),
        jackOut (M::frontL, "FRONT L",       340, 300),
        jackOut (M::frontR, "FRONT R",       386, 300),
        jackOut (M::rearL, "REAR L",         340, 360),
        jackOut (M::rearR, "REAR R",         386, 360),
    } };
    for (int n = 0; n < M::numChannels; ++n)
    {
        const auto y = 52 + 84 * n;
        const auto p = juce::String (n + 1);
        appendRows (table.rows, {
            section ("CH " + p,                { 8, 46 + 84 * n, 322, 80 }),
            knob (p + ".level", "LEVEL",       { 12, y - 2, 50, 56 }),
            knob (p + ".angle", "ANGLE",       { 64, y, 46, 52 }),
            knob (p + ".radius", "RADIUS",     { 112, y, 46, 52 }),
            knob (p + ".rate", "RATE",         { 160, y, 46, 52 }),
            toggle (p + ".dir", "REV",         { 210, y + 12, 38, 20 }),
            jackIn (M::in1 + n, "IN",          254, y - 4),
            jackIn (M::xcv1 + n, "X",          254, y + 36),
            jackIn (M::ycv1 + n, "Y",          292, y + 36),
        });
    }
    // clang-format on
    return table;
}

// The inputs' colours, taken from the look when the first field is painted and kept after.
const std::array<juce::Colour, 4>& inputColours()
{
    static std::optional<std::array<juce::Colour, 4>> colours;
    if (! colours)
        colours = std::array<juce::Colour, 4> { lookColours.warmCap, lookColours.accent, juce::Colour (0xff5f9e6e),
                                                juce::Colour (0xffd0802e) };
    return *colours;
}

// The dots' numbers laid out once, as Graphics::drawText lays out a line in a 12 x 8 box before
// placing it: a moved dot only places them again (the renderer's own arrangement cache keys on
// the box, so each new place would set the type again).
const juce::Font& numberFont()
{
    static const juce::Font font (7.0f, juce::Font::bold);
    return font;
}

void drawNumber (juce::Graphics& g, int number, juce::Rectangle<int> box)
{
    static std::array<std::optional<juce::GlyphArrangement>, 4> laidOut;
    const auto area = box.toFloat();
    if (! juce::isPositiveAndNotGreaterThan (number, (int) laidOut.size())
        || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
        return;
    auto& kept = laidOut[(size_t) number - 1];
    if (! kept.has_value())
    {
        kept.emplace();
        kept->addCurtailedLineOfText (numberFont(), juce::String (number), 0.0f, 0.0f, area.getWidth(), false);
    }
    auto placed = *kept;
    placed.justifyGlyphs (0, placed.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                          juce::Justification::centred);
    placed.draw (g);
}
} // namespace

const PanelTable& VectorFieldPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

VectorFieldPanel::VectorFieldPanel (const PanelContext& context) :
    TablePanel (context, layout()), router (dynamic_cast<const VectorField*> (context.module))
{
    // The grid stays as it is while the dots over it move every tick.
    fieldGrid.keptInEveryFinish = true;
}

juce::Rectangle<float> VectorFieldPanel::dotBounds (const FieldPoint& p)
{
    const auto r = 5.0f * p.level + 4.0f;
    const juce::Point<float> centre { 461.0f + 111.0f * p.x, 165.0f - 105.0f * p.y };
    return { centre.x - r, centre.y - r, 2.0f * r, 2.0f * r };
}

juce::Rectangle<int> VectorFieldPanel::dotReach (const FieldPoint& p)
{
    return dotBounds (p).expanded (3.0f).getSmallestIntegerContainer();
}

bool VectorFieldPanel::moveDot (int channel, FieldPoint p, std::vector<juce::Rectangle<int>>& boxes)
{
    if (! juce::isPositiveAndBelow (channel, (int) field.size()))
        return false;
    auto& old = field[(size_t) channel];
    if (std::abs (p.level - old.level) <= 0.02f && std::abs (p.x - old.x) <= 0.01f && std::abs (p.y - old.y) <= 0.01f)
        return false;
    // A dot at the edge reaches past the field's frame: repainted where it was and where it is,
    // with its outline and number.
    boxes.push_back (dotReach (old));
    boxes.push_back (dotReach (p));
    old = p;
    return true;
}

bool VectorFieldPanel::updateField (int channel, FieldPoint p)
{
    std::vector<juce::Rectangle<int>> boxes;
    if (! moveDot (channel, p, boxes))
        return false;
    // A dot that moved a little is repainted as one box over both places: two overlapping
    // rectangles would reach the window as several pieces, each costing its own blit.
    joinBoxes (boxes, 0);
    for (const auto& box : boxes)
        repaint (box);
    return true;
}

void VectorFieldPanel::refreshDisplays()
{
    TablePanel::refreshDisplays();
    if (router == nullptr)
        return;
    std::vector<juce::Rectangle<int>> boxes;
    for (int n = 0; n < (int) field.size(); ++n)
    {
        const auto i = (size_t) n;
        moveDot (n,
                 { juce::jlimit (0.0f, 1.0f, router->lights[i].load (std::memory_order_relaxed)),
                   juce::jlimit (-1.0f, 1.0f, router->pointX[i].load (std::memory_order_relaxed)),
                   juce::jlimit (-1.0f, 1.0f, router->pointY[i].load (std::memory_order_relaxed)) },
                 boxes);
    }
    // The dots moved together are repainted in as few boxes as cover them without much more.
    joinBoxes (boxes, joinSlack);
    for (const auto& box : boxes)
        repaint (box);
}

void VectorFieldPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    const auto shape = shapeKey ({ (float) getWidth(), (float) getHeight(), (float) finishRevision });
    // A moved dot redraws a small part of the field: what the clip misses is not built at all.
    const auto touches = [] (juce::Graphics& pg, juce::Rectangle<int> r) {
        return pg.clipRegionIntersects (r.expanded (2));
    };
    fieldGrid.draw (g, *this, shape, { lookColours.line }, 1,
                    [&touches] (juce::Graphics& pg, const TintedPicture::Tints& tints) {
                        const auto f = fieldArea;
                        pg.setColour (tints[0].withAlpha (0.5f));
                        if (touches (pg, f.withWidth (1)) || touches (pg, f.withLeft (f.getRight() - 1))
                            || touches (pg, f.withHeight (1)) || touches (pg, f.withTop (f.getBottom() - 1)))
                            pg.drawRect (fieldArea, 1);
                        if (touches (pg, { 461, 60, 0, 210 }))
                            pg.drawLine (461.0f, 60.0f, 461.0f, 270.0f, 0.6f);
                        if (touches (pg, { 350, 165, 222, 0 }))
                            pg.drawLine (350.0f, 165.0f, 572.0f, 165.0f, 0.6f);
                    });
    // The corner names apart: composed from parts, small type rounds well apart from the type set
    // directly, so they are kept only while the colours drift.
    fieldLabels.draw (g, *this, shape, { lookColours.line }, 1,
                      [&touches] (juce::Graphics& pg, const TintedPicture::Tints& tints) {
                          pg.setColour (tints[0].withAlpha (0.5f));
                          pg.setFont (juce::Font (6.5f));
                          const auto label = [&] (const char* text, juce::Rectangle<int> r, juce::Justification j) {
                              if (touches (pg, r))
                                  pg.drawText (text, r, j);
                          };
                          label ("FL", { 352, 62, 20, 8 }, juce::Justification::centredLeft);
                          label ("FR", { 550, 62, 20, 8 }, juce::Justification::centredRight);
                          label ("RL", { 352, 260, 20, 8 }, juce::Justification::centredLeft);
                          label ("RR", { 550, 260, 20, 8 }, juce::Justification::centredRight);
                      });

    const auto& colours = inputColours();
    g.setFont (numberFont());
    for (size_t j = 0; j < field.size(); ++j)
    {
        if (! g.clipRegionIntersects (dotReach (field[j])))
            continue;
        const auto dot = dotBounds (field[j]);
        g.setColour (colours[j].withAlpha (dotAlpha (field[j])));
        g.fillEllipse (dot);
        g.setColour (colours[j]);
        g.drawEllipse (dot, 1.2f);
        const auto centre = dot.getCentre();
        drawNumber (g, (int) j + 1, { (int) centre.x - 6, (int) centre.y - 4, 12, 8 });
    }
}

} // namespace tulvex
