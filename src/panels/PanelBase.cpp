/*
 * Implements the shared faceplate. paint compares a FaceLook snapshot with the last one to tell
 * the face cache whether its picture is stale. It then draws the preset box through a tinted
 * picture keyed on size, hover, finish revision, ink colours and caption, lets the subclass draw
 * its details, and finally adds the ANIM badge. paintFace composes the cached face from the
 * gradient, the finish texture, the vignette, the edge, the screws, the header and the maker line.
 * Header presses open the preset menu or drive a module drag in press, drag and release phases;
 * body presses only raise the context menu.
 */
#include "panels/PanelBase.h"

#include "panels/LookColours.h"
#include "panels/PanelDrawing.h"
#include "panels/widgets/ShapeKey.h"

namespace tulvex
{

PanelBase::PanelBase (const juce::String& titleText, const juce::String& subtitleText, const juce::String& letter) :
    title (titleText), subtitle (subtitleText), instanceLetter (letter)
{
}

PanelBase::~PanelBase()
{
    onModuleDrag = nullptr;
    onPresetMenu = nullptr;
    onContextMenu = nullptr;
}

// Example: width 300 gives a box 100 wide at x 178. Width 120 gives 40, which is raised to 58 at x
// 40. Width 400 gives 133, which is cut to 104 at x 274.
juce::Rectangle<int> PanelBase::presetBoxBounds (int width)
{
    const auto boxWidth = juce::jlimit (58, 104, width / 3);
    return { width - boxWidth - 22, 10, boxWidth, 16 };
}

const juce::Image& PanelBase::finishTexture()
{
    // The image is rebuilt only when the finish revision or the component size differs from the
    // one it was drawn for.
    if (texture.isValid() && textureGeneration == finishRevision && texture.getWidth() == getWidth()
        && texture.getHeight() == getHeight())
        return texture;

    textureGeneration = finishRevision;
    // The size is at least 1 x 1 so a component not yet sized still gets a valid, cleared image.
    texture = juce::Image (juce::Image::ARGB, juce::jmax (getWidth(), 1), juce::jmax (getHeight(), 1), true);
    juce::Graphics g (texture);
    drawFaceTexture (g, faceStyle, getWidth(), getHeight());
    return texture;
}

PanelBase::FaceLook PanelBase::currentFaceLook() const
{
    const auto& c = lookColours;
    return { finishRevision, c.faceTop, c.faceBottom,   c.faceEdge,     c.ink,        c.dimInk,
             title,          subtitle,  instanceLetter, hasPresetBox(), showMakerName };
}

void PanelBase::paint (juce::Graphics& g)
{
    // The face uses none of the colours the Aurora finish drifts, so its picture outlives a drift
    // step; the preset box, the panel's details and its widgets are drawn over it every time.
    const auto look = currentFaceLook();
    // A change in any field tells the face cache to redraw its picture instead of reusing it.
    const auto lookChanged = ! (look == faceLook);
    faceLook = look;
    faceCache.draw (g, *this, lookChanged, [this] (juce::Graphics& face) { paintFace (face); });

    // The box is skipped when the repaint area does not reach it; the 2 px margin covers the
    // outline's antialiasing.
    if (title.isNotEmpty() && hasPresetBox() && g.clipRegionIntersects (presetBoxBounds (getWidth()).expanded (2)))
    {
        // The box's fill and edge take the drifting line colour: composed from kept parts while
        // the Aurora finish drifts.
        const auto& c = lookColours;
        // The shift keeps only the 24 RGB bits, which a float holds exactly. The two alphas are
        // packed separately into the next key field.
        const auto bits = [] (juce::Colour colour) { return (float) (colour.getARGB() >> 8); };
        const auto shape =
            shapeKey ({ (float) getWidth(), (float) getHeight(), presetHover ? 1.0f : 0.0f, (float) finishRevision,
                        bits (c.ink), bits (c.dimInk), (float) ((c.ink.getAlpha() << 8) | c.dimInk.getAlpha()) })
            ^ (juce::uint64) presetCaption.hashCode64();
        presetBox.draw (g, *this, shape, { c.line }, 1, [this] (juce::Graphics& pg, const TintedPicture::Tints& tints) {
            paintPresetBox (pg, tints[0]);
        });
    }

    // Subclass details are drawn after the face and the preset box, so they lie on top of both.
    paintPanel (g);

    if (animBadge)
    {
        g.setColour (lookColours.accent.withAlpha (0.95f));
        // The frame runs along the panel's edge: a redraw well inside it skips building the stroke.
        if (! getLocalBounds().reduced (10).contains (g.getClipBounds()))
            g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (3.0f), 5.0f, 2.0f);
        // The badge sits at the top right, just below the preset box, which spans y 10 to 26.
        const juce::Rectangle<int> badge (getWidth() - 66, 30, 54, 14);
        g.fillRoundedRectangle (badge.toFloat(), 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.78f));
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.drawText ("ANIM", badge, juce::Justification::centred, false);
    }
}

void PanelBase::paintFace (juce::Graphics& g)
{
    ++faceDraws;
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setGradientFill (juce::ColourGradient (lookColours.faceTop, 0.0f, 0.0f, lookColours.faceBottom, 0.0f, h, false));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.drawImageAt (finishTexture(), 0, 0);

    // This radial gradient runs from clear at the centre to 20% black toward the edge, drawn over
    // the texture.
    g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, w / 2.0f, h / 2.0f,
                                             juce::Colours::black.withAlpha (0.2f), 0.0f, h, true));
    g.fillRoundedRectangle (bounds, 3.0f);

    g.setColour (lookColours.faceEdge);
    // The half-pixel offset puts the 1 px border on pixel centres so it stays sharp.
    g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.drawLine (3.0f, 1.5f, w - 3.0f, 1.5f, 1.0f);

    drawPanelScrew (g, 11.0f, 11.0f);
    drawPanelScrew (g, w - 11.0f, 11.0f);
    drawPanelScrew (g, 11.0f, h - 11.0f);
    drawPanelScrew (g, w - 11.0f, h - 11.0f);

    // An empty title marks the empty-space panel, which gets no header and no maker line.
    if (title.isEmpty())
        return;
    // The header's text stops short of the preset box, and the maker line sits at the foot: the
    // box drawn after the face covers neither.
    paintHeader (g);
    if (showMakerName)
    {
        g.setColour (lookColours.dimInk);
        g.setFont (juce::Font (6.5f).withExtraKerningFactor (0.12f));
        g.drawText ("TARNWELL", juce::Rectangle<int> (0, getHeight() - 13, getWidth(), 8), juce::Justification::centred,
                    false);
    }
}

void PanelBase::paintPanel (juce::Graphics&) {}

void PanelBase::paintHeader (juce::Graphics& g)
{
    g.setColour (lookColours.ink);
    const auto font = juce::Font (9.5f, juce::Font::bold).withExtraKerningFactor (0.09f);
    g.setFont (font);

    const auto letterPart = instanceLetter.isNotEmpty() ? "  " + instanceLetter : juce::String();
    auto text = title + "    " + subtitle + letterPart;
    // Example: width 300 with a preset box puts the box at x 178, so the text may use 148 px;
    // without a box it may use 256. The limit is never below 24.
    const auto available =
        hasPresetBox() ? juce::jmax (presetBoxBounds (getWidth()).getX() - 30, 24) : juce::jmax (getWidth() - 44, 24);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // When the full line is too wide the subtitle is dropped. drawText still ends the shorter text
    // with an ellipsis if it overflows.
    if ((int) std::ceil (glyphs.getBoundingBox (0, -1, true).getWidth()) > available)
        text = title + letterPart;

    g.drawText (text, juce::Rectangle<int> (22, 12, available, 12), juce::Justification::centredLeft, true);
}

void PanelBase::paintPresetBox (juce::Graphics& g, juce::Colour line)
{
    const auto box = presetBoxBounds (getWidth());
    const auto x = (float) box.getX(), boxWidth = (float) box.getWidth();

    // Hovering raises both the fill and the edge alpha.
    g.setColour (line.withAlpha (presetHover ? 0.2f : 0.1f));
    g.fillRoundedRectangle (box.toFloat(), 2.5f);
    g.setColour (line.withAlpha (presetHover ? 0.85f : 0.55f));
    g.drawRoundedRectangle (x + 0.5f, 10.5f, boxWidth - 1.0f, 15.0f, 2.5f, 0.8f);

    // The "Custom" caption is drawn in dimInk; any named preset is drawn in full ink.
    g.setColour (presetCaption == "Custom" ? lookColours.dimInk : lookColours.ink);
    g.setFont (juce::Font (7.2f).withExtraKerningFactor (0.05f));
    // The text stops 13 px short of the box's right edge, leaving room for the arrow.
    g.drawText (presetCaption.toUpperCase(), juce::Rectangle<int> (box.getX() + 6, 10, box.getWidth() - 19, 16),
                juce::Justification::centredLeft, true);

    const auto ax = x + boxWidth - 7.0f;
    juce::Path arrow;
    // A down-pointing triangle is centred 7 px from the box's right edge.
    arrow.addTriangle (ax - 3.0f, 16.5f, ax + 3.0f, 16.5f, ax, 20.2f);
    g.setColour (lookColours.dimInk);
    g.fillPath (arrow);
}

void PanelBase::mouseMove (const juce::MouseEvent& event)
{
    const auto hover = hasPresetBox() && presetBoxBounds (getWidth()).contains (event.getPosition());
    // The panel repaints only when hovering changes, not on every move.
    if (hover != presetHover)
    {
        presetHover = hover;
        repaint();
    }
}

void PanelBase::mouseExit (const juce::MouseEvent&)
{
    if (presetHover)
    {
        presetHover = false;
        repaint();
    }
}

void PanelBase::mouseDown (const juce::MouseEvent& event)
{
    // Below the header only a right click does anything here, and then only when onContextMenu is
    // set.
    if (event.getPosition().y >= headerHeight)
    {
        if (event.mods.isRightButtonDown() && onContextMenu != nullptr)
            onContextMenu (*this);
        return;
    }

    const auto inPresetBox = hasPresetBox() && presetBoxBounds (getWidth()).contains (event.getPosition());
    // A right click anywhere in the header opens the preset menu, even outside the box.
    if (inPresetBox || event.mods.isRightButtonDown())
    {
        if (onPresetMenu != nullptr)
            onPresetMenu (*this);
        return;
    }

    if (event.mods.isLeftButtonDown() && onModuleDrag != nullptr)
    {
        // moving is set only when a drag callback exists, so without one drag and release do
        // nothing.
        moving = true;
        onModuleDrag (*this, 0, event.getScreenPosition());
    }
}

void PanelBase::mouseDrag (const juce::MouseEvent& event)
{
    if (moving && onModuleDrag != nullptr)
        onModuleDrag (*this, 1, event.getScreenPosition());
}

void PanelBase::mouseUp (const juce::MouseEvent& event)
{
    if (! moving)
        return;
    // moving is cleared before phase 2 is reported, so each release is reported once.
    moving = false;
    if (onModuleDrag != nullptr)
        onModuleDrag (*this, 2, event.getScreenPosition());
}

} // namespace tulvex
