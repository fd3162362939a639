/*
 * Hosts the assistant panel in a resizable top-level window through a scrolling viewport. The
 * window owns the panel through ownedPanel and hands it to the viewport and content slot without
 * ownership. The viewport resizes the panel whenever its own size changes, and the close button
 * routes to the panel's hide.
 */
#include "ai/AiPatchWindow.h"

namespace tulvex
{

void AiPatchViewport::resized()
{
    juce::Viewport::resized();
    auto* panel = dynamic_cast<AiPatchPanel*> (getViewedComponent());
    if (panel == nullptr)
        return;

    const int kind = panel->currentConnection().kind;
    auto width = getWidth();
    // A panel taller than the viewport gets a vertical scroll bar, so its width leaves room for
    // that bar.
    if (getHeight() < AiPatchPanel::heightFor (kind, width < 480))
        width -= getScrollBarThickness();
    // The width never drops below 280, and a width under 480 selects the narrow layout, which is
    // 76 taller.
    width = juce::jmax (280, width);
    panel->setSize (width, AiPatchPanel::heightFor (kind, width < 480));
}

AiPatchWindow::AiPatchWindow (std::unique_ptr<AiPatchPanel> panelToShow) :
    juce::DocumentWindow ("AI Patch Assistant", juce::Colour (0xff1a1a1f), juce::DocumentWindow::closeButton, false),
    panel (panelToShow.get()), ownedPanel (std::move (panelToShow))
{
    setUsingNativeTitleBar (true);
    setResizable (true, false);
    setResizeLimits (500, 400, 900, 1000);
    viewport.setScrollBarsShown (true, true, true, true);
    viewport.setViewedComponent (panel, false);
    setContentNonOwned (&viewport, false);
    // The panel hides this window through the callback, and the window owns the panel, so it
    // outlives every call.
    panel->hideCallback = [this] { setVisible (false); };

    const int kind = panel->currentConnection().kind;
    const bool narrow = panel->getWidth() < 480;
    centreWithSize (640, AiPatchPanel::heightFor (kind, narrow) + (narrow ? 108 : 32));
}

AiPatchWindow::~AiPatchWindow()
{
    // The panel goes before the viewport that shows it.
    viewport.setViewedComponent (nullptr, false);
    // ownedPanel is declared after viewport, so it is destroyed first; detaching beforehand keeps
    // the viewport from pointing at a destroyed panel.
    clearContentComponent();
}

void AiPatchWindow::closeButtonPressed()
{
    panel->hide();
}

} // namespace tulvex
