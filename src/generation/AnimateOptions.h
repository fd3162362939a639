#pragma once

#include "generation/AnimationKnobSelection.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

class TulvexProcessor;

namespace tulvex
{

// The ANIMATE pop-up: which knobs move, how fast, how far, how different the modules are and
// whether melodic knobs move in steps. Every control writes its setting at once; the state
// tree is the only store.
class AnimateOptions : public juce::Component
{
public:
    struct Callbacks
    {
        std::function<void()> settingsChanged; // new rates and depths
        std::function<void()> speedChanged;    // rates only
        std::function<void()> selectionChanged;
    };

    AnimateOptions (TulvexProcessor& processor, Callbacks callbacks);

    void resetToDefaults();

    void paint (juce::Graphics& g) override;
    void resized() override;

    TulvexProcessor& processor;
    Callbacks callbacks;
    AnimationKnobSelection knobSelection;
    juce::Slider amountSlider, varianceSlider, speedSlider;
    juce::ToggleButton melodicToggle, amountRollToggle, varianceRollToggle;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };

private:
    void settingsChanged();
};

} // namespace tulvex
