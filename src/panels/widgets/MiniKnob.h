#pragma once

#include "panels/widgets/KnobSetup.h"
#include "panels/widgets/RClickSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// A bare knob without caption or scale, bound to one host parameter. Message thread only.
class MiniKnob : public juce::Component
{
public:
    MiniKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, int capRole);

    void toggleKnobLock();
    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    RClickSlider slider;
    std::unique_ptr<SliderAttachment> attachment;
    juce::String parameterId;
    juce::AudioProcessorValueTreeState& tree;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MiniKnob)
};

} // namespace tulvex
