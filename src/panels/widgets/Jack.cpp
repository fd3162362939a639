/*
 * Draws a cable socket and passes its mouse gestures to a CableHost. Left presses, drags and
 * releases go to the host, and right clicks go to jackRightClicked. paint draws through a
 * TintedPicture whose key covers size, signal kind, direction, hint state and finish revision, so
 * any change to these draws the jack again. Kind 1 is an audio jack drawn as a hex nut in fixed
 * colours. Other kinds are round sockets tinted with the gate colour for kind 2 and the CV colour
 * otherwise.
 */
#include "panels/widgets/Jack.h"

#include "panels/LookColours.h"
#include "panels/widgets/CablePlug.h"
#include "panels/widgets/ShapeKey.h"

#include <cmath>

namespace tulvex
{

Jack::Jack (CableHost* hostToUse, int module, int port, bool output, int signalKind, const juce::String& caption) :
    host (hostToUse), moduleIndex (module), jackIndex (port), isOutput (output ? 1 : 0), kind (signalKind),
    label (caption)
{
    // The bottom 13 pixels of this 34 x 40 box hold the label, and the socket sits above them.
    setSize (34, 40);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    picture.keptInEveryFinish = true;
}

void Jack::mouseDown (const juce::MouseEvent& e)
{
    // Without a host the jack ignores the mouse completely.
    if (host == nullptr)
        return;
    if (e.mods.isRightButtonDown())
        host->jackRightClicked (*this);
    else
        host->jackPressed (*this);
}

void Jack::mouseDrag (const juce::MouseEvent& e)
{
    if (host != nullptr)
        host->jackDragged (e.getScreenPosition());
}

void Jack::mouseUp (const juce::MouseEvent& e)
{
    // A right click's release is not reported as a drag end, so a right click never completes a
    // cable.
    if (host != nullptr && ! e.mods.isRightButtonDown())
        host->jackDragEnded (e.getScreenPosition());
}

void Jack::paintAudioNut (juce::Graphics& g, float cx) const
{
    juce::Path hexagon;
    for (int corner = 0; corner < 6; ++corner)
    {
        // Clockwise from straight up, starting at 30 degrees: flat top and bottom edges.
        const auto angle =
            juce::MathConstants<float>::pi / 6.0f + (float) corner * juce::MathConstants<float>::pi / 3.0f;
        // For example, corner 0 at 30 degrees lies 5.5 right of cx and about 9.5 above the centre
        // line.
        const juce::Point<float> p (cx + 11.0f * std::sin (angle), socketCentreY - 11.0f * std::cos (angle));
        if (corner == 0)
            hexagon.startNewSubPath (p);
        else
            hexagon.lineTo (p);
    }
    hexagon.closeSubPath();

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff9fa1a8), cx - 10.0f, 3.0f, juce::Colour (0xff54565c),
                                             cx + 10.0f, 23.0f, false));
    g.fillPath (hexagon);
    g.setColour (juce::Colour (0xff3c3c42));
    g.strokePath (hexagon, juce::PathStrokeType (1.0f));

    const juce::Rectangle<float> socket (cx - 7.2f, 5.8f, 14.4f, 14.4f);
    g.setColour (juce::Colour (0xff0b0b0d));
    g.fillEllipse (socket);
    // Only outputs get a light ring inside the nut, which tells them apart from inputs.
    if (isOutput != 0)
    {
        g.setColour (juce::Colour (0xffb9bbc2));
        g.drawEllipse (socket, 1.2f);
    }
    g.setColour (juce::Colours::black);
    g.fillEllipse (cx - 3.2f, 9.8f, 6.4f, 6.4f);
}

void Jack::paintRoundSocket (juce::Graphics& g, float cx, juce::Colour k) const
{
    const juce::Rectangle<float> socket (cx - 10.0f, 3.0f, 20.0f, 20.0f);
    // An output is filled with its kind colour, and an input is a dark well ringed thickly in that
    // colour.
    if (isOutput != 0)
    {
        g.setGradientFill (
            juce::ColourGradient (k.brighter (0.35f), cx - 5.0f, 7.0f, k.darker (0.3f), cx + 5.0f, 21.0f, true));
        g.fillEllipse (socket);
        g.setColour (k.darker (0.55f));
        g.drawEllipse (socket, 1.4f);
    }
    else
    {
        g.setColour (juce::Colour (0xff2a2a2e));
        g.fillEllipse (socket);
        g.setColour (k);
        g.drawEllipse (socket, 2.6f);
    }
    g.setColour (juce::Colours::black);
    g.fillEllipse (cx - 4.2f, 8.8f, 8.4f, 8.4f);
}

void Jack::paint (juce::Graphics& g)
{
    const auto hints = host != nullptr && host->shouldShowHints();
    // Kind 2 takes the gate colour and every other kind takes the CV colour; audio nuts ignore the
    // tint.
    const auto socketColour = kind == 2 ? lookColours.gateColour : lookColours.cvColour;
    // finishRevision is in the key, so a change of finish makes a new key instead of reusing the
    // old picture.
    const auto shape = shapeKey ({ (float) getWidth(), (float) getHeight(), (float) kind, (float) isOutput,
                                   hints ? 1.0f : 0.0f, (float) finishRevision });
    // Audio jacks pass 0 here, matching a drawing that uses none of the tints.
    picture.draw (
        g, *this, shape, { socketColour }, kind == 1 ? 0 : 1,
        [this, hints] (juce::Graphics& pg, const TintedPicture::Tints& tints) { paintJack (pg, tints[0], hints); });
}

void Jack::paintJack (juce::Graphics& g, juce::Colour socketColour, bool hints) const
{
    const auto cx = (float) getWidth() / 2.0f;
    if (kind == 1)
        paintAudioNut (g, cx);
    else
        paintRoundSocket (g, cx, socketColour);

    // Hints draw the OUT or IN tag over the socket.
    if (hints)
        drawCablePlug (g, plugPoint(), isOutput != 0, 1.0f);

    g.setColour (lookColours.dimInk);
    g.setFont (juce::Font (9.0f));
    // The final true lets a long label shrink into the 13-pixel strip using an ellipsis.
    g.drawText (label, getLocalBounds().removeFromBottom (13), juce::Justification::centred, true);
}

} // namespace tulvex
