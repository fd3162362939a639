#include "panels/widgets/Led.h"

#include "panels/widgets/ShapeKey.h"

#include <cmath>

namespace tulvex
{

Led::Led()
{
    setInterceptsMouseClicks (false, false);
}

bool Led::updateLevel (float newLevel)
{
    newLevel = std::isfinite (newLevel) ? juce::jlimit (0.0f, 1.0f, newLevel) : 0.0f;
    if (std::abs (newLevel - level) <= 0.02f)
        return false;
    level = newLevel;
    repaint();
    return true;
}

void Led::paint (juce::Graphics& g)
{
    const auto shape = shapeKey (
        { (float) getWidth(), (float) getHeight(), level, (float) (colour.getARGB() >> 8), (float) colour.getAlpha() });
    picture.draw (g, *this, shape, {}, 0, [this] (juce::Graphics& pg, const TintedPicture::Tints&) { paintLamp (pg); });
}

void Led::paintLamp (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = juce::jmin (w, h);
    // A 5 px margin leaves room for the glow; a light too small for it gives the margin up
    // (keeping 1 px for the rim) before its lamp shrinks, so a 12 px light is not a 2 px dot.
    const auto margin = juce::jlimit (1.0f, 5.0f, (d - 10.0f) / 2.0f);
    const auto s = juce::jmax (d - 2.0f * margin, 0.0f);
    const juce::Rectangle<float> lamp ((w - d) / 2.0f + margin, (h - d) / 2.0f + margin, s, s);

    if (level > 0.04f)
    {
        g.setColour (colour.withAlpha (level * 0.45f));
        g.fillEllipse (lamp.expanded (level * 2.5f + 2.0f));
    }

    g.setColour (juce::Colour (0xff3c3c40));
    g.fillEllipse (lamp);

    const auto face = lamp.reduced (1.6f);
    const auto gSide = juce::jmax (s - 3.2f, 0.0f);
    g.setColour (juce::Colour (0xff33100c).interpolatedWith (colour, level));
    g.fillEllipse (face.getX(), face.getY(), gSide, gSide);

    g.setColour (juce::Colours::white.withAlpha (level * 0.45f + 0.22f));
    g.fillEllipse (face.getX() + 0.22f * gSide, face.getY() + 0.15f * gSide, 0.3f * gSide, 0.22f * gSide);

    g.setColour (juce::Colour (0xff26262a));
    g.drawEllipse (lamp, 1.0f);
}

} // namespace tulvex
