// The editor's nested components: rack surface, chrome layers, toolbar header, dice buttons and
// the viewport that reports scrolling.

#include "editor/TulvexEditor.h"

#include "panels/LookColours.h"

void TulvexEditor::Content::paint (juce::Graphics& g)
{
    const auto background = tulvex::lookColours.rackBackground;
    g.setGradientFill (juce::ColourGradient (background.brighter (0.08f), 0.0f, 0.0f, background.darker (0.25f), 0.0f,
                                             (float) getHeight(), false));
    g.fillAll();

    g.setColour (juce::Colours::black.withAlpha (0.35f));
    // Dark separators lie between rack rows: the first is at y = 478 and each further one is 444
    // lower. With three rows, they are at 478 and 922.
    for (int i = 1; i < rows; ++i)
        g.fillRect (0, 478 + 444 * (i - 1), getWidth(), 3);
}

namespace
{
// Paints its component as usual and passes on every repaint asked of it or its children.
class RepaintWatch : public juce::CachedComponentImage
{
public:
    // Installed as the Chrome's cached image, it caches nothing. Each paint draws the component
    // directly, and each invalidation is reported to onRepaint and accepted.
    explicit RepaintWatch (TulvexEditor::Chrome& c) : chrome (c) {}
    void paint (juce::Graphics& g) override { chrome.paintEntireComponent (g, false); }
    bool invalidateAll() override { return invalidate (chrome.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        if (chrome.onRepaint != nullptr)
            chrome.onRepaint (area);
        return true;
    }
    void releaseResources() override {}

private:
    TulvexEditor::Chrome& chrome;
};
} // namespace

TulvexEditor::Chrome::Chrome()
{
    setCachedComponentImage (new RepaintWatch (*this));
}

// The 40-pixel header and the two side strips are filled with the rack background, and the strips
// are then darkened again with 30% black.
void TulvexEditor::Chrome::paint (juce::Graphics& g)
{
    const auto strips = [this] (juce::Graphics& gr) {
        gr.fillRect (0, 40, leftInset, getHeight() - 40);
        gr.fillRect (getWidth() - rightInset, 40, rightInset, getHeight() - 40);
    };
    g.setColour (tulvex::lookColours.rackBackground);
    g.fillRect (0, 0, getWidth(), 40);
    strips (g);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    strips (g);
}

// The chrome hides what lies behind it only when the rack background is opaque, so otherwise the
// list is empty. The result is in the parent's coordinates.
juce::RectangleList<int> TulvexEditor::Chrome::coveredArea() const
{
    juce::RectangleList<int> area;
    if (! tulvex::lookColours.rackBackground.isOpaque())
        return area;
    area.add (0, 0, getWidth(), 40);
    area.add (0, 40, leftInset, getHeight() - 40);
    area.add (getWidth() - rightInset, 40, rightInset, getHeight() - 40);
    area.offsetAll (getPosition());
    return area;
}

// Unlike coveredArea, this includes the bounds of visible children and does not depend on opacity.
juce::RectangleList<int> TulvexEditor::Chrome::paintedArea() const
{
    juce::RectangleList<int> area;
    area.add (0, 0, getWidth(), 40);
    area.add (0, 40, leftInset, getHeight() - 40);
    area.add (getWidth() - rightInset, 40, rightInset, getHeight() - 40);
    for (auto* child : getChildren())
        if (child->isVisible())
            area.add (child->getBounds());
    area.offsetAll (getPosition());
    return area;
}

// Clicks on the header or the side strips hit the chrome. In the open middle, only clicks over a
// visible child do; the rest pass through to what lies beneath.
bool TulvexEditor::Chrome::hitTest (int x, int y)
{
    if (y < 40 || x < leftInset || x >= getWidth() - rightInset)
        return true;
    for (auto* child : getChildren())
        if (child->isVisible() && child->getBounds().contains (x, y))
            return true;
    return false;
}

void TulvexEditor::Header::paint (juce::Graphics& g)
{
    const auto ink = tulvex::lookColours.headerInk;
    g.setColour (ink);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText ("Vantorix", juce::Rectangle<int> (14, 8, 340, 22), juce::Justification::centredLeft, true);

    // The hint line is drawn only when the header is at least 2380 pixels wide.
    if (getWidth() >= 2380)
    {
        g.setColour (ink.withAlpha (0.65f));
        g.setFont (juce::Font (10.0f));
        g.drawText ("drag modules from the drawer   -   drag jacks or cable plugs to patch   -   right-click/Delete: "
                    "unpatch",
                    juce::Rectangle<int> (getWidth() - 664, 12, 650, 16), juce::Justification::centredRight, true);
    }
}

// A right-click runs onRightClick and is not passed to TextButton, so the button does not register
// a click.
void TulvexEditor::DiceButton::mouseDown (const juce::MouseEvent& event)
{
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick != nullptr)
            onRightClick();
        return;
    }
    juce::TextButton::mouseDown (event);
}

// The new visible area is ignored; listeners are only told that it changed.
void TulvexEditor::RackViewport::visibleAreaChanged (const juce::Rectangle<int>&)
{
    if (onVisibleAreaChanged != nullptr)
        onVisibleAreaChanged();
}
