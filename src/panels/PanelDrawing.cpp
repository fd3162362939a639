/*
 * Drawing helpers shared by the panels: section frames with caption tabs, screw heads, hexagon
 * paths, and five face textures chosen by a style number. Section drawing checks the clip bounds
 * first, so small repaints skip the stroke and the tab. PanelBase draws the textures into its
 * cached finish texture. The glyph and grid textures read the accent from lookColours at that
 * moment, so they follow the accent in force when the texture is built.
 */
#include "panels/PanelDrawing.h"

#include "panels/LookColours.h"

namespace tulvex
{

void drawPanelSection (juce::Graphics& g, juce::Rectangle<int> frame, const juce::String& caption)
{
    drawPanelSection (g, frame, caption, lookColours.line);
}

void drawPanelSection (juce::Graphics& g, juce::Rectangle<int> frame, const juce::String& caption, juce::Colour line)
{
    // The outline covers only a band along the frame's edge (its corners reach 3 px in): a redraw
    // inside or outside that band, such as a lamp's, skips building the stroke.
    const auto clip = g.getClipBounds();
    // Example: for a frame (0, 0, 100, 60), a clip of (20, 20, 10, 10) lies inside (4, 4, 92, 52),
    // so no stroke is built. A clip must also touch the frame grown by 2 px.
    if (clip.intersects (frame.expanded (2)) && ! frame.reduced (4).contains (clip))
    {
        g.setColour (line);
        g.drawRoundedRectangle (frame.toFloat(), 4.0f, 1.2f);
    }

    if (caption.isEmpty())
        return;

    // The tab is about 5 px per character plus 12: "STAGES" gives 42 x 10, centred on the frame's
    // top edge.
    const juce::Rectangle<int> tab (frame.getX() + 10, frame.getY() - 5, 5 * caption.length() + 12, 10);
    if (! clip.intersects (tab.expanded (2)))
        return;
    // The faceMiddle fill hides the frame line under the caption.
    g.setColour (lookColours.faceMiddle);
    g.fillRect (tab);
    g.setColour (lookColours.ink);
    g.setFont (juce::Font (8.0f, juce::Font::bold));
    g.drawText (caption, tab, juce::Justification::centred, true);
}

void drawPanelScrew (juce::Graphics& g, float cx, float cy)
{
    const juce::Rectangle<float> head (cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);
    g.setColour (juce::Colour (0xffc3c2bd));
    g.fillEllipse (head);
    g.setColour (juce::Colour (0xff6f6f6a));
    g.drawEllipse (head, 1.0f);
    g.setColour (juce::Colour (0xff55555a));
    g.drawLine (cx - 2.6f, cy - 1.2f, cx + 2.6f, cy + 1.2f, 1.2f);
}

juce::Path hexagonPath (float cx, float cy, float radius, float startDegrees)
{
    juce::Path path;
    for (int i = 0; i < 6; ++i)
    {
        // The angle is measured clockwise from straight up, so x uses sin and y uses minus cos. A
        // start of 0 puts one corner directly above the centre.
        const auto angle = juce::degreesToRadians (startDegrees + 60.0f * (float) i);
        const juce::Point<float> corner (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
        if (i == 0)
            path.startNewSubPath (corner);
        else
            path.lineTo (corner);
    }
    path.closeSubPath();
    return path;
}

namespace
{
void drawHexMesh (juce::Graphics& g, int w, int h)
{
    // Corners straight above and below each centre, rows 22.5 apart, odd rows shifted by half.
    for (int row = -1;; ++row)
    {
        const auto y = 22.5f * (float) row;
        if (y >= (float) h + 15.0f)
            break;
        // 25.98 is a radius-15 hexagon's width across its flat sides, and 22.5 is 1.5 radii. row %
        // 2 is -1 for row -1, so that row counts as odd.
        for (auto x = (row % 2 != 0) ? -12.99f : -25.98f; x < (float) w + 25.98f; x += 25.98f)
        {
            const auto hexagon = hexagonPath (x, y, 15.0f, 0.0f);
            g.setColour (juce::Colours::black.withAlpha (0.13f));
            // Each hexagon is stroked twice: a wide dark stroke, then a thin light one over it.
            g.strokePath (hexagon, juce::PathStrokeType (1.6f));
            g.setColour (juce::Colours::white.withAlpha (0.07f));
            g.strokePath (hexagon, juce::PathStrokeType (0.7f));
        }
    }
}

void drawBands (juce::Graphics& g, int w, int h)
{
    // Fifty bands start at 0 to 98% of the width. Each is 3% plus 1 px wide, so neighbours
    // overlap. The hue runs from 0.52 to about 1.06, and fmod wraps the top back to the start of
    // the hue circle.
    for (int step = 0; step < 50; ++step)
    {
        const auto t = 0.02f * (float) step;
        g.setColour (juce::Colour::fromHSV (std::fmod (0.55f * t + 0.52f, 1.0f), 0.55f, 1.0f, 0.1f));
        g.fillRect (t * (float) w, 0.0f, 0.03f * (float) w + 1.0f, (float) h);
    }
    g.setColour (juce::Colours::white.withAlpha (0.16f));
    g.drawLine (0.14f * (float) w, 0.0f, 0.34f * (float) w, (float) h, 2.4f);
}

void drawGlyphs (juce::Graphics& g, int w, int h)
{
    // A fixed seed, so equal sizes give equal patterns.
    juce::Random random (0xBEEF11);
    for (int y = 26; y < h - 18; y += 34)
        for (int x = 16; x < w - 14; x += 22)
        {
            // About 55% of cells get a glyph. Because nextInt is drawn only for those cells, a
            // given size always yields the same layout.
            if (random.nextFloat() > 0.55f)
                continue;
            g.setColour (lookColours.accent.withAlpha (0.14f));
            const auto fx = (float) x, fy = (float) y;
            // The four shapes are a horizontal dash, a vertical stroke, a circle and a caret.
            switch (random.nextInt (4))
            {
                case 0: g.drawLine (fx, fy, fx + 9.0f, fy, 1.4f); break;
                case 1: g.drawLine (fx + 4.0f, fy - 6.0f, fx + 4.0f, fy + 6.0f, 1.4f); break;
                case 2: g.drawEllipse (fx, fy - 5.0f, 10.0f, 10.0f, 1.2f); break;
                default:
                    g.drawLine (fx, fy + 5.0f, fx + 5.0f, fy - 5.0f, 1.3f);
                    g.drawLine (fx + 5.0f, fy - 5.0f, fx + 10.0f, fy + 5.0f, 1.3f);
                    break;
            }
        }
}

void drawGrid (juce::Graphics& g, int w, int h)
{
    const auto accent = lookColours.accent;
    // Every 96 px from y 58 there is a 4 px faint band with a 1 px stronger line inside it;
    // columns follow the same pattern every 120 px from x 40.
    for (int y = 58; y < h - 20; y += 96)
    {
        g.setColour (accent.withAlpha (0.1f));
        g.fillRect (4.0f, (float) y - 1.5f, (float) w - 8.0f, 4.0f);
        g.setColour (accent.withAlpha (0.55f));
        g.fillRect (4.0f, (float) y, (float) w - 8.0f, 1.0f);
    }
    for (int x = 40; x < w - 20; x += 120)
    {
        g.setColour (accent.withAlpha (0.07f));
        g.fillRect ((float) x - 1.5f, 4.0f, 4.0f, (float) h - 8.0f);
        g.setColour (accent.withAlpha (0.3f));
        g.fillRect ((float) x, 4.0f, 1.0f, (float) h - 8.0f);
    }
}

void drawBrushed (juce::Graphics& g, int w, int h)
{
    g.setColour (juce::Colours::white.withAlpha (0.07f));
    // Light lines fall on every second column from x 6. Dark lines fall on every fourth column
    // from x 7, between light ones.
    for (int x = 6; x < w; x += 2)
        g.fillRect ((float) x, 2.0f, 1.0f, (float) h - 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.05f));
    for (int x = 7; x < w; x += 4)
        g.fillRect ((float) x, 2.0f, 1.0f, (float) h - 4.0f);
}
} // namespace

void drawFaceTexture (juce::Graphics& g, int style, int w, int h)
{
    // Any style other than 1 to 4, including negatives, falls back to brushed.
    switch (style)
    {
        case 1: drawHexMesh (g, w, h); break;
        case 2: drawBands (g, w, h); break;
        case 3: drawGlyphs (g, w, h); break;
        case 4: drawGrid (g, w, h); break;
        default: drawBrushed (g, w, h); break;
    }
}

} // namespace tulvex
