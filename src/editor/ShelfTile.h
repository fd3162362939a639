#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tulvex
{

// One tile of the module drawer: a module type still free to add, or a module that is in the
// patch but does not fit the rack. Dragging it reports press, drag and release to `onDrag` in
// screen coordinates; the editor decides what the drop does. Message thread only.
class ShelfTile : public juce::Component
{
public:
    ShelfTile();

    static constexpr int tileWidth = 150;
    static constexpr int tileHeight = 104;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;

    std::function<void (ShelfTile&, int phase, juce::Point<int> screenPosition)> onDrag; // 0 press, 1 drag, 2 release
    juce::String description; // "type:" + type key, or the key of an unracked module
    juce::String title;
    juce::String caption;

private:
    void report (int phase, const juce::MouseEvent& event);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShelfTile)
};

} // namespace tulvex
