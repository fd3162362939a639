/*
 * Draws the editor's widgets in JUCE's V4 look, recoloured by applyColours from the shared
 * lookColours set, with its own rotary knob and selector box. While the Aurora finish is active
 * and a widget sits in the active pixel grid, labels, text-button backgrounds and captions, and
 * selectors are drawn through a TintedPicture kept in the component's own properties, under a key
 * built from everything the drawing reads. Every other case draws directly under a ScopedOwnClip.
 * Knobs that are RClickSliders always go through their own picture, with cap, scale and pointer
 * colours passed as three tints to paintKnob.
 */
#include "editor/TulvexLookAndFeel.h"

#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/TintedPicture.h"
#include "panels/widgets/RClickSlider.h"
#include "panels/widgets/ShapeKey.h"

#include <unordered_map>

namespace tulvex
{

namespace
{
// While the Aurora finish drifts, widgets in the rack's layer keep what they draw in colours that
// do not drift as pictures: under the layer's scale every redraw would fill their shapes and set
// their type again.
bool keepsPictures (const juce::Component& c)
{
    // Both conditions must hold: under any other finish, or for a component the grid gives no
    // origin for, the caller draws directly.
    return currentFinish == auroraFinish && activePixelGrid.originOf (c).has_value();
}

// Returns the picture held under the given property name, creating it on first use; separate names
// give one component separate pictures, as a button's background and its text.
TintedPicture& keptPicture (juce::Component& c, const juce::Identifier& name)
{
    auto& properties = c.getProperties();
    // The cast yields null both when the property is unset and when it holds some other object, so
    // either way a fresh holder replaces it.
    auto* kept = dynamic_cast<TintedPicture::Holder*> (properties[name].getObject());
    if (kept == nullptr)
    {
        kept = new TintedPicture::Holder();
        // The property's var now holds the holder, so the picture stays with the component's
        // properties.
        properties.set (name, kept);
    }
    return kept->picture;
}

// A component's colour as findColour gives it without looking at its parents (its own, else the
// look-and-feel's). findColour names the colour's property afresh each time, a look-up in the
// string pool; here each name is made once.
juce::Colour colourOf (const juce::Component& c, int colourId)
{
    // One cached Identifier per colour id asked for; the map only grows, by one entry per new id.
    static std::unordered_map<int, juce::Identifier> names;
    auto name = names.find (colourId);
    if (name == names.end())
        name = names.emplace (colourId, juce::Identifier ("jcclr_" + juce::String::toHexString (colourId))).first;
    // The property holds the ARGB value as an int, so it is cast back through uint32; a colour
    // with alpha 0xff is stored as a negative int and comes back unchanged.
    if (const auto* value = c.getProperties().getVarPointer (name->second))
        return juce::Colour ((juce::uint32) static_cast<int> (*value));
    return c.getLookAndFeel().findColour (colourId);
}

// A colour as two exact floats, for a shape key.
std::pair<float, float> colourKey (juce::Colour c)
{
    // getARGB() >> 8 leaves at most 24 bits, which a float holds exactly, and alpha is at most
    // 255, so two keys are equal only when these values are.
    return { (float) (c.getARGB() >> 8), (float) c.getAlpha() };
}
} // namespace

void TulvexLookAndFeel::applyColours (juce::Component* target)
{
    const auto& c = lookColours;
    // One face shared by selectors, popup menus and, slightly darker, text buttons.
    const auto controlFace = c.faceTop.brighter (0.1f);

    setColour (juce::ComboBox::backgroundColourId, controlFace);
    setColour (juce::ComboBox::textColourId, c.ink);
    setColour (juce::ComboBox::outlineColourId, c.faceEdge);
    setColour (juce::ComboBox::arrowColourId, c.dimInk);
    setColour (juce::PopupMenu::backgroundColourId, controlFace);
    setColour (juce::PopupMenu::textColourId, c.ink);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, c.accent);
    // The highlighted item's text contrasts with the accent whatever the accent is.
    setColour (juce::PopupMenu::highlightedTextColourId, contrastingTextColour (c.accent));
    setColour (juce::TextButton::buttonColourId, controlFace.darker (0.04f));
    setColour (juce::TextButton::buttonOnColourId, c.gateColour);
    setColour (juce::TextButton::textColourOffId, c.ink);
    setColour (juce::TextButton::textColourOnId, c.ink);
    setColour (juce::Label::textColourId, c.dimInk);
    setColour (juce::Slider::textBoxTextColourId, c.ink);
    setColour (juce::BubbleComponent::backgroundColourId, c.faceBottom.darker (0.35f));
    setColour (juce::BubbleComponent::outlineColourId, c.accent);

    // Without a target, components keep painting their old colours until something else repaints
    // them.
    if (target != nullptr)
        target->sendLookAndFeelChange();
}

juce::Font TulvexLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    // positionComboBoxText sets each selector label's font from here, so box and label use the
    // same height.
    return juce::Font (selectorFontHeight);
}

void TulvexLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While a label is being edited it draws directly, so no picture is recorded for the editing
    // state.
    if (label.isBeingEdited() || ! keepsPictures (label))
    {
        const ScopedOwnClip clip (g, label);
        LookAndFeel_V4::drawLabel (g, label);
        return;
    }

    // Everything the drawing depends on; the colours too, as a label takes no tints.
    const auto font = getLabelFont (label);
    const auto border = label.getBorderSize();
    const auto text = colourOf (label, juce::Label::textColourId);
    const auto background = colourOf (label, juce::Label::backgroundColourId);
    const auto outline = colourOf (label, juce::Label::outlineColourId);
    const auto colourBits = [] (juce::Colour c) { return (float) (c.getARGB() >> 8); };
    // Three alpha bytes packed into 24 bits stay exact as a float: text 0xff with background and
    // outline 0 gives 16711680.
    const auto colourAlphas = (float) ((text.getAlpha() << 16) | (background.getAlpha() << 8) | outline.getAlpha());
    // The style by its name (bold and italic are read from it) and the underline: the style flags
    // would search the name for each word every time.
    const auto shape =
        shapeKey ({ (float) label.getWidth(), (float) label.getHeight(), font.getHeight(), font.getExtraKerningFactor(),
                    font.getHorizontalScale(), font.isUnderlined() ? 1.0f : 0.0f,
                    (float) label.getJustificationType().getFlags(), label.getMinimumHorizontalScale(),
                    (float) border.getLeft(), (float) border.getTop(), (float) border.getRight(),
                    (float) border.getBottom(), label.isEnabled() ? 1.0f : 0.0f, colourBits (text),
                    colourBits (background), colourBits (outline), colourAlphas })
        ^ (juce::uint64) label.getText().hashCode64() ^ ((juce::uint64) font.getTypefaceName().hashCode64() << 1)
        ^ ((juce::uint64) font.getTypefaceStyle().hashCode64() << 2);
    // The text and typeface hashes are XORed in; the shifts by 1 and 2 stop equal hashes of text,
    // typeface name and style from cancelling each other to zero.
    keptPicture (label, TintedPicture::Holder::propertyName)
        .draw (g, label, shape, {}, 0, [this, &label] (juce::Graphics& pg, const TintedPicture::Tints&) {
            // The label takes no tints, so the callback ignores them and draws JUCE's label as
            // usual.
            LookAndFeel_V4::drawLabel (pg, label);
        });
}

void TulvexLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                              const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    if (! keepsPictures (button))
    {
        const ScopedOwnClip clip (g, button);
        LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, highlighted, down);
        return;
    }
    // Everything the background depends on: the toolbar's and panels' buttons take no drifting colour.
    static const juce::Identifier name ("keptBackground");
    // The background's fill colour and the V4 outline colour (V4 outlines buttons with the
    // ComboBox outline id) enter the key.
    const auto [fill, fillAlpha] = colourKey (backgroundColour);
    const auto [outline, outlineAlpha] = colourKey (colourOf (button, juce::ComboBox::outlineColourId));
    // One bit per state: an enabled, highlighted button connected on its left gives 2 | 4 | 16 =
    // 22.
    const auto flags = (button.hasKeyboardFocus (true) ? 1 : 0) | (button.isEnabled() ? 2 : 0) | (highlighted ? 4 : 0)
                       | (down ? 8 : 0) | (button.isConnectedOnLeft() ? 16 : 0) | (button.isConnectedOnRight() ? 32 : 0)
                       | (button.isConnectedOnTop() ? 64 : 0) | (button.isConnectedOnBottom() ? 128 : 0);
    const auto shape = shapeKey ({ (float) button.getWidth(), (float) button.getHeight(), fill, fillAlpha, outline,
                                   outlineAlpha, (float) flags });
    // Copied so the callback holds the colour by value rather than the reference parameter.
    const auto colour = backgroundColour;
    keptPicture (button, name)
        .draw (g, button, shape, {}, 0,
               [this, &button, colour, highlighted, down] (juce::Graphics& pg, const TintedPicture::Tints&) {
                   LookAndFeel_V4::drawButtonBackground (pg, button, colour, highlighted, down);
               });
}

void TulvexLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool down)
{
    if (! keepsPictures (button))
    {
        const ScopedOwnClip clip (g, button);
        LookAndFeel_V4::drawButtonText (g, button, highlighted, down);
        return;
    }
    // A picture separate from the background's, so caption and background are kept under their own
    // keys.
    static const juce::Identifier name ("keptText");
    const auto [ink, inkAlpha] = colourKey (colourOf (
        button, button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    // highlighted and down are not part of this key, only enabled state and left and right
    // connections.
    const auto flags =
        (button.isEnabled() ? 1 : 0) | (button.isConnectedOnLeft() ? 2 : 0) | (button.isConnectedOnRight() ? 4 : 0);
    const auto shape =
        shapeKey ({ (float) button.getWidth(), (float) button.getHeight(), ink, inkAlpha, (float) flags })
        ^ (juce::uint64) button.getButtonText().hashCode64();
    keptPicture (button, name)
        .draw (g, button, shape, {}, 0,
               [this, &button, highlighted, down] (juce::Graphics& pg, const TintedPicture::Tints&) {
                   LookAndFeel_V4::drawButtonText (pg, button, highlighted, down);
               });
}

// With a 52 px box the label is 52 - 14 - 1 = 37 px wide, and the 3 px left and 1 px right border
// leave 33 px for text.
void TulvexLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The default look keeps 30 px for the arrow and 10 px of label border, which leaves a 52 px
    // selector 12 px of text.
    label.setBounds (1, 1, juce::jmax (0, box.getWidth() - selectorArrowWidth - 1),
                     juce::jmax (0, box.getHeight() - 2));
    // Top, left, bottom, right: 3 px on the left, 1 px elsewhere.
    label.setBorderSize ({ 1, 3, 1, 1 });
    label.setFont (getComboBoxFont (box));
}

void TulvexLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                      juce::ComboBox& box)
{
    if (! keepsPictures (box))
    {
        const ScopedOwnClip clip (g, box);
        paintComboBox (g, width, height, box);
        return;
    }
    // The button-down position arguments are unused; only size, the three colours and the enabled
    // state enter the key.
    static const juce::Identifier name ("keptBox");
    const auto [fill, fillAlpha] = colourKey (colourOf (box, juce::ComboBox::backgroundColourId));
    const auto [outline, outlineAlpha] = colourKey (colourOf (box, juce::ComboBox::outlineColourId));
    const auto [arrow, arrowAlpha] = colourKey (colourOf (box, juce::ComboBox::arrowColourId));
    const auto shape = shapeKey ({ (float) width, (float) height, fill, fillAlpha, outline, outlineAlpha, arrow,
                                   arrowAlpha, box.isEnabled() ? 1.0f : 0.0f });
    // The callback captures only the size and the box, so it always paints the box's colours as
    // findColour gives them when it runs.
    keptPicture (box, name).draw (g, box, shape, {}, 0,
                                  [width, height, &box] (juce::Graphics& pg, const TintedPicture::Tints&) {
                                      paintComboBox (pg, width, height, box);
                                  });
}

void TulvexLookAndFeel::paintComboBox (juce::Graphics& g, int width, int height, juce::ComboBox& box)
{
    const juce::Rectangle<float> bounds (0.0f, 0.0f, (float) width, (float) height);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (bounds, 3.0f);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    // Reducing by half a pixel keeps the 1 px outline inside the bounds.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 3.0f, 1.0f);

    // A small chevron centred in the arrow zone.
    const auto cx = (float) width - (float) selectorArrowWidth / 2.0f - 1.0f;
    const auto cy = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (cx - 3.5f, cy - 1.75f);
    arrow.lineTo (cx, cy + 1.75f);
    arrow.lineTo (cx + 3.5f, cy - 1.75f);
    // A disabled box's arrow drops to 0.2 alpha.
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.strokePath (arrow, juce::PathStrokeType (1.5f));
}

juce::Colour TulvexLookAndFeel::capColourForRole (const juce::var& role)
{
    if (role.isVoid())
        return lookColours.knobCap;
    // Values 1 to 4 pick their colour; any other value falls back to knobCap.
    switch ((int) role)
    {
        case 1: return lookColours.warmCap;
        case 2: return lookColours.knobCapMuted;
        case 3: return lookColours.knobCapDark;
        case 4: return lookColours.gateColour;
        default: return lookColours.knobCap;
    }
}

void TulvexLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float startAngle, float endAngle, juce::Slider& slider)
{
    static const juce::Identifier capRole ("caprole");
    const auto cap = capColourForRole (slider.getProperties()[capRole]);
    // A bright cap, perceived brightness above 0.75, gets a near-black pointer, any other a white
    // one.
    const auto pointer = pointerIsDark (cap) ? juce::Colour (0xff17171a) : juce::Colours::white;
    // The order matters: paintKnob reads cap, scale line and pointer from t[0], t[1] and t[2].
    const TintedPicture::Tints tints { cap, lookColours.line, pointer };
    const auto paint = [=] (juce::Graphics& pg, const TintedPicture::Tints& t) {
        paintKnob (pg, x, y, width, height, sliderPos, startAngle, endAngle, t[0], t[1], t[2]);
    };
    // Only an RClickSlider carries a picture; any other slider draws directly.
    auto* knob = dynamic_cast<RClickSlider*> (&slider);
    if (knob == nullptr)
    {
        const ScopedOwnClip clip (g, slider);
        paint (g, tints);
        return;
    }
    // The Aurora drift recolours the cap and the scale of every knob: the knob is composed from
    // its kept parts instead of being drawn again. The pointer is a tint too, so when it turns
    // dark or white with the cap's brightness the knob is composed anew, not drawn.
    const auto shape = shapeKey ({ (float) x, (float) y, (float) width, (float) height, sliderPos, startAngle, endAngle,
                                   finishAmount, (float) finishRevision });
    // The key holds geometry, slider position and the finish amount and revision, not colours;
    // colour changes reach the knob only through the three tints.
    knob->picture.draw (g, slider, shape, tints, 3, paint);
}

void TulvexLookAndFeel::paintKnob (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                   float startAngle, float endAngle, juce::Colour cap, juce::Colour line,
                                   juce::Colour pointer)
{
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (2.0f);
    // The radius fits the smaller side minus 4 px: a 40 by 40 knob gives r = 18, body 14.4 and
    // inner dish 8.28.
    const auto r =
        0.5f * juce::jmin (juce::jmax (0.0f, (float) width - 4.0f), juce::jmax (0.0f, (float) height - 4.0f));
    const auto cx = area.getCentreX(), cy = area.getCentreY();
    // Angles clockwise from 12 o'clock.
    const auto pointAt = [cx, cy] (float angle, float radius) {
        // Screen y grows downwards, so angle 0 points up and π/2 gives (cx + radius, cy).
        return juce::Point<float> (cx + radius * std::sin (angle), cy - radius * std::cos (angle));
    };

    g.setColour (line);
    // Eleven ticks from 0.93 r to r; ticks 0, 5 and 10 are drawn at 1.4 px, the others at 1 px.
    for (int i = 0; i <= 10; ++i)
    {
        const auto angle = startAngle + ((float) i / 10.0f) * (endAngle - startAngle);
        g.drawLine ({ pointAt (angle, 0.93f * r), pointAt (angle, r) }, (i % 5 == 0) ? 1.4f : 1.0f);
    }

    const auto bodyRadius = 0.8f * r;

    // Four widening ellipses, each starting 1.4 px below the body's top and reaching 2.2 px
    // further down per step, stack at 0.07 alpha into a soft shadow below the knob, about 0.25
    // alpha where all four overlap.
    for (int k = 4; k >= 1; --k)
    {
        const auto spread = bodyRadius + 1.1f * (float) k;
        g.setColour (juce::Colours::black.withAlpha (0.07f));
        g.fillEllipse (cx - spread, cy - bodyRadius + 1.4f, 2.0f * spread, 2.0f * spread);
    }
    g.setColour (juce::Colours::black.withAlpha (0.42f));
    g.fillEllipse (cx - bodyRadius, cy + 1.6f - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);

    const juce::Rectangle<float> body (cx - bodyRadius, cy - bodyRadius, 2.0f * bodyRadius, 2.0f * bodyRadius);
    g.setGradientFill (juce::ColourGradient (cap.brighter (0.25f), cx - 0.5f * bodyRadius, cy - 0.6f * bodyRadius,
                                             cap.darker (0.2f), cx + 0.6f * bodyRadius, cy + 0.8f * bodyRadius, true));
    g.fillEllipse (body);
    g.setColour (cap.darker (0.6f));
    g.drawEllipse (body, 1.0f);

    // The gloss and inner rim appear only above 0.01 finish, their alpha scaling with the amount.
    if (finishAmount > 0.01f)
    {
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.62f * finishAmount), cx,
                                                 cy - 0.8f * bodyRadius, juce::Colours::white.withAlpha (0.0f), cx,
                                                 cy + 0.1f * bodyRadius, false));
        g.fillEllipse (cx - 0.74f * bodyRadius, cy - 0.86f * bodyRadius, 1.48f * bodyRadius, 0.78f * bodyRadius);
        g.setColour (juce::Colours::white.withAlpha (0.3f * finishAmount));
        g.drawEllipse (body.reduced (0.8f), 0.9f);
    }

    // The inner dish, darker than the cap, fills 0.46 of the radius.
    const auto q = 0.46f * r;
    g.setGradientFill (juce::ColourGradient (cap.darker (0.35f), cx - 0.5f * q, cy - 0.7f * q, cap.darker (0.55f),
                                             cx + 0.4f * q, cy + 0.8f * q, false));
    g.fillEllipse (cx - q, cy - q, 2.0f * q, 2.0f * q);
    g.setColour (cap.darker (0.7f));
    g.drawEllipse (cx - q, cy - q, 2.0f * q, 2.0f * q, 1.0f);

    // sliderPos 0 points at startAngle and 1 at endAngle, linearly between.
    const auto pointerAngle = startAngle + sliderPos * (endAngle - startAngle);
    g.setColour (pointer);
    // The pointer runs from near the centre, 0.15 of the dish, to just inside the body's edge.
    g.drawLine ({ pointAt (pointerAngle, 0.15f * q), pointAt (pointerAngle, 0.95f * bodyRadius) }, 2.4f);
}

juce::Font TulvexLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    auto font = LookAndFeel_V4::getTextButtonFont (button, buttonHeight);
    // The widest indent JUCE's button text leaves on each side.
    const auto indent = 2 + juce::jmin (button.getWidth(), button.getHeight()) / 2 / 2;
    const auto room = (float) (button.getWidth() - 2 * indent);
    const auto text = button.getButtonText();
    const auto width = font.getStringWidthFloat (text);
    // A button too small to have any room, or a caption that already fits, keeps JUCE's font.
    if (room <= 0.0f || width <= room)
        return font;
    // The height shrinks by room over width but never below 0.75: a 60 px caption in 46 px of room
    // scales by about 0.767.
    font.setHeight (font.getHeight() * juce::jmax (room / width, 0.75f));
    if (const auto narrower = font.getStringWidthFloat (text); narrower > room)
        font.setHorizontalScale (juce::jmax (room / narrower, 0.7f));
    return font;
}

} // namespace tulvex
