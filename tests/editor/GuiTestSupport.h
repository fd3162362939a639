#pragma once

#include "editor/TulvexEditor.h"
#include "engine/TulvexProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace tulvex::test
{

// A processor with an open editor; the editor closes first. The state counts as opened before,
// so the editor shows the rack the test prepared rather than a first-open Random patch.
struct EditorRig
{
    explicit EditorRig (const std::function<void (TulvexProcessor&)>& prepareState = nullptr, bool firstOpen = false)
    {
        processor = std::make_unique<TulvexProcessor>();
        if (! firstOpen)
            processor->parameters.state.setProperty ("opened", true, nullptr);
        if (prepareState != nullptr)
            prepareState (*processor);
        editor = std::make_unique<TulvexEditor> (*processor);
    }

    ~EditorRig() { editor.reset(); }

    juce::ValueTree state() { return processor->parameters.state; }
    juce::ValueTree cabinet() { return processor->parameters.state.getChildWithName ("CABINET"); }

    std::unique_ptr<TulvexProcessor> processor;
    std::unique_ptr<TulvexEditor> editor;
};

// Stores the rack an editor opens on: its size and its "key@space" list.
inline void storeRack (TulvexProcessor& p, int size, const juce::String& modules)
{
    auto cabinet = p.parameters.state.getChildWithName ("CABINET");
    cabinet.setProperty ("size", size, nullptr);
    cabinet.setProperty ("modules", modules, nullptr);
}

// A synthetic mouse event on `component` at a local position.
inline juce::MouseEvent mouseEventAt (juce::Component& component, juce::Point<int> position, juce::ModifierKeys mods,
                                      bool dragged = false)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position.toFloat(), mods, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &component,
                             &component, now, position.toFloat(), now, 1, dragged);
}

inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };

// Mouse gestures delivered as the window delivers them: a press goes to the component that the
// editor's own hit-testing finds at a point in editor coordinates, drags and the release go to
// that same component, each with the position converted to it. The editor listens to the
// presses of all its nested children, so it hears each press after the component does.
class EditorMouse
{
public:
    // The editor is made visible (hit-testing skips hidden components); it stays off the desktop.
    explicit EditorMouse (TulvexEditor& e) : editor (e) { editor.setVisible (true); }

    // The component a press at this editor point reaches (null when none).
    juce::Component* componentAt (juce::Point<int> at) { return editor.getComponentAt (at); }

    juce::Component* press (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        target = componentAt (at);
        buttons = mods;
        pressedAt = at;
        dragged = false;
        downTime = juce::Time::getCurrentTime();
        if (target == nullptr)
            return nullptr;
        auto* pressed = target.getComponent();
        const auto e = eventAt (at);
        pressed->mouseDown (e);
        if (pressed != &editor)
            editor.mouseDown (e);
        return pressed;
    }

    void drag (juce::Point<int> at)
    {
        dragged = true;
        if (target != nullptr)
            target->mouseDrag (eventAt (at));
    }

    void release (juce::Point<int> at)
    {
        if (target != nullptr)
            target->mouseUp (eventAt (at, juce::ModifierKeys()));
        target = nullptr;
    }

    // A press, drags in steps along the way and the release.
    juce::Component* dragFromTo (juce::Point<int> from, juce::Point<int> to, int steps = 4)
    {
        auto* pressed = press (from);
        for (int i = 1; i <= steps; ++i)
            drag (from + (to - from) * i / steps);
        release (to);
        return pressed;
    }

    // An editor point for a local point of any component inside it.
    juce::Point<int> editorPoint (juce::Component& c, juce::Point<float> local)
    {
        return editor.getLocalPoint (&c, local).roundToInt();
    }

private:
    juce::MouseEvent eventAt (juce::Point<int> at, std::optional<juce::ModifierKeys> mods = {})
    {
        auto& c = *target;
        const auto position = c.getLocalPoint (&editor, at.toFloat());
        const auto downPosition = c.getLocalPoint (&editor, pressedAt.toFloat());
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods.value_or (buttons),
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(),
                                 downPosition, downTime, 1, dragged);
    }

    TulvexEditor& editor;
    juce::Component::SafePointer<juce::Component> target;
    juce::ModifierKeys buttons;
    juce::Point<int> pressedAt;
    juce::Time downTime;
    bool dragged = false;
};

// A left click at the middle of a component inside the editor, through the editor's hit-testing,
// handled before it returns. No message loop runs meanwhile: a call-out box the click opens is
// closed by JUCE on its next timer when no window of the process has the focus, as under Xvfb.
// Returns the component the press reached.
inline juce::Component* clickInEditor (TulvexEditor& editor, juce::Component& c)
{
    EditorMouse mouse (editor);
    const auto at = mouse.editorPoint (c, c.getLocalBounds().getCentre().toFloat());
    auto* pressed = mouse.press (at);
    mouse.release (at);
    return pressed;
}

// A pixel of an image, for comparisons with a tolerance per channel.
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Pixels whose channels differ by more than `tolerance` levels; the first one found and the area
// of all are described.
inline int differingPixels (const juce::Image& a, const juce::Image& b, int tolerance, juce::String& first)
{
    int count = 0;
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            if (! coloursClose (p, q, tolerance))
            {
                area =
                    count == 0 ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion (juce::Rectangle<int> (x, y, 1, 1));
                if (count++ == 0)
                    first = juce::String (x) + "," + juce::String (y) + ": " + p.toDisplayString (false) + " vs "
                            + q.toDisplayString (false);
            }
        }
    if (count > 0)
        first << " (all within " << area.toString() << ")";
    return count;
}

// Pixels that are not exactly alike, alpha included.
inline int unequalPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

// An RGB image of random opaque pixels.
inline juce::Image randomOpaqueImage (int width, int height, int seed)
{
    juce::Image image (juce::Image::RGB, width, height, false, juce::SoftwareImageType());
    juce::Random rng (seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) rng.nextInt() | 0xff000000u));
    return image;
}

// The items of a menu (not descending into sub-menus), in order.
inline std::vector<juce::PopupMenu::Item> menuItems (const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (it.getItem());
    return items;
}

} // namespace tulvex::test
