// The overlay's picture of a module being dragged: where it would land, and what it is.

#include "editor/CableOverlay.h"

#include "panels/LookColours.h"

namespace tulvex
{

void CableOverlay::paintModuleDrag (juce::Graphics& g)
{
    // The target is empty whenever the pointer is over no rack space, and then only the badge is
    // drawn.
    if (! moduleDropTarget.isEmpty())
    {
        g.setColour (lookColours.accent.withAlpha (0.15f));
        g.fillRoundedRectangle (moduleDropTarget, 4.0f);
        g.setColour (lookColours.accent);
        g.drawRoundedRectangle (moduleDropTarget, 4.0f, 2.5f);
    }

    // While letting go would remove the module, the badge turns red with white ink and reads
    // REMOVE instead of the module's title.
    g.setColour (moduleDragRemoves ? juce::Colour (0xffb43a32).withAlpha (0.88f)
                                   : lookColours.faceMiddle.withAlpha (0.85f));
    g.fillRoundedRectangle (moduleDragBadge, 4.0f);
    g.setColour (moduleDragRemoves ? juce::Colours::white : lookColours.ink);
    g.drawRoundedRectangle (moduleDragBadge, 4.0f, 1.5f);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    // The last argument lets a title wider than the badge end in an ellipsis.
    g.drawText (moduleDragRemoves ? juce::String ("REMOVE") : moduleDragTitle, moduleDragBadge,
                juce::Justification::centred, true);
}

} // namespace tulvex
