#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex
{

// A transpose control: "-" and "+" step a parameter by whole semitones, the caption reads
// "+3 ST", "0 ST", "-3 ST". Message thread only.
class SemitoneStepper : public juce::Component
{
public:
    SemitoneStepper (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId);

    void stepDown();
    void stepUp();
    void parameterChanged (float newValue);
    void resized() override;
    void paint (juce::Graphics& g) override;

    juce::RangedAudioParameter* parameter = nullptr; // not owned; null when the tree has no such ID
    std::unique_ptr<juce::ParameterAttachment> attachment;
    juce::TextButton minusButton { "-" };
    juce::TextButton plusButton { "+" };
    float value = 0.0f; // last rounded value
    juce::String text = "0 ST";
    juce::Rectangle<int> textArea;

private:
    void stepBy (int semitones);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SemitoneStepper)
};

} // namespace tulvex
