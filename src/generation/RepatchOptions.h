#pragma once

#include "generation/GenerationSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <array>
#include <memory>
#include <utility>

namespace tulvex
{

class GenerationControls;

// The REPATCH pop-up: cable density, melodic amount, knob travel, modulation layering, which
// modules and effects take part, re-ordering and knob locks. It keeps no value of its own.
class RepatchOptions : public juce::Component
{
public:
    explicit RepatchOptions (juce::AudioProcessorValueTreeState& state);
    ~RepatchOptions() override;

    // The compact sound-direction panel on the same state, in a call-out box of its own.
    GenerationControls* openSoundDirection();
    void resetToDefaults();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::AudioProcessorValueTreeState& state;
    juce::Slider densitySlider, melodicSlider, knobTravelSlider, stackSlider;
    juce::ToggleButton densityRollToggle, melodicRollToggle, allModulesToggle, allOscToggle, reverbToggle, delayToggle,
        midiToggle, reorderToggle, flowOrderToggle, animLocksToggle;
    juce::TextButton soundDirectionButton { "SOUND DIRECTION..." }, resetButton { "RESET TO DEFAULTS" };
    std::unique_ptr<GenerationControls> unshownSoundDirection;

private:
    struct ToggleSetting
    {
        juce::ToggleButton* toggle;
        const settings::BoolKey* key;
    };
    std::array<ToggleSetting, 10> toggleSettings();
    std::array<std::pair<juce::Slider*, const settings::RealKey*>, 4> sliderSettings();
    void updateEnabledStates();
};

} // namespace tulvex
