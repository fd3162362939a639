#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// The REKNOB pop-up: how far knobs move, melodic care and whether the animator's locks count.
class ReknobOptions : public juce::Component
{
public:
    explicit ReknobOptions (juce::AudioProcessorValueTreeState& state);

    void resetToDefaults();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& state;
    juce::Slider amountSlider;
    juce::ToggleButton melodicToggle, locksToggle;
    juce::TextButton resetButton { "RESET TO DEFAULTS" };
};

} // namespace tulvex
