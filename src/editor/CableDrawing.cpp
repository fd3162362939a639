/*
 * Lays out and paints patch cables in overlay coordinates. cableSag decides how far below the
 * lower end the curve's control points sit. cableCurve turns that into a cubic whose two control
 * points share one y, cablePath wraps it in a juce::Path, and drawCable strokes that path three
 * times before adding a plug disc at each end. cableBounds reuses the sag formula, without the
 * overlay clamp, to size a repaint box. PlugStacker counts the cables already placed on each jack
 * to lift later plugs.
 */
#include "editor/CableDrawing.h"

#include <cmath>

namespace tulvex
{

float cableSag (juce::Point<float> a, juce::Point<float> b, float overlayHeight)
{
    // Example: a (0, 100), b (300, 140), overlay 400 high: lowerY 140, room 248, length about
    // 302.7, so the sag is min(0.16 * 302.7 + 26, 248), about 74.4 px.
    const auto lowerY = juce::jmax (a.y, b.y);
    const auto room = overlayHeight - 12.0f - lowerY;
    // When the lower end is already within 20 px of the bottom edge, the fixed 8 px sag is used
    // even though it may reach past the 12 px margin.
    if (room < 8.0f)
        return 8.0f;
    return juce::jmin (0.16f * a.getDistanceFrom (b) + 26.0f, room);
}

juce::Point<float> CableCurve::at (float t) const
{
    const auto s = 1.0f - t;
    // Bernstein form of the cubic Bezier. t is not clamped, so values outside 0..1 extrapolate
    // past the ends.
    return start * (s * s * s) + control1 * (3.0f * s * s * t) + control2 * (3.0f * s * t * t) + end * (t * t * t);
}

CableCurve cableCurve (juce::Point<float> a, juce::Point<float> b, float overlayHeight)
{
    // With the ends at equal height, the curve's midpoint (t = 0.5) falls three quarters of the
    // sag below them, because the two control weights there add up to 0.75.
    const auto controlY = juce::jmax (a.y, b.y) + cableSag (a, b, overlayHeight);
    // dx is signed, so the control points follow the cable whichever end lies further left.
    const auto dx = b.x - a.x;
    return { a, { a.x + 0.25f * dx, controlY }, { a.x + 0.75f * dx, controlY }, b };
}

juce::Path cablePath (juce::Point<float> a, juce::Point<float> b, float overlayHeight)
{
    const auto curve = cableCurve (a, b, overlayHeight);
    juce::Path path;
    path.startNewSubPath (curve.start);
    path.cubicTo (curve.control1, curve.control2, curve.end);
    return path;
}

juce::Rectangle<float> cableBounds (juce::Point<float> a, juce::Point<float> b)
{
    const auto width = std::abs (a.x - b.x) + 28.0f;
    // Uses the unclamped sag, which is never smaller than the clamped one, so the box always
    // reaches the control points' y. The 28 px margins (14 px each side) cover the 8 px plug
    // radius and the shadow.
    const auto height = 0.16f * a.getDistanceFrom (b) + 26.0f + std::abs (a.y - b.y) + 28.0f;
    return { juce::jmin (a.x, b.x) - 14.0f, juce::jmin (a.y, b.y) - 14.0f, juce::jmax (width, 0.0f),
             juce::jmax (height, 0.0f) };
}

void drawCable (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Colour colour, float alpha,
                float overlayHeight)
{
    const auto path = cablePath (a, b, overlayHeight);
    const auto stroke = [&] (float width) {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    };

    // Three passes, widest first: a dark 5.6 px outline, the 4 px core over it, then a thin
    // highlight moved up and left.
    g.setColour (colour.darker (0.5f).withMultipliedAlpha (alpha));
    g.strokePath (path, stroke (5.6f));
    g.setColour (colour.withMultipliedAlpha (alpha));
    g.strokePath (path, stroke (4.0f));
    g.setColour (colour.brighter (0.6f).withMultipliedAlpha (alpha * 0.8f));
    g.strokePath (path, stroke (1.4f), juce::AffineTransform::translation (-0.5f, -1.1f));

    // Plugs go on last so their discs cover the cable's ends.
    drawPlugEnd (g, a, colour, alpha);
    drawPlugEnd (g, b, colour, alpha);
}

void drawPlugEnd (juce::Graphics& g, juce::Point<float> point, juce::Colour colour, float alpha)
{
    const auto x = point.x;
    const auto y = point.y;
    const juce::Rectangle<float> disc (x - 8.0f, y - 8.0f, 16.0f, 16.0f);

    g.setColour (juce::Colours::black.withMultipliedAlpha (alpha * 0.3f));
    // Shadow disc, 1.6 px lower than the plug disc.
    g.fillEllipse (x - 8.0f, y - 6.4f, 16.0f, 16.0f);

    // The final true makes the gradient radial, lit from up and left of the centre.
    g.setGradientFill (juce::ColourGradient (colour.brighter (0.5f).withMultipliedAlpha (alpha), x - 3.0f, y - 4.0f,
                                             colour.darker (0.4f).withMultipliedAlpha (alpha), x + 4.0f, y + 5.0f,
                                             true));
    g.fillEllipse (disc);

    g.setColour (colour.darker (0.65f).withMultipliedAlpha (alpha));
    g.drawEllipse (disc, 1.3f);
    g.setColour (juce::Colour (0xff141416).withMultipliedAlpha (alpha));
    g.fillEllipse (x - 2.7f, y - 2.7f, 5.4f, 5.4f);
    g.setColour (juce::Colours::white.withMultipliedAlpha (alpha * 0.55f));
    g.fillEllipse (x - 4.6f, y - 5.2f, 2.8f, 2.1f);
}

juce::String cableLabel (const juce::String& sourceName, const juce::String& destinationName)
{
    // The separator is built with fromUTF8 so its non-ASCII character is read as UTF-8.
    return "OUT " + sourceName + juce::String::fromUTF8 (" \xe2\x86\x92 IN ") + destinationName;
}

juce::Point<float> PlugStacker::place (const void* jack, juce::Point<float> plugPoint)
{
    // Post-increment: the first cable on a jack gets 0 and stays at the plug point, the second
    // gets 1 and sits 3 px higher, the third 6 px.
    const auto earlier = cablesAtJack[jack]++;
    return plugPoint.translated (0.0f, -3.0f * (float) earlier);
}

} // namespace tulvex
