/*
 * Supplies a component peer that has no native window, so editor tests can lay out and paint
 * components offscreen. It keeps its bounds, maps points by the window position, and gathers
 * repaint areas in `pending` until performAnyPendingRepaintsNow hands them to the subclass's
 * paintRequested. Every window operation besides bounds, containment and repaint is accepted and
 * ignored.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex::test
{

// A window peer with no native window: it keeps its bounds, collects repaint requests in
// `pending` and paints them when asked, as the Linux peer does on its repaint timer. What it
// paints onto is the subclass's.
class OffscreenPeer : public juce::ComponentPeer
{
public:
    OffscreenPeer (juce::Component& c, int windowStyle) : juce::ComponentPeer (c, windowStyle) {}
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    // This is called from performAnyPendingRepaintsNow; the subclass paints the `pending` areas
    // onto a surface of its own.
    virtual void paintRequested() = 0;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    // The bounds are only stored; nothing is moved on screen.
    void setBounds (const juce::Rectangle<int>& r, bool) override { bounds = r; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    // Global and local points differ only by the window's position, because the frame size is
    // zero.
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    // The point is local, so it is tested against the bounds moved to the origin, and the
    // child-window flag is ignored.
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    // Repaint requests are only gathered here; nothing is painted until
    // performAnyPendingRepaintsNow is called.
    void repaint (const juce::Rectangle<int>& area) override { pending.add (area); }
    void performAnyPendingRepaintsNow() override { paintRequested(); }
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    // This is public so that tests and the subclass can read and clear the gathered areas.
    juce::RectangleList<int> pending;

protected:
    juce::Rectangle<int> bounds;
};

} // namespace tulvex::test
