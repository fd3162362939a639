#include "panels/widgets/Led.h"

#include "panels/AuroraDrift.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/LampRepaintBatch.h"

#include <cmath>

namespace tulvex
{

namespace
{
const juce::Colour bodyColour (0xff3c3c40);
const juce::Colour rimColour (0xff26262a);
const juce::Colour darkFace (0xff33100c);

// The transform under which the renderer draws `child` into the grid's image: the layer's scale,
// then each component's origin from the layer down, composed as the renderer composes them (so
// the shapes land on the same sub-pixel positions). None outside the grid.
std::optional<juce::AffineTransform> transformInLayer (const juce::Component& child)
{
    if (activePixelGrid.layer == nullptr || activePixelGrid.scale <= 0.0f)
        return std::nullopt;
    if (&child == activePixelGrid.layer)
        return juce::AffineTransform::scale (activePixelGrid.scale);
    const auto* parent = child.getParentComponent();
    if (parent == nullptr || child.isTransformed())
        return std::nullopt;
    const auto above = transformInLayer (*parent);
    if (! above.has_value())
        return std::nullopt;
    return juce::AffineTransform::translation ((float) child.getX(), (float) child.getY()).followedBy (*above);
}
} // namespace

Led::Led()
{
    setInterceptsMouseClicks (false, false);
}

bool Led::updateLevel (float newLevel)
{
    newLevel = std::isfinite (newLevel) ? juce::jlimit (0.0f, 1.0f, newLevel) : 0.0f;
    if (std::abs (newLevel - level) <= 0.02f)
        return false;
    // The level sets the glow's reach and colour and the face's colour: only what the glow covers
    // at the old level and at the new one looks different, not the margin a dim lamp leaves clear.
    const auto before = changingArea();
    if (levelAtMeasureNumber != driftMeasureNumber)
    {
        levelAtMeasureNumber = driftMeasureNumber;
        levelAtMeasure = level;
    }
    level = newLevel;
    const auto area = before.getUnion (changingArea()).getIntersection (getLocalBounds());
    // During the editor's tick the lamps of a panel that changed together are repainted at once.
    if (! LampRepaintBatch::take (*this, area))
    {
        const ScopedRepaintWithoutDrift lampOnly;
        repaint (area);
    }
    return true;
}

juce::Rectangle<float> Led::lampBounds() const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = juce::jmin (w, h);
    // A 5 px margin leaves room for the glow; a light too small for it gives the margin up
    // (keeping 1 px for the rim) before its lamp shrinks, so a 12 px light is not a 2 px dot.
    const auto margin = juce::jlimit (1.0f, 5.0f, (d - 10.0f) / 2.0f);
    const auto s = juce::jmax (d - 2.0f * margin, 0.0f);
    return { (w - d) / 2.0f + margin, (h - d) / 2.0f + margin, s, s };
}

juce::Rectangle<int> Led::changingArea() const
{
    return lampBounds().expanded (glowReach()).getSmallestIntegerContainer();
}

std::array<juce::Colour, LampShapes::numShapes> Led::lampColours() const
{
    const auto shown = drawnLevel();
    return { colour.withAlpha (shown * 0.45f), bodyColour, darkFace.interpolatedWith (colour, shown),
             juce::Colours::white.withAlpha (shown * 0.45f + 0.22f), rimColour };
}

float Led::drawnLevel() const
{
    return drawingForDriftMeasure && levelAtMeasureNumber == driftMeasureNumber ? levelAtMeasure : level;
}

void Led::paint (juce::Graphics& g)
{
    // In the rack's layer the lamp's shapes are filled straight into the image from kept edge
    // tables: the renderer's pixels without building the shapes and their clips again.
    const auto transform = transformInLayer (*this);
    const auto direct = transform.has_value() ? activePixelGrid.directAreaOf (g, *this) : std::nullopt;
    if (! direct.has_value())
    {
        paintLamp (g);
        return;
    }
    shapes.setShape (lampBounds(), glowReach(), *transform);
    shapes.colours = lampColours();
    auto& target = *activePixelGrid.target;
    {
        const juce::Image::BitmapData pixels (target, juce::Image::BitmapData::readWrite);
        for (const auto& r : direct->whole)
            shapes.drawInto (pixels, r);
    }
    ++directDraws;

    // Pixels at the clip's edges that may go either way: the lamp is drawn over a copy of them
    // and the renderer copies back those it takes.
    auto edges = direct->edges;
    edges.clipTo (shapes.reach());
    if (edges.isEmpty())
        return;
    const auto bounds = edges.getBounds();
    juce::Image scratch (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false, juce::SoftwareImageType());
    copyPixels (target, bounds.getPosition(), scratch, scratch.getBounds());
    {
        const juce::Image::BitmapData pixels (scratch, juce::Image::BitmapData::readWrite);
        shapes.drawInto (pixels, bounds, bounds.getPosition());
    }
    const auto origin = *activePixelGrid.originOf (*this);
    const auto scale = activePixelGrid.scale;
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    for (const auto& r : edges)
        g.drawImageTransformed (
            scratch.getClippedImage (r - bounds.getPosition()),
            juce::AffineTransform::translation ((float) r.getX() - origin.x, (float) r.getY() - origin.y)
                .scaled (1.0f / scale));
}

void Led::paintLamp (juce::Graphics& g)
{
    const auto lamp = lampBounds();
    const auto s = lamp.getWidth();
    const auto c = lampColours();

    if (glowReach() > 0.0f)
    {
        g.setColour (c[LampShapes::glow]);
        g.fillEllipse (lamp.expanded (glowReach()));
    }

    g.setColour (c[LampShapes::body]);
    g.fillEllipse (lamp);

    const auto face = lamp.reduced (1.6f);
    const auto gSide = juce::jmax (s - 3.2f, 0.0f);
    g.setColour (c[LampShapes::face]);
    g.fillEllipse (face.getX(), face.getY(), gSide, gSide);

    g.setColour (c[LampShapes::highlight]);
    g.fillEllipse (face.getX() + 0.22f * gSide, face.getY() + 0.15f * gSide, 0.3f * gSide, 0.22f * gSide);

    g.setColour (c[LampShapes::rim]);
    g.drawEllipse (lamp, 1.0f);
}

} // namespace tulvex
