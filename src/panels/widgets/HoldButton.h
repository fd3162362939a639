#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tulvex
{

// A button that reports whether it is held down at every state change. Message thread only.
class HoldButton : public juce::TextButton
{
public:
    explicit HoldButton (const juce::String& buttonText) : juce::TextButton (buttonText) {}

    void buttonStateChanged() override
    {
        if (onHoldChanged != nullptr)
            onHoldChanged (isDown());
    }

    std::function<void (bool)> onHoldChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoldButton)
};

} // namespace tulvex
