#include "panels/VectorFieldPanel.h"

#include "modules/VectorField.h"
#include "panels/LookColours.h"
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
} // namespace

const PanelTable& VectorFieldPanel::layout()
{
    static const PanelTable table = makeLayout();
    return table;
}

VectorFieldPanel::VectorFieldPanel (const PanelContext& context) :
    TablePanel (context, layout()), router (dynamic_cast<const VectorField*> (context.module))
{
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

bool VectorFieldPanel::updateField (int channel, FieldPoint p)
{
    if (! juce::isPositiveAndBelow (channel, (int) field.size()))
        return false;
    auto& old = field[(size_t) channel];
    if (std::abs (p.level - old.level) <= 0.02f && std::abs (p.x - old.x) <= 0.01f && std::abs (p.y - old.y) <= 0.01f)
        return false;
    // A dot at the edge reaches past the field's frame: repainted where it was and where it is,
    // with its outline and number.
    const auto was = dotReach (old);
    old = p;
    repaint (was);
    repaint (dotReach (p));
    return true;
}

void VectorFieldPanel::refreshDisplays()
{
    TablePanel::refreshDisplays();
    if (router == nullptr)
        return;
    for (int n = 0; n < (int) field.size(); ++n)
    {
        const auto i = (size_t) n;
        updateField (n, { juce::jlimit (0.0f, 1.0f, router->lights[i].load (std::memory_order_relaxed)),
                          juce::jlimit (-1.0f, 1.0f, router->pointX[i].load (std::memory_order_relaxed)),
                          juce::jlimit (-1.0f, 1.0f, router->pointY[i].load (std::memory_order_relaxed)) });
    }
}

void VectorFieldPanel::paintPanel (juce::Graphics& g)
{
    TablePanel::paintPanel (g);

    const auto shape = shapeKey ({ (float) getWidth(), (float) getHeight(), (float) finishRevision });
    fieldGrid.draw (
        g, *this, shape, { lookColours.line }, 1, [] (juce::Graphics& pg, const TintedPicture::Tints& tints) {
            // A moved dot redraws a small part of the field: what its clip misses
            // is not built at all.
            const auto touches = [&pg] (juce::Rectangle<int> r) { return pg.clipRegionIntersects (r.expanded (2)); };
            const auto f = fieldArea;
            pg.setColour (tints[0].withAlpha (0.5f));
            if (touches (f.withWidth (1)) || touches (f.withLeft (f.getRight() - 1)) || touches (f.withHeight (1))
                || touches (f.withTop (f.getBottom() - 1)))
                pg.drawRect (fieldArea, 1);
            if (touches ({ 461, 60, 0, 210 }))
                pg.drawLine (461.0f, 60.0f, 461.0f, 270.0f, 0.6f);
            if (touches ({ 350, 165, 222, 0 }))
                pg.drawLine (350.0f, 165.0f, 572.0f, 165.0f, 0.6f);
            pg.setFont (juce::Font (6.5f));
            const auto label = [&] (const char* text, juce::Rectangle<int> r, juce::Justification j) {
                if (touches (r))
                    pg.drawText (text, r, j);
            };
            label ("FL", { 352, 62, 20, 8 }, juce::Justification::centredLeft);
            label ("FR", { 550, 62, 20, 8 }, juce::Justification::centredRight);
            label ("RL", { 352, 260, 20, 8 }, juce::Justification::centredLeft);
            label ("RR", { 550, 260, 20, 8 }, juce::Justification::centredRight);
        });

    const auto& colours = inputColours();
    g.setFont (juce::Font (7.0f, juce::Font::bold));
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
        g.drawText (juce::String ((int) j + 1), juce::Rectangle<int> ((int) centre.x - 6, (int) centre.y - 4, 12, 8),
                    juce::Justification::centred);
    }
}

} // namespace tulvex
