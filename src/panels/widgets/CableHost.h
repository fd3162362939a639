#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

class Jack;

// Receives the mouse gestures of every jack; the editor implements it and owns all cable edits.
// Message thread only.
class CableHost
{
public:
    virtual ~CableHost() = default;

    virtual bool shouldShowHints() { return true; }
    virtual void jackPressed (Jack& jack) = 0;
    virtual void jackDragged (juce::Point<int> screenPosition) = 0;
    virtual void jackDragEnded (juce::Point<int> screenPosition) = 0;
    virtual void jackRightClicked (Jack& jack) = 0;
};

} // namespace tulvex
