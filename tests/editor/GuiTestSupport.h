#pragma once

#include "editor/TulvexEditor.h"
#include "engine/TulvexProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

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

// A pixel of an image, for comparisons with a tolerance per channel.
inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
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
