#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class TulvexProcessor;

namespace tulvex
{

// "Which knobs move": All knobs, No knobs or the custom set built by right clicks on knobs.
class AnimationKnobSelection : public juce::Component
{
public:
    AnimationKnobSelection (TulvexProcessor& processor, std::function<void()> selectionChanged);

    // "all", "none" or "custom": rewrites the lock set and "animKnobMode", then tells the owner.
    void setMode (const juce::String& mode);

    void resized() override;

    TulvexProcessor& processor;
    std::function<void()> selectionChanged;
    juce::ToggleButton allButton, noneButton, customButton;
};

} // namespace tulvex
