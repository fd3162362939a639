#pragma once

#include "panels/widgets/KnobSetup.h"
#include "panels/widgets/RClickSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// A knob with its caption underneath and scale numbers around it, bound to one host parameter.
// Message thread only.
class LabeledKnob : public juce::Component
{
public:
    LabeledKnob (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                 const juce::String& captionText, int capRole);

    void toggleKnobLock();
    void resized() override;
    void paint (juce::Graphics& g) override;
    // The caption takes the ink of the finish current now (the editor announces finish changes
    // as look-and-feel changes).
    void lookAndFeelChanged() override;

    RClickSlider slider;
    juce::Label caption;
    juce::String parameterId;
    std::unique_ptr<SliderAttachment> attachment;
    juce::AudioProcessorValueTreeState& tree;
    juce::RangedAudioParameter* parameter = nullptr; // null when the tree has no such ID
    TintedPicture scalePicture;                      // the lock ring and scale numbers, untinted

private:
    void paintScale (juce::Graphics& g, bool lockRing) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabeledKnob)
};

} // namespace tulvex
