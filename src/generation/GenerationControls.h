#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tulvex
{

// The settings that shape RANDOM: what it may change, rack size, sound direction, style, key and
// scale, tempo and cable density ranges, how full the rack gets and which effects take part.
// The compact form keeps only the musical choices (REPATCH's "SOUND DIRECTION..."). Every
// control writes its key into the state tree at once.
class GenerationControls : public juce::Component
{
public:
    GenerationControls (juce::ValueTree root, bool compact);

    // Enable rules and the range captions, from the controls' current values.
    void updateSummary();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label titleLabel, rackRangeLabel, directionLabel, styleLabel, keyLabel, scaleLabel, tempoLabel, densityLabel,
        noteLabel;
    juce::ToggleButton lockRackToggle, lockPanelsToggle, lockCablesToggle, midiToggle, delayToggle, reverbToggle,
        varyFullnessToggle, varyKeyScaleToggle;
    juce::Slider rackSizeSlider, densitySlider, tempoSlider;
    juce::ValueTree state;
    juce::ComboBox directionBox, styleBox, keyBox, scaleBox;
    bool compact = false;
};

} // namespace tulvex
