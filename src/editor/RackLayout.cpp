// The rack's layout on its unscaled surface, the chrome over the visible part, zoom and full
// screen.

#include "editor/TulvexEditor.h"

void TulvexEditor::rebuildRack()
{
    const auto geometry = tulvex::computeRackGeometry (processorRef.getRackSize(), shelfOpen, sysOpen);
    const auto entries = processorRef.getRackEntries();

    for (auto& record : modules)
        if (record.panel != nullptr)
            record.panel->setVisible (false);
    for (auto& blank : blankPanels)
        blank->setVisible (false);

    std::vector<bool> occupied ((size_t) geometry.spaces, false);
    juce::StringArray unracked;

    for (const auto& entry : entries)
    {
        auto* record = findRecord (entry.key);
        if (record == nullptr)
            continue;
        if (entry.slot < 0 || entry.slot + record->width > geometry.spaces)
        {
            unracked.add (entry.key);
            continue;
        }
        if (auto* panel = createPanel (*record))
        {
            panel->setBounds (geometry.spaceBounds (entry.slot, record->width));
            panel->setVisible (true);
        }
        for (int s = entry.slot; s < entry.slot + record->width; ++s)
            occupied[(size_t) s] = true;
    }

    size_t nextBlank = 0;
    for (int space = 0; space < geometry.spaces && nextBlank < blankPanels.size(); ++space)
    {
        if (occupied[(size_t) space])
            continue;
        auto& blank = *blankPanels[nextBlank++];
        blank.setBounds (geometry.spaceBounds (space));
        blank.setName ("Empty rack slot " + juce::String (space + 1));
        blank.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        blank.onAddModule = [this, space, target = &blank] { showAddModuleMenu (space, target); };
        blank.setVisible (true);
    }

    baseWidth = geometry.baseWidth;
    rackHeight = geometry.rackHeight;
    // The row rails are drawn in the rack layer's image.
    if (content.rows != geometry.rows || content.rackHeight != geometry.rackHeight)
        rackLayer.repaint();
    content.rows = geometry.rows;
    content.rackHeight = geometry.rackHeight;
    baseHeight = geometry.baseHeight;

    rebuildDrawer (unracked);
    moduleDrawer.setVisible (shelfOpen);
    computerDrawer.setVisible (sysOpen);
    modulesButton.setButtonText (shelfOpen ? "MODULES" : juce::String::charToString ((juce::juce_wchar) 0x25b8));
    computerButton.setButtonText (sysOpen ? "COMPUTER" : juce::String::charToString ((juce::juce_wchar) 0x25c2));

    content.setBounds (0, 0, baseWidth, baseHeight);
    rackLayer.setBounds (content.getLocalBounds());
    cableOverlay.setBounds (content.getLocalBounds());
    // The overlay lies over the rack chrome so cables reach the COMPUTER drawer's jacks; the
    // toolbar chrome and the module drawer stay on top of both.
    rackChrome.toFront (false);
    cableOverlay.toFront (false);
    toolbarChrome.toFront (false);

    applyZoom();
    refreshCables();
}

void TulvexEditor::layoutChrome()
{
    if (content.getWidth() == 0 || rackViewport.getViewWidth() == 0)
        return;

    const auto area = rackViewport.getViewArea().toDouble() / zoom;
    const auto areaBounds = area.getSmallestIntegerContainer();
    const auto width = areaBounds.getWidth(), height = areaBounds.getHeight();

    rackChrome.setBounds (areaBounds);
    toolbarChrome.setBounds (areaBounds);

    const auto leftInset = shelfOpen ? 186 : 26;
    const auto rightInset = sysOpen ? 318 : 26;
    rackChrome.leftInset = toolbarChrome.leftInset = leftInset;
    rackChrome.rightInset = rightInset;

    const auto headerScale = juce::jmin ((float) width / 1712.0f, 1.0f);
    header.setTransform (juce::AffineTransform::scale (headerScale));
    header.setBounds (0, 0, juce::jmax (1712, width), 40);

    modulesButton.setBounds (4, 42, shelfOpen ? 178 : 18, 20);
    moduleDrawer.setBounds (4, 66, shelfOpen ? 178 : 18, juce::jmax (0, height - 74));

    computerButton.setBounds (width - rightInset + 4, 42, rightInset - 8, 20);
    computerDrawer.setBounds (width - rightInset + 4, 66, sysOpen ? 310 : 18, juce::jmax (0, height - 74));
    computerDrawerContent.setSize (300, 440);

    rackChrome.repaint();
    toolbarChrome.repaint();
}

juce::BorderSize<int> TulvexEditor::windowFrame()
{
    auto* top = getTopLevelComponent();
    auto* peer = top->getPeer();
    const auto reported = peer != nullptr ? peer->getFrameSizeIfPresent() : juce::ComponentPeer::OptionalBorderSize();
    if (top == this)
        return reported ? *reported : tulvex::defaultWindowFrame();

    // Inside a window of our own process (the Standalone's), the title bar and borders that
    // window draws around the editor count too; the window system reports only its own frame,
    // 0 for a window that draws its own.
    const auto inner = top->getLocalArea (this, getLocalBounds());
    juce::BorderSize<int> frame (inner.getY(), inner.getX(), top->getHeight() - inner.getBottom(),
                                 top->getWidth() - inner.getRight());
    // A window not yet sized around the editor tells nothing about its frame.
    if (frame.getTop() < 0 || frame.getLeft() < 0 || frame.getBottom() < 0 || frame.getRight() < 0)
        return reported ? *reported : tulvex::defaultWindowFrame();
    if (reported)
        frame = { frame.getTop() + reported->getTop(), frame.getLeft() + reported->getLeft(),
                  frame.getBottom() + reported->getBottom(), frame.getRight() + reported->getRight() };
    return frame;
}

juce::Rectangle<int> TulvexEditor::availableScreenArea()
{
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return {};
    return tulvex::availableArea (display->userArea, windowFrame());
}

void TulvexEditor::applyZoom()
{
    // Taken first: the resize limits below already give an editor without a size the smallest.
    const auto zoomBefore = zoom;
    const auto hadSize = ! getLocalBounds().isEmpty();
    zoom = tulvex::clampZoom (processorRef.parameters.state.getProperty ("zoom", 1.0));
    content.setTransform (juce::AffineTransform::scale ((float) zoom));
    content.setTopLeftPosition (0, 0);
    rackHolder.setSize (juce::roundToInt (baseWidth * zoom), juce::roundToInt (baseHeight * zoom));

    auto w = rackHolder.getWidth(), h = rackHolder.getHeight();
    const auto available = availableScreenArea();
    if (! available.isEmpty())
    {
        w = juce::jmin (w, available.getWidth());
        h = juce::jmin (h, available.getHeight());
    }

    setResizeLimits (juce::jmin (w, 320), juce::jmin (h, 200), 7680, 4320);
    if (auto* sizeLimits = getConstrainer())
        sizeLimits->setFixedAspectRatio (0.0);

    // A full-screen window keeps its size: the editor fills it and only the rack's zoom changes.
    // So does a plug-in host's window while the zoom stays: a rack rebuilt by a program change, a
    // restore or an edit scrolls inside it. Hosts close their window right after automating the
    // plug-in, and a JUCE 7 host then still handles a resize made just before on the freed window.
    const auto keepHostWindow = hadSize && zoom == zoomBefore && ! isResizableWindowHost();
    if ((getWidth() == w && getHeight() == h) || isHostFullScreen() || keepHostWindow)
        resized();
    else
        setSize (w, h);
}

void TulvexEditor::setZoom (double newZoom)
{
    processorRef.parameters.state.setProperty ("zoom", tulvex::clampZoom (newZoom), nullptr);
    applyZoom();
}

double TulvexEditor::fitZoom()
{
    // Full screen, the rack fits the editor as the window shows it.
    const auto available = isHostFullScreen() ? getLocalBounds() : availableScreenArea();
    if (available.isEmpty())
        return 1.0;
    return tulvex::fitZoomFor (available, baseWidth, baseHeight);
}

bool TulvexEditor::isResizableWindowHost()
{
    return dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent()) != nullptr;
}

bool TulvexEditor::isHostFullScreen()
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    return window != nullptr && window->isFullScreen();
}

void TulvexEditor::setFullScreen (bool on)
{
    auto* window = dynamic_cast<juce::ResizableWindow*> (getTopLevelComponent());
    if (window == nullptr)
        return;

    window->setFullScreen (on);
    if (on)
    {
        zoomBeforeFullScreen = zoom;
        juce::Component::SafePointer<TulvexEditor> safeThis (this);
        juce::Timer::callAfterDelay (60, [safeThis] {
            if (safeThis != nullptr && safeThis->isResizableWindowHost() && safeThis->isHostFullScreen())
                safeThis->setZoom (safeThis->fitZoom());
        });
    }
    else if (zoomBeforeFullScreen > 0.0)
    {
        setZoom (zoomBeforeFullScreen);
        zoomBeforeFullScreen = 0.0;
    }
    refreshFullScreenButton();
    resized();
}

void TulvexEditor::toggleShelf()
{
    shelfOpen = ! shelfOpen;
    processorRef.parameters.state.setProperty ("shelfOpen", shelfOpen, nullptr);
    rebuildRack();
}

void TulvexEditor::toggleComputerDrawer()
{
    sysOpen = ! sysOpen;
    processorRef.parameters.state.setProperty ("sysOpen", sysOpen, nullptr);
    rebuildRack();
}
